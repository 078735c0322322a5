#include "model/CombiList.h"

#include "base/GuiThread.h"
#include "base/NumberText.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QThread>
#include <algorithm>
#include <array>

namespace pelnora {

namespace {

const std::array<QString, CombiList::columns> &columnNames()
{
    // The order must agree with the column numbers in columnClass and getValueAt. The array is
    // built once, on first use.
    static const std::array<QString, CombiList::columns> names = {
        QStringLiteral("Organism"), QStringLiteral("Shortname"),  QStringLiteral("Name"),
        QStringLiteral("pI(pH)"),   QStringLiteral("cpI(pH)"),    QStringLiteral("MW(kDa)"),
        QStringLiteral("cMW(kDa)"), QStringLiteral("TM-Helices"), QStringLiteral("Cleavage Pos"),
        QStringLiteral("Cl.Prob."), QStringLiteral("CAI"),        QStringLiteral("AA-Sequence"),
        QStringLiteral("Acc-No")};
    return names;
}

QMetaType columnClass(int i)
{
    // Columns 3 to 6, 9 and 10 fall to the default and are float.
    switch (i) {
    case 0:
    case 1:
    case 2:
    case 11:
    case 12:
        return QMetaType::fromType<QString>();
    case 7:
    case 8:
        return QMetaType::fromType<int>();
    default:
        return QMetaType::fromType<float>();
    }
}

// The key that Protein::compareTo compares.
QString naturalKey(const Protein &p)
{
    return p.getShortName().toLower();
}

// Moves the lists to the GUI thread when a worker creates them, so that views,
// queued signals and deletion behave as for lists made on the GUI thread.
void adoptByGuiThread(QObject *o)
{
    // Without an application object there is no GUI thread to move to, and the list stays where it
    // was made.
    auto *app = QCoreApplication::instance();
    if (app && o->thread() != app->thread())
        o->moveToThread(app->thread());
}

} // namespace

namespace detail {

namespace {

std::size_t hashPointer(const void *p)
{
    // The table masks keep only the low bits, which differ little between aligned addresses. The
    // shifts fold the high bits into them before and after the multiplication.
    auto h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return static_cast<std::size_t>(h);
}

} // namespace

// The slot where the search for p starts. The table must not be empty, and its size must be a
// power of two for the mask to work.
std::size_t PointerCounts::home(const void *p) const
{
    return hashPointer(p) & (slots_.size() - 1);
}

// Gives the slot that holds p or, when p is absent, the empty slot where it belongs. The loop ends
// because at least half of the slots stay empty.
std::size_t PointerCounts::find(const void *p) const
{
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = home(p);
    while (slots_[i].key && slots_[i].key != p)
        i = (i + 1) & mask;
    return i;
}

void PointerCounts::rehash(std::size_t capacity)
{
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(capacity, Slot{});
    // Counts travel with their keys, and used_ stays right because no key is added or lost.
    for (const Slot &s : old)
        if (s.key)
            slots_[find(s.key)] = s;
}

void PointerCounts::reserve(std::size_t n)
{
    std::size_t capacity = 16;
    // Keeps the table at most half full with n keys: 20 keys need 40 slots and get 64. It never
    // shrinks.
    while (capacity < 2 * n)
        capacity *= 2;
    if (capacity > slots_.size())
        rehash(capacity);
}

int PointerCounts::count(const void *p) const
{
    if (slots_.empty() || !p)
        return 0;
    return slots_[find(p)].n;
}

int PointerCounts::increment(const void *p)
{
    if (!p)
        return 0;
    // Must come before the reference below is taken, since growing moves the slots. An empty table
    // gets 16 slots here, and the ninth key raises them to 32.
    if (2 * (used_ + 1) > slots_.size())
        reserve(used_ + 1);
    Slot &s = slots_[find(p)];
    if (!s.key) {
        s.key = p;
        ++used_;
    }
    return ++s.n;
}

int PointerCounts::decrement(const void *p)
{
    if (slots_.empty() || !p)
        return 0;
    std::size_t i = find(p);
    if (!slots_[i].key)
        return 0;
    // The key stays in its slot as long as other occurrences remain in the list.
    if (--slots_[i].n > 0)
        return slots_[i].n;
    // Backward-shift deletion keeps every probe sequence unbroken.
    const std::size_t mask = slots_.size() - 1;
    std::size_t j = i;
    for (;;) {
        j = (j + 1) & mask;
        if (!slots_[j].key)
            break;
        const std::size_t k = home(slots_[j].key);
        // An entry may fill the hole only if its home k does not lie after the hole on the way to
        // j. With hole 2, an entry at 3 moves if its home is 2 but stays if its home is 3. The
        // second form covers a search that wrapped round: with hole 7 in a table of 8, an entry at
        // 0 with home 7 moves.
        const bool movable = (j > i) ? (k <= i || k > j) : (k <= i && k > j);
        if (movable) {
            slots_[i] = slots_[j];
            i = j;
        }
    }
    // Only the last hole is emptied; the earlier ones were filled by the entries moved back.
    slots_[i] = Slot{};
    --used_;
    return 0;
}

void PointerCounts::clear()
{
    // This gives up the slots themselves, which is why count() and decrement() test for an empty
    // table before they probe.
    slots_.clear();
    used_ = 0;
}

std::size_t PointerSet::home(const void *p) const
{
    return hashPointer(p) & (slots_.size() - 1);
}

void PointerSet::reserve(std::size_t n)
{
    std::size_t capacity = 16;
    while (capacity < 2 * n)
        capacity *= 2;
    if (capacity <= slots_.size())
        return;
    std::vector<const void *> old = std::move(slots_);
    slots_.assign(capacity, nullptr);
    const std::size_t mask = capacity - 1;
    for (const void *p : old) {
        if (!p)
            continue;
        // The old table holds no pointer twice, so the first free slot is taken without comparing.
        std::size_t i = home(p);
        while (slots_[i])
            i = (i + 1) & mask;
        slots_[i] = p;
    }
}

// True only when p was not in the set before. Null is refused because it marks an empty slot.
bool PointerSet::insert(const void *p)
{
    if (!p)
        return false;
    if (2 * (used_ + 1) > slots_.size())
        reserve(used_ + 1);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = home(p);
    while (slots_[i]) {
        if (slots_[i] == p)
            return false;
        i = (i + 1) & mask;
    }
    slots_[i] = p;
    ++used_;
    return true;
}

bool PointerSet::contains(const void *p) const
{
    if (slots_.empty() || !p)
        return false;
    const std::size_t mask = slots_.size() - 1;
    // Reaching an empty slot proves that p is absent, since insert() would have used that slot.
    for (std::size_t i = home(p); slots_[i]; i = (i + 1) & mask)
        if (slots_[i] == p)
            return true;
    return false;
}

// Returns positions, not proteins: the first number is the index of the protein that comes first.
// Equal keys keep their order. No pointer may be null, as each is read for its key.
std::vector<std::size_t> naturalOrder(const std::vector<const Protein *> &proteins)
{
    const std::size_t n = proteins.size();
    // Each key is computed once. The first four code units, packed into one
    // number (zero-padded, so the packed order agrees with the text order),
    // are sorted by a stable radix sort; runs with equal packed prefixes are
    // then sorted stably by their whole keys.
    struct Entry {
        std::uint64_t prefix;
        std::size_t index;
    };
    std::vector<QString> keys;
    keys.reserve(n);
    std::vector<Entry> entries;
    entries.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        keys.push_back(naturalKey(*proteins[i]));
        const QString &k = keys.back();
        std::uint64_t prefix = 0;
        // The first character lands in the highest 16 bits, so comparing numbers compares the
        // texts from the left. "ab" becomes 0x0061006200000000.
        for (qsizetype c = 0; c < 4; ++c)
            prefix = (prefix << 16) | (c < k.size() ? k.at(c).unicode() : 0u);
        entries.push_back({prefix, i});
    }
    auto keyLess = [&keys](const Entry &a, const Entry &b) {
        return QStringView(keys[a.index]) < QStringView(keys[b.index]);
    };

    // Both branches give the same order; this one compares prefixes and then whole keys in a
    // single stable sort.
    if (n < 64) {
        std::stable_sort(entries.begin(), entries.end(), [&](const Entry &a, const Entry &b) {
            if (a.prefix != b.prefix)
                return a.prefix < b.prefix;
            return keyLess(a, b);
        });
    } else {
        // Least significant byte first; a byte that is the same everywhere
        // (the high bytes of ASCII letters) needs no pass.
        std::vector<Entry> buffer(n);
        for (int shift = 0; shift < 64; shift += 8) {
            // Each byte is counted one place higher, so that after the summing count[b] is the
            // first position for byte b. For the bytes 5, 5, 7 it holds 0 at 5 and 2 at 7, so the
            // fives go to positions 0 and 1 and the seven to 2.
            std::array<std::size_t, 257> count{};
            for (const Entry &e : entries)
                ++count[((e.prefix >> shift) & 0xff) + 1];
            if (std::find(count.begin() + 1, count.end(), n) != count.end())
                continue;
            for (std::size_t b = 1; b < count.size(); ++b)
                count[b] += count[b - 1];
            // Going forward keeps entries with equal bytes in their present order. The method
            // depends on this, as each pass must preserve what the lower bytes have already
            // sorted.
            for (const Entry &e : entries)
                buffer[count[(e.prefix >> shift) & 0xff]++] = e;
            entries.swap(buffer);
        }
        for (std::size_t b = 0; b < n;) {
            std::size_t e = b + 1;
            // Finds the end of the run with this prefix; a run of one needs no sorting.
            while (e < n && entries[e].prefix == entries[b].prefix)
                ++e;
            if (e - b > 1)
                std::stable_sort(entries.begin() + std::ptrdiff_t(b),
                                 entries.begin() + std::ptrdiff_t(e), keyLess);
            b = e;
        }
    }
    std::vector<std::size_t> order;
    order.reserve(n);
    for (const Entry &e : entries)
        order.push_back(e.index);
    return order;
}

} // namespace detail

// The pointers must not be null, because their keys are read.
void sortProteins(std::vector<ProteinPtr> &proteins)
{
    const std::size_t n = proteins.size();
    if (n < 2)
        return;
    std::vector<const Protein *> raw;
    raw.reserve(n);
    for (const auto &p : proteins)
        raw.push_back(p.get());
    std::vector<ProteinPtr> sorted;
    sorted.reserve(n);
    // The order is complete before the first pointer is moved out, and each index occurs in it
    // once, so no emptied pointer is read.
    for (std::size_t i : detail::naturalOrder(raw))
        sorted.push_back(std::move(proteins[i]));
    proteins = std::move(sorted);
}

CombiList::CombiList(QObject *parent) : QAbstractTableModel(parent)
{
    // Qt does not move an object that has a parent to another thread, so only a list without one
    // is adopted.
    if (!parent)
        adoptByGuiThread(this);
}

CombiList::CombiList(const std::vector<ProteinPtr> &proteins, QObject *parent)
    : QAbstractTableModel(parent)
{
    if (!parent)
        adoptByGuiThread(this);
    // No view can be attached during construction, so no reset is signalled.
    appendAllRaw(proteins);
}

CombiList::~CombiList() = default;

void CombiList::assertMayChange() const
{
#ifndef QT_NO_DEBUG
    // A connected modelReset signal is taken as the sign that a view is attached. A list without
    // such a connection may be filled on a worker thread. With QT_NO_DEBUG defined the check
    // disappears.
    static const QMetaMethod reset = QMetaMethod::fromSignal(&QAbstractItemModel::modelReset);
    Q_ASSERT_X(isGuiThread() || !isSignalConnected(reset), "CombiList",
               "a list that views show may change only on the GUI thread");
#endif
}

void CombiList::appendRaw(const ProteinPtr &p)
{
    if (!p)
        return;
    // The same protein may be appended more than once; its count then tells how many entries hold
    // it.
    items_.push_back(p);
    counts_.increment(p.get());
}

void CombiList::appendAllRaw(const std::vector<ProteinPtr> &c)
{
    if (&c == &items_) { // appending the list to itself
        // Appending while walking the same vector would change it under the loop, so the entries
        // are copied first. The list ends up doubled.
        const std::vector<ProteinPtr> copy = c;
        appendAllRaw(copy);
        return;
    }
    items_.reserve(items_.size() + c.size());
    counts_.reserve(counts_.size() + c.size());
    for (const auto &p : c)
        appendRaw(p);
}

void CombiList::replaceAllRaw(std::vector<ProteinPtr> &&proteins)
{
    items_ = std::move(proteins);
    // Null entries are dropped before counting, so rows can read their protein without a test.
    std::erase(items_, nullptr);
    counts_.clear();
    counts_.reserve(items_.size());
    for (const auto &p : items_)
        counts_.increment(p.get());
}

void CombiList::insertRaw(int index, const ProteinPtr &p)
{
    // An index equal to the size appends; a null pointer or any other index outside the list
    // changes nothing.
    if (!p || index < 0 || index > size())
        return;
    items_.insert(items_.begin() + index, p);
    counts_.increment(p.get());
}

ProteinPtr CombiList::takeAtRaw(int index)
{
    if (index < 0 || index >= size())
        return nullptr;
    // The local pointer keeps the protein alive after the erase and hands it to the caller.
    ProteinPtr p = std::move(items_[static_cast<std::size_t>(index)]);
    items_.erase(items_.begin() + index);
    counts_.decrement(p.get());
    return p;
}

bool CombiList::removeFirstRaw(const Protein *p)
{
    // The erase below relies on this test, as it must not be given the end of the list.
    if (!contains(p))
        return false;
    auto it = std::find_if(items_.begin(), items_.end(),
                           [p](const ProteinPtr &q) { return q.get() == p; });
    items_.erase(it);
    // The erase may have released the last owner, so only the address of p is used here, not the
    // object.
    counts_.decrement(p);
    return true;
}

int CombiList::removeAllRaw(const std::unordered_set<const Protein *> &set)
{
    if (set.empty())
        return 0;
    // Closes the gaps in one pass, keeping the order. Removing B from A, B, C, D moves C to 1 and
    // D to 2, and the resize cuts the list to 3.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (set.count(items_[i].get())) {
            // Runs once for each entry, so a protein listed twice is counted down twice.
            counts_.decrement(items_[i].get());
            continue;
        }
        if (kept != i)
            items_[kept] = std::move(items_[i]);
        ++kept;
    }
    const int removed = static_cast<int>(items_.size() - kept);
    items_.resize(kept);
    return removed;
}

bool CombiList::remove(const ProteinPtr &p)
{
    assertMayChange();
    const bool found = removeFirstRaw(p.get());
    // Views are reset even when nothing was found. Only the first entry of p is removed, and the
    // selected item stays as it is.
    update();
    return found;
}

bool CombiList::addAll(const std::vector<ProteinPtr> &c)
{
    assertMayChange();
    const bool wasEmpty = items_.empty();
    const std::size_t before = items_.size();
    appendAllRaw(c);
    const bool added = items_.size() != before;
    // The first protein becomes the selected item only when the list was empty before. Null
    // pointers in c are skipped, so c can be non-empty and still add nothing.
    if (wasEmpty && added)
        item_ = items_.front();
    update();
    return added;
}

// Unlike addAll, this leaves the selected item alone, even for the first protein.
bool CombiList::add(const ProteinPtr &p)
{
    if (!p)
        return false;
    assertMayChange();
    appendRaw(p);
    update();
    return true;
}

void CombiList::update()
{
    assertMayChange();
    // The data has changed already, so nothing stands between the two calls. The reset makes views
    // fetch every row again and invalidates the model indexes they hold.
    beginResetModel();
    endResetModel();
}

// Cells are read-only, so the value is ignored.
void CombiList::setValueAt(const QVariant &, int, int) {}

void CombiList::setSelectedItem(const ProteinPtr &p)
{
    // The protein need not be in the list, and no signal is sent.
    item_ = p;
}

bool CombiList::isCellEditable(int, int) const
{
    return false;
}

QVariant CombiList::getValueAt(int row, int column) const
{
    // This test comes first, so a row past the end gives this text even with a negative column.
    // data() checks both ranges beforehand, so views do not meet it.
    if (row >= size() || column >= columns)
        return QStringLiteral("www");
    if (row < 0 || column < 0)
        return {};
    const Protein &p = *items_[static_cast<std::size_t>(row)];
    switch (column) {
    case 0:
        return p.getOrganism();
    case 1:
        return p.getShortName();
    case 2:
        return p.getName();
    case 3:
        return p.getIEP();
    case 4:
        return p.getCleavedIEP();
    case 5:
        // Divided by 1000 for the column headed in kDa: 52000 is shown as 52.
        return p.getMass() / 1000;
    case 6:
        return p.getCleavedMW() / 1000;
    case 7:
        return static_cast<int>(p.getTMhelices());
    case 8:
        return p.getCleavagePosition();
    case 9:
        return p.getCleavageProbability();
    case 10:
        return p.getSignal();
    case 11:
        return p.getAAsequence();
    case 12:
        return p.getAccNo();
    default:
        return {};
    }
}

int CombiList::getSize() const
{
    return size();
}

ProteinPtr CombiList::getSelectedItem() const
{
    return item_;
}

int CombiList::getRowCount() const
{
    return size();
}

ProteinPtr CombiList::getProtein(const QString &text, int field, bool exact) const
{
    if (field < NAME || field > ALL)
        return nullptr;
    const QString wanted = exact ? text : numtext::trimControl(text).toUpper();
    auto same = [&](const QString &candidate) {
        return exact ? candidate == wanted : candidate.toUpper() == wanted;
    };
    for (const auto &p : items_) {
        bool match = false;
        switch (field) {
        case NAME:
            match = same(p->getName());
            break;
        case ACC:
            match = same(p->getAccNo());
            break;
        case SHORTNAME:
            match = same(p->getShortName());
            break;
        default: // ALL
            match = same(p->getAccNo()) || same(p->getShortName()) || same(p->getName());
            break;
        }
        if (match)
            return p;
    }
    return nullptr;
}

ProteinPtr CombiList::getProtein(const QString &text, int field) const
{
    return getProtein(text, field, true);
}

ProteinPtr CombiList::getProtein(std::int64_t id) const
{
    for (const auto &p : items_)
        if (p->getID() == id)
            return p;
    return nullptr;
}

QString CombiList::getElementAt(int i) const
{
    if (i < 0 || i >= size())
        return {};
    return items_[static_cast<std::size_t>(i)]->getShortName();
}

QString CombiList::getColumnName(int i) const
{
    if (i < 0 || i >= columns)
        return {};
    return columnNames()[static_cast<std::size_t>(i)];
}

int CombiList::getColumnCount() const
{
    return columns;
}

QMetaType CombiList::getColumnClass(int i) const
{
    if (i < 0 || i >= columns)
        return {};
    return columnClass(i);
}

// Sends no signal and keeps the selected item, so attached views learn of the change from a later
// update().
void CombiList::clearList()
{
    assertMayChange();
    items_.clear();
    counts_.clear();
}

int CombiList::indexOf(const ProteinPtr &p) const
{
    if (!contains(p))
        return -1;
    // A protein listed several times gives its first position.
    auto it = std::find(items_.begin(), items_.end(), p);
    return static_cast<int>(it - items_.begin());
}

void CombiList::sort()
{
    assertMayChange();
    // The same pointers remain in the list, so the counts need no change. As in clearList, views
    // are not told here.
    sortProteins(items_);
}

int CombiList::rowCount(const QModelIndex &parent) const
{
    // The table is flat, so a valid parent, which is a cell, has no rows below it.
    return parent.isValid() ? 0 : size();
}

int CombiList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columns;
}

QVariant CombiList::data(const QModelIndex &index, int role) const
{
    // An index from another model is refused, as its row would mean nothing in this list.
    if (!index.isValid() || index.model() != this || index.parent().isValid())
        return {};
    const int row = index.row();
    const int column = index.column();
    if (row < 0 || row >= size() || column < 0 || column >= columns)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return getValueAt(row, column);
    case ElementRole:
        // The short name is given whatever the column.
        return getElementAt(row);
    case ProteinRole:
        // The variant carries the shared pointer, so its receiver keeps the protein alive even if
        // the row is removed.
        return QVariant::fromValue(items_[static_cast<std::size_t>(row)]);
    default:
        return {};
    }
}

QVariant CombiList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        if (section < 0 || section >= columns)
            return {};
        return getColumnName(section);
    }
    // Everything else is left to Qt, which numbers the rows from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace pelnora
