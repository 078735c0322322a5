#pragma once
// Point labels of the regression charts: the label of a point is the entry
// of the label list at the point's position in its series, whatever the
// series; positions beyond the list get "".

#include <QString>
#include <QStringList>

class QAbstractSeries;

namespace pelnora
{

class MyXYLabelGenerator
{
  public:
    MyXYLabelGenerator() = default;

    void setLabels(const QStringList &labels) { this->labels = labels; }
    QStringList getLabels() const { return labels; }

    // The series arguments are ignored: every series is labelled by item position.
    QString generateLabel(const QAbstractSeries *dataset, int series, int item) const;

  private:
    QStringList labels;
};

} // namespace pelnora
