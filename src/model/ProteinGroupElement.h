#pragma once
// ProteinGroupElement: one protein group - a named, coloured, possibly
// transparent and hideable CombiList of its member proteins. Adding a protein
// to a group makes the protein visible again; every change refreshes the
// group's CAI range (which only ever widens).

#include "model/CombiList.h"

#include <QColor>
#include <QString>
#include <vector>

namespace pelnora {

class ProteinGroupElement : public CombiList {
    Q_OBJECT

  public:
    // A group of the given proteins (kept as they are, visibility untouched),
    // black, opaque, visible, with an unknown CAI range.
    explicit ProteinGroupElement(const QString &name, const std::vector<ProteinPtr> &proteins = {},
                                 QObject *parent = nullptr);
    ~ProteinGroupElement() override;

    // Removes every member contained in c (all occurrences), update(), then
    // updateSignal(). Returns whether anything was removed.
    virtual bool removeAll(const std::vector<ProteinPtr> &c);
    // Removes the first occurrence of p, update(), updateSignal(). The
    // protein's own visibility stays as it is.
    bool remove(const ProteinPtr &p) override;
    // Removes and returns member index, update(), updateSignal(); null (and no
    // change) for an index out of range.
    virtual ProteinPtr remove(int index);
    // Sets every added protein visible, appends, update(), updateSignal().
    bool addAll(const std::vector<ProteinPtr> &c) override;
    bool add(const ProteinPtr &p) override;
    // Inserts p at index (0..size); false and no change for another index or a
    // null p.
    virtual bool add(int index, const ProteinPtr &p);

    // Setters do not notify.
    virtual void setVisible(bool v) { visible = v; }
    virtual void setTransparency(float t) { transparency = t; }
    virtual void setGroupName(const QString &n) { name = n; }
    virtual void setColor(const QColor &c) { color = c; }
    virtual bool isVisible() const { return visible; }
    virtual float getTransparency() const { return transparency; }
    virtual QString getGroupName() const { return name; }
    virtual QColor getColor() const { return color; }

    // Widens the CAI range by every member's getSignal(); -1.0 values are
    // ignored, except that an unknown minimum takes the first value. An
    // undefined (NaN) CAI is skipped.
    void updateSignal();
    // The CAI range of the members; -1.0 while unknown.
    float getMinSignal() const { return minsignal; }
    float getMaxSignal() const { return maxsignal; }

  private:
    QString name;
    QColor color = QColor(0, 0, 0); // black
    float transparency = 1.0f;
    float maxsignal = -1.0f;
    float minsignal = -1.0f;
    bool visible = true;
};

} // namespace pelnora
