#pragma once
// A horizontal slider with a scale painted below it: major and minor tick
// marks and value labels, at the positions of the handle's centre for those
// values. Labels are the major tick values unless a label table gives the
// texts (and positions) to show.

#include <QMap>
#include <QString>
#include <QWidget>

class QSlider;

namespace pelnora
{

class LabeledSlider : public QWidget
{
    Q_OBJECT

  public:
    LabeledSlider(int minimum, int maximum, int value, QWidget *parent = nullptr);

    QSlider *slider() const { return slider_; }
    int value() const;
    void setValue(int v);
    // Whether the user is dragging the handle.
    bool isSliderDown() const;

    // 0 paints no ticks of that kind.
    void setMajorTickSpacing(int n);
    void setMinorTickSpacing(int n);
    void setPaintTicks(bool on);
    void setPaintLabels(bool on);
    // Texts shown at the given values, in place of the major tick values.
    void setLabelTable(const QMap<int, QString> &table);
    // The labels painted when labels are on: value -> text.
    QMap<int, QString> labels() const;
    // The tick marks painted when ticks are on: value -> true for a major tick.
    QMap<int, bool> ticks() const;
    // The x position (in this widget) of the handle's centre at value v.
    int positionOf(int v) const;

  signals:
    void valueChanged(int value);
    void sliderReleased();

  protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

  private:
    void updateMargins();

    QSlider *slider_;
    int major_ = 0;
    int minor_ = 0;
    bool paintTicks_ = false;
    bool paintLabels_ = false;
    QMap<int, QString> table_;
};

} // namespace pelnora
