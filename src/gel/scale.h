#pragma once
// The axis widgets: scale shows an AxisScale, kDaScale labels daltons as kDa.

#include "render/AxisScale.h"

#include <QWidget>

namespace pelnora
{

class scale : public QWidget, public AxisScale
{
    Q_OBJECT

  public:
    explicit scale(QWidget *parent = nullptr);
    scale(float max, float min, bool logarithmic, QWidget *parent = nullptr);

    QSize getPreferredSize() const;
    QSize sizeHint() const override { return getPreferredSize(); }

    using AxisScale::paintComponent;

  protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
};

// The MW axis of the gel panel: values in daltons, labels in kDa.
class kDaScale : public scale
{
    Q_OBJECT

  public:
    explicit kDaScale(QWidget *parent = nullptr) : scale(parent) {}
    QString getLabel(float value) const override { return kDaAxisScale::kDaLabel(value); }
};

} // namespace pelnora
