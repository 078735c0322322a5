#include "model/ArrayDataMatcher.h"

#include "base/Console.h"
#include "base/NumberText.h"
#include "base/ProgressMonitor.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace pelnora
{

namespace
{

// The low bits of the product depend only on the low bits of the key, which hold the character.
// Shifting them out lets the node number decide the slot too. The mask must be a power of two
// minus one.
std::size_t slotOf(std::uint64_t key, std::size_t mask)
{
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 20) & mask;
}

std::uint64_t edgeKey(int node, char16_t c)
{
    // Adding 1 to the node keeps the key of the root and character 0 different from 0, the mark of
    // an empty slot. Node 0 with 'a' (0x61) gives 0x10061.
    return (static_cast<std::uint64_t>(node) + 1) << 16 | c;
}

void printLine(const char *prefix, const QString &text)
{
    console::out(QString::fromUtf8(prefix) + text);
}

} // namespace

QString ArrayDataMatcher::lower(const QString &text)
{
    return QLocale().toLower(text);
}

ArrayDataMatcher::ArrayDataMatcher(const std::vector<ArrayCandidate> &candidates,
                                   qsizetype maxIdLength)
    : taken_(candidates.size(), false)
{
    // The table needs a size that is a power of two before the first lookup, because child() takes
    // size minus one as its mask.
    edges_.resize(1024);
    // Node 0 is the root, with no parent and depth 0.
    parent_.push_back(-1);
    char_.push_back(0);
    depth_.push_back(0);
    term_.push_back(-1);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const ArrayCandidate &c = candidates[i];
        for (const QString *name : {&c.locusTag, &c.shortName, &c.name}) {
            // Lower-casing can change the length, so this first test only drops names far too
            // long, and the test on the lowered key decides. With a limit of 10, a name of 21
            // characters is dropped unlowered; one of 15 is lowered first.
            if (name->isEmpty() || name->size() > 2 * maxIdLength)
                continue;
            const QString key = lower(*name);
            if (key.size() <= maxIdLength)
                addKey(key, static_cast<int>(i));
        }
    }
    build();
    cursor_.assign(lists_.size(), 0);
    // The first take() uses stamp 1, so -1 means that a key has not been reported yet.
    seen_.assign(lists_.size(), -1);
}

int ArrayDataMatcher::child(int node, char16_t c) const
{
    const std::uint64_t key = edgeKey(node, c);
    const std::size_t mask = edges_.size() - 1;
    // Linear probing ends at an empty slot, which exists because addChild keeps the table at most
    // half full.
    for (std::size_t s = slotOf(key, mask);; s = (s + 1) & mask) {
        if (edges_[s].key == key)
            return edges_[s].child;
        if (edges_[s].key == 0)
            return -1;
    }
}

void ArrayDataMatcher::grow()
{
    std::vector<Edge> old;
    old.swap(edges_);
    edges_.resize(old.size() * 2);
    const std::size_t mask = edges_.size() - 1;
    for (const Edge &e : old) {
        if (e.key == 0)
            continue;
        // The mask has changed with the size, so every edge needs a new slot.
        std::size_t s = slotOf(e.key, mask);
        while (edges_[s].key != 0)
            s = (s + 1) & mask;
        edges_[s] = e;
    }
}

int ArrayDataMatcher::addChild(int node, char16_t c)
{
    if (const int existing = child(node, c); existing >= 0)
        return existing;
    // Growing comes before the insertion and before the mask is computed below. With 1024 slots
    // the 513th edge doubles the table, as 513 * 2 exceeds 1024.
    if ((edgeCount_ + 1) * 2 > edges_.size())
        grow();
    const int n = static_cast<int>(parent_.size());
    parent_.push_back(node);
    char_.push_back(c);
    depth_.push_back(depth_[static_cast<std::size_t>(node)] + 1);
    term_.push_back(-1);
    const std::uint64_t key = edgeKey(node, c);
    const std::size_t mask = edges_.size() - 1;
    std::size_t s = slotOf(key, mask);
    while (edges_[s].key != 0)
        s = (s + 1) & mask;
    edges_[s] = Edge{key, n};
    ++edgeCount_;
    return n;
}

void ArrayDataMatcher::addKey(const QString &key, int candidate)
{
    int node = 0;
    for (QChar ch : key)
        node = addChild(node, ch.unicode());
    // Equal names of different candidates end at the same node and share one key index and one
    // list. The constructor adds candidates by rising index, which keeps each list ascending and
    // makes the check of the last entry enough.
    int &k = term_[static_cast<std::size_t>(node)];
    if (k < 0) {
        k = static_cast<int>(lists_.size());
        lists_.emplace_back();
    }
    std::vector<int> &list = lists_[static_cast<std::size_t>(k)];
    // A protein whose names coincide (locus tag = short name) is listed once.
    if (list.empty() || list.back() != candidate)
        list.push_back(candidate);
}

void ArrayDataMatcher::build()
{
    const std::size_t n = parent_.size();
    fail_.assign(n, 0);
    dict_.assign(n, -1);
    // Nodes in order of depth, so that a node's failure target is done first.
    std::vector<int> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return depth_[static_cast<std::size_t>(a)] < depth_[static_cast<std::size_t>(b)];
    });
    for (int v : order) {
        const std::size_t vi = static_cast<std::size_t>(v);
        if (depth_[vi] <= 1)
            continue; // the root and its children fail to the root
        // The failure target is the longest proper suffix of the node's text that is also in the
        // tree. With the keys "tuf" and "uf", node "tu" fails to "u", and "u" has a child 'f', so
        // "tuf" fails to "uf".
        const char16_t c = char_[vi];
        int f = fail_[static_cast<std::size_t>(parent_[vi])];
        int target = child(f, c);
        while (target < 0 && f != 0) {
            f = fail_[static_cast<std::size_t>(f)];
            target = child(f, c);
        }
        fail_[vi] = target < 0 ? 0 : target;
    }
    for (int v : order) {
        const std::size_t vi = static_cast<std::size_t>(v);
        if (v == 0)
            continue;
        const std::size_t f = static_cast<std::size_t>(fail_[vi]);
        // The failure target is shallower, so its own link is already final here. Following dict_
        // then visits just the suffixes that end a key.
        dict_[vi] = term_[f] >= 0 ? static_cast<int>(f) : dict_[f];
    }
}

int ArrayDataMatcher::take(const QString &lowerId)
{
    ++stamp_;
    int best = -1;
    int node = 0;
    for (QChar ch : lowerId) {
        const char16_t c = ch.unicode();
        int next = child(node, c);
        // When no edge fits, the walk drops to shorter suffixes until one continues with c or the
        // root is reached, so the identifier is read only once.
        while (next < 0 && node != 0) {
            node = fail_[static_cast<std::size_t>(node)];
            next = child(node, c);
        }
        node = next < 0 ? 0 : next;
        // Several keys can end at this character, the longest first: the node itself if it ends a
        // key, then its suffixes.
        for (int t = term_[static_cast<std::size_t>(node)] >= 0
                         ? node
                         : dict_[static_cast<std::size_t>(node)];
             t >= 0; t = dict_[static_cast<std::size_t>(t)]) {
            const std::size_t k = static_cast<std::size_t>(term_[static_cast<std::size_t>(t)]);
            // A key that occurs twice in one identifier would offer the same candidate again,
            // since nothing is taken during the walk.
            if (seen_[k] == stamp_)
                continue;
            seen_[k] = stamp_;
            const std::vector<int> &list = lists_[k];
            std::size_t &cur = cursor_[k];
            // Taken candidates are never freed, so the cursor only moves forward. For the list {2,
            // 5} with 2 taken it stops at 5 and starts there next time.
            while (cur < list.size() && taken_[static_cast<std::size_t>(list[cur])])
                ++cur;
            if (cur < list.size() && (best < 0 || list[cur] < best))
                best = list[cur];
        }
    }
    if (best >= 0)
        taken_[static_cast<std::size_t>(best)] = true;
    return best;
}

bool parseArraySignal(const QString &text, float *value)
{
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    float v = 0.0f;
    if (!numtext::parseFloat(t, &v) || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

std::vector<ArrayMatch> matchArrayRows(const std::vector<ArrayRow> &rows,
                                       const std::vector<ArrayCandidate> &candidates,
                                       ProgressMonitor *monitor)
{
    std::vector<QString> ids(rows.size());
    qsizetype longest = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ids[i] = ArrayDataMatcher::lower(rows[i].id);
        longest = std::max(longest, ids[i].size());
    }
    ArrayDataMatcher matcher(candidates, longest);
    std::vector<ArrayMatch> matches;
    const int count = static_cast<int>(rows.size());
    const int step = std::max(1, count / 200);
    for (int i = 0; i < count; ++i) {
        const ArrayRow &row = rows[static_cast<std::size_t>(i)];
        float value = 0.0f;
        // A row without identifier or value is skipped before it can take a
        // protein away from a later row.
        int found = -1;
        if (!row.id.isEmpty() && parseArraySignal(row.signal, &value))
            found = matcher.take(ids[static_cast<std::size_t>(i)]);
        if (found >= 0)
            matches.push_back(ArrayMatch{i, found, value});
        else
            printLine("Nomatch found for:", row.id);
        if (monitor && (i % step == 0 || i == count - 1))
            monitor->setProgress(i);
        if (i % 50 == 0)
            console::out(QStringLiteral("Processing: ") + QString::number(i));
    }
    return matches;
}

} // namespace pelnora
