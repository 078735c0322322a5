/*
 * Turns the text of a feature location, such as complement(join(1..5,8..12)), into a list of
 * coding areas. One scanner walks the text and reports operators, closing brackets and number
 * ranges as events, and two readers use it. The first builds a tree of the nested operators and
 * flattens it, so that strand and order follow the nesting; the second ignores the operators and
 * keeps the order of the text. A separate check tells whether a text begins like a location,
 * without building anything.
 */
#include "io/FeatureLocation.h"

#include "io/LineReader.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace pelnora {

namespace {

bool isWordChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit(c) || c == '_';
}

// Start and stop are kept as written, with no check that start is the smaller. A part that is not
// usable still counts as a part but gives no area.
struct Part {
    std::int64_t start = 0, stop = 0;
    bool usable = true;    // of this record and within 32 bits
    bool tooLarge = false; // a number beyond 32 bits
};

// Reads a number at i; saturates far beyond 32 bits.
std::int64_t readNumber(std::string_view t, size_t &i)
{
    // Digits stop being added once the value is above 2147483647, so it can reach at most
    // 21474836479, which fits 64 bits, however long the number is. The index still moves past
    // every digit.
    std::int64_t v = 0;
    while (i < t.size() && isDigit(t[i])) {
        if (v <= std::numeric_limits<std::int32_t>::max())
            v = v * 10 + (t[i] - '0');
        ++i;
    }
    return v;
}

// Skips at most one < and then one >, in that order.
void skipMarkers(std::string_view t, size_t &i)
{
    if (i < t.size() && t[i] == '<')
        ++i;
    if (i < t.size() && t[i] == '>')
        ++i;
}

// A part at i (markers, number, optional ".." and second number).
bool readPart(std::string_view t, size_t &i, Part &part)
{
    // Works on a copy of the index, so a failed read leaves i where it was and the caller has to
    // step on itself.
    size_t j = i;
    skipMarkers(t, j);
    if (j >= t.size() || !isDigit(t[j]))
        return false;
    part.start = readNumber(t, j);
    // A single base is a range of length one: 7 gives 7 to 7.
    part.stop = part.start;
    if (j < t.size() && t[j] == '.') {
        // Any run of dots counts as the range sign, so 12.14 reads like 12..14. Dots with no
        // number after them are skipped and the part stays a single base.
        size_t k = j;
        while (k < t.size() && t[k] == '.')
            ++k;
        skipMarkers(t, k);
        if (k < t.size() && isDigit(t[k])) {
            part.stop = readNumber(t, k);
            j = k;
        } else {
            j = k;
        }
    }
    constexpr std::int64_t maxInt = std::numeric_limits<std::int32_t>::max();
    part.tooLarge = part.start > maxInt || part.stop > maxInt;
    part.usable = !part.tooLarge;
    i = j;
    return true;
}

// Length of an entry name followed by ":" at i (0 when there is none).
size_t remotePrefix(std::string_view t, size_t i)
{
    // For J00194.1:100..202 the name has 8 characters and the result is 9, the colon included. In
    // 12..34 the walk passes digits and dots but meets no colon, so the result is 0.
    size_t j = i;
    while (j < t.size() && (isWordChar(t[j]) || t[j] == '.'))
        ++j;
    if (j > i && j < t.size() && t[j] == ':')
        return j + 1 - i;
    return 0;
}

enum class Ev { Open, OpenComplement, Close, Part };

// Calls sink(event, part) for every operator, closing bracket and part.
template <typename Sink> void scan(std::string_view t, Sink &&sink)
{
    // Each branch moves i forward, so the loop ends on malformed text too. Characters that fit no
    // branch, such as commas and blanks, are skipped.
    size_t i = 0;
    while (i < t.size()) {
        const char c = t[i];
        if (c == ')') {
            sink(Ev::Close, Part{});
            ++i;
            continue;
        }
        if (isWordChar(c) || c == '<' || c == '>') {
            // Tested before the digits, since an entry name may itself begin with one.
            if (const size_t r = isWordChar(c) ? remotePrefix(t, i) : 0) {
                i += r;
                Part p;
                if (readPart(t, i, p)) {
                    // Set after readPart, which has just marked the part by its size alone. The
                    // range belongs to another entry, so its numbers must not be used as positions
                    // in this one.
                    p.usable = false;
                    sink(Ev::Part, p);
                }
                continue;
            }
            if (isDigit(c) || c == '<' || c == '>') {
                Part p;
                if (readPart(t, i, p))
                    sink(Ev::Part, p);
                else
                    ++i;
                continue;
            }
            size_t j = i;
            while (j < t.size() && isWordChar(t[j]))
                ++j;
            if (j < t.size() && t[j] == '(') {
                // Only the exact lower-case word complement changes the strand; join, order and
                // other words open a plain group.
                sink(t.substr(i, j - i) == "complement" ? Ev::OpenComplement : Ev::Open, Part{});
                i = j + 1;
            } else {
                // A word without a bracket is dropped and reports nothing.
                i = j;
            }
            continue;
        }
        ++i;
    }
}

struct Node {
    bool complement = false;
    // A child node (index >= 0) or a part (index into parts, stored as -1 - n).
    std::vector<int> items;
};

// The areas of node 0 and everything below it, depth first with a stack of
// its own (locations can nest deeper than the call stack could).
void flatten(const std::vector<Node> &nodes, const std::vector<Part> &parts,
             std::vector<CodingArea> &out)
{
    struct Frame {
        int node;
        // True means the complementary strand. Each complement on the way down flips it, so two
        // nested ones cancel out.
        bool strand;      // the strand inside this node
        size_t next = 0;  // the next item to visit
        size_t first = 0; // the first area of this node in out
    };
    std::vector<Frame> stack;
    stack.push_back(Frame{0, nodes[0].complement, 0, out.size()});
    while (!stack.empty()) {
        Frame &f = stack.back();
        const Node &node = nodes[static_cast<size_t>(f.node)];
        // The node is done. A complement reads its areas from the far end, so
        // complement(join(1..5,8..12)) gives 8..12 and then 1..5. Only the areas from f.first on
        // are turned round; those of earlier siblings keep their place.
        if (f.next == node.items.size()) {
            if (node.complement)
                std::reverse(out.begin() + static_cast<std::ptrdiff_t>(f.first), out.end());
            stack.pop_back();
            continue;
        }
        // The step to the next item must come before the push below, which can move the stack's
        // storage and leave f dangling.
        const int item = node.items[f.next++];
        if (item >= 0) {
            const Node &child = nodes[static_cast<size_t>(item)];
            stack.push_back(Frame{item, f.strand != child.complement, 0, out.size()});
        } else {
            const Part &p = parts[static_cast<size_t>(-1 - item)];
            if (p.usable)
                out.emplace_back(static_cast<std::int32_t>(p.start),
                                 static_cast<std::int32_t>(p.stop), f.strand);
        }
    }
}

} // namespace

FeatureLocation readLocation(std::string_view text)
{
    FeatureLocation loc;
    // Node 0 is a plain root that holds whatever stands outside the operators. Nodes refer to each
    // other by index, because the vector moves as it grows.
    std::vector<Node> nodes(1);
    std::vector<Part> parts;
    std::vector<int> stack{0};
    scan(text, [&](Ev ev, const Part &p) {
        switch (ev) {
        case Ev::Open:
        case Ev::OpenComplement: {
            const int n = static_cast<int>(nodes.size());
            nodes.push_back(Node{ev == Ev::OpenComplement, {}});
            nodes[static_cast<size_t>(stack.back())].items.push_back(n);
            stack.push_back(n);
            break;
        }
        case Ev::Close:
            // A surplus closing bracket must not remove the root, since the next event reads
            // stack.back(). Brackets left open need no care: flatten starts from the root and
            // reaches their nodes anyway.
            if (stack.size() > 1)
                stack.pop_back();
            break;
        case Ev::Part:
            parts.push_back(p);
            // Part 0 is stored as -1 and part 2 as -3, which keeps part 0 apart from node 0.
            nodes[static_cast<size_t>(stack.back())].items.push_back(
                -1 - static_cast<int>(parts.size() - 1));
            ++loc.parts;
            // A number beyond 32 bits also makes a part unusable, so it sets both flags.
            if (!p.usable)
                loc.foreign = true;
            if (p.tooLarge)
                loc.tooLarge = true;
            break;
        }
    });
    flatten(nodes, parts, loc.areas);
    return loc;
}

FeatureLocation readLocationInTextOrder(std::string_view text, bool complement)
{
    // The strand is the caller's for all areas, and nothing is reversed:
    // complement(join(1..5,8..12)) gives 1..5 and then 8..12, unlike readLocation.
    FeatureLocation loc;
    scan(text, [&](Ev ev, const Part &p) {
        if (ev != Ev::Part)
            return;
        ++loc.parts;
        if (p.tooLarge)
            loc.tooLarge = true;
        if (!p.usable) {
            loc.foreign = true;
            return;
        }
        loc.areas.emplace_back(static_cast<std::int32_t>(p.start),
                               static_cast<std::int32_t>(p.stop), complement);
    });
    return loc;
}

bool startsWithLocation(std::string_view t)
{
    // Operators may be stacked, as in join(complement(12..34, and their brackets need not be
    // closed. An empty text gives false.
    size_t i = 0;
    for (;;) {
        const std::string_view rest = t.substr(i);
        if (startsWith(rest, "join("))
            i += 5;
        else if (startsWith(rest, "order("))
            i += 6;
        else if (startsWith(rest, "complement("))
            i += 11;
        else
            break;
    }
    if (i < t.size() && isWordChar(t[i]))
        i += remotePrefix(t, i);
    skipMarkers(t, i);
    if (i >= t.size() || !isDigit(t[i]))
        return false;
    while (i < t.size() && isDigit(t[i]))
        ++i;
    // Once dots appear a second number is required, so 12.. is refused; what follows that number
    // is not looked at.
    if (i < t.size() && t[i] == '.') {
        while (i < t.size() && t[i] == '.')
            ++i;
        skipMarkers(t, i);
        return i < t.size() && isDigit(t[i]);
    }
    // A lone number counts only at the end of the text or before a comma or closing bracket, so 12
    // followed by a word is no location.
    return i == t.size() || t[i] == ',' || t[i] == ')';
}

} // namespace pelnora
