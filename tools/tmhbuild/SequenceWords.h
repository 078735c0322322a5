#pragma once
// Kinship of two protein sequences by the five-residue words they share: two
// sequences are close relatives when they share at least 5 % of the words of
// the shorter one. The model builders group their records by this rule.

#include <QSet>
#include <QString>

namespace tmhbuild
{

using Words = QSet<quint64>;

inline Words wordsOf(const QString &s)
{
    constexpr int word = 5;
    Words set;
    for (qsizetype i = 0; i + word <= s.size(); ++i) {
        quint64 v = 0;
        for (int k = 0; k < word; ++k)
            v = v * 32 + quint64(s.at(i + k).unicode() & 31);
        set.insert(v);
    }
    return set;
}

inline bool related(const Words &a, const Words &b)
{
    const Words &small = a.size() < b.size() ? a : b;
    const Words &large = a.size() < b.size() ? b : a;
    if (small.isEmpty())
        return false;
    int shared = 0;
    for (quint64 v : small)
        shared += large.contains(v);
    return shared >= 0.05 * double(small.size());
}

} // namespace tmhbuild
