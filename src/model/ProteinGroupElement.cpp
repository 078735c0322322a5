/*
 * Adds group behaviour to a protein list: each change alters the members, tells the views, then
 * folds the members' CAI values into the group's range. That range starts from its stored limits
 * each time, so removing the protein with the highest value does not lower the maximum.
 */
#include "model/ProteinGroupElement.h"

#include <cmath>
#include <unordered_set>

namespace pelnora {

ProteinGroupElement::ProteinGroupElement(const QString &name,
                                         const std::vector<ProteinPtr> &proteins, QObject *parent)
    : CombiList(proteins, parent), name(name)
{
}

ProteinGroupElement::~ProteinGroupElement() = default;

bool ProteinGroupElement::removeAll(const std::vector<ProteinPtr> &c)
{
    assertMayChange();
    // Gathering the addresses first lets one pass over the members test each against the whole of
    // c.
    std::unordered_set<const Protein *> set;
    set.reserve(c.size());
    for (const auto &p : c)
        if (p)
            set.insert(p.get());
    const bool removed = removeAllRaw(set) > 0;
    update();
    updateSignal();
    return removed;
}

bool ProteinGroupElement::remove(const ProteinPtr &p)
{
    const bool found = CombiList::remove(p);
    updateSignal();
    return found;
}

ProteinPtr ProteinGroupElement::remove(int index)
{
    if (index < 0 || index >= size())
        return nullptr;
    assertMayChange();
    ProteinPtr p = takeAtRaw(index);
    update();
    updateSignal();
    return p;
}

bool ProteinGroupElement::addAll(const std::vector<ProteinPtr> &c)
{
    // Visibility is set before the append, so views refreshed by it already see the proteins as
    // visible.
    for (const auto &p : c)
        if (p)
            p->setVisible(true);
    const bool added = CombiList::addAll(c);
    updateSignal();
    return added;
}

bool ProteinGroupElement::add(const ProteinPtr &p)
{
    if (!p)
        return false;
    p->setVisible(true);
    CombiList::add(p);
    updateSignal();
    return true;
}

bool ProteinGroupElement::add(int index, const ProteinPtr &p)
{
    // An index equal to size() is valid and appends.
    if (!p || index < 0 || index > size())
        return false;
    assertMayChange();
    p->setVisible(true);
    insertRaw(index, p);
    update();
    updateSignal();
    return true;
}

void ProteinGroupElement::updateSignal()
{
    for (const auto &p : *this) {
        const float v = p->getSignal();
        if (std::isnan(v))
            continue; // an undefined CAI never enters the range
        // Here -1 means unknown. From an unknown range, members with 0.4, -1 and 0.7 give 0.4 to
        // 0.7: the first sets both limits, the second changes neither, the third raises the
        // maximum.
        if (minsignal == -1.0f)
            minsignal = v;
        if (v > maxsignal && v != -1.0f)
            maxsignal = v;
        if (v < minsignal && v != -1.0f)
            minsignal = v;
    }
}

} // namespace pelnora
