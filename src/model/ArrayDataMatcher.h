#pragma once
// Matching of pasted microarray rows (an identifier text and a signal value)
// to proteins. A row's identifier matches a protein when it contains, case
// ignored, the protein's locus tag, short name or full name; empty names
// never match. Rows are taken in order; each row goes to the first protein,
// in candidate order, that is still free, and a protein takes at most one
// row. The names of all candidates are searched at once with an Aho-Corasick
// automaton, so tens of thousands of rows against a whole proteome take
// milliseconds instead of a walk over every protein for every row.
//
// The matcher works on plain texts (copied from the proteins on the GUI
// thread), so it may run on any thread.

#include <QString>
#include <cstdint>
#include <vector>

namespace pelnora
{

class ProgressMonitor;

// The names of one candidate protein, as the protein gives them.
struct ArrayCandidate {
    QString locusTag;
    QString shortName;
    QString name;
};

// One table row, as pasted.
struct ArrayRow {
    QString id;
    QString signal;
};

// A matched row: the candidate that takes it and the value read.
struct ArrayMatch {
    int row = 0;
    int candidate = 0;
    float value = 0.0f;
};

class ArrayDataMatcher
{
  public:
    // Builds the automaton over the lower-cased names of the candidates.
    // Names longer than maxIdLength characters can never be contained in an
    // identifier of that length and are left out.
    ArrayDataMatcher(const std::vector<ArrayCandidate> &candidates, qsizetype maxIdLength);

    // The first free candidate whose name the lower-cased identifier
    // contains, or -1; the candidate found is no longer free afterwards.
    int take(const QString &lowerId);
    // Whether candidate i is still free.
    bool isFree(int i) const { return !taken_[static_cast<std::size_t>(i)]; }

    // The identifier text lower-cased as the matcher compares it (the
    // default locale's rules).
    static QString lower(const QString &text);

  private:
    int child(int node, char16_t c) const;
    int addChild(int node, char16_t c);
    void grow();
    void addKey(const QString &key, int candidate);
    void build();

    // Transitions: open addressing from (node, character) to the child node.
    struct Edge {
        std::uint64_t key = 0; // (node + 1) << 16 | character; 0 = empty
        int child = 0;
    };
    std::vector<Edge> edges_; // a power of two in size
    std::size_t edgeCount_ = 0;

    std::vector<int> parent_;
    std::vector<char16_t> char_;
    std::vector<int> depth_;
    std::vector<int> fail_;
    std::vector<int> term_; // key index ending at the node, or -1
    std::vector<int> dict_; // nearest suffix node that ends a key, or -1

    // Candidates of each key, ascending.
    std::vector<std::vector<int>> lists_;
    std::vector<std::size_t> cursor_; // first candidate of each key not known to be taken
    std::vector<int> seen_;           // last take() that reported each key
    int stamp_ = 0;
    std::vector<bool> taken_;
};

// Matches the rows in order (see ArrayDataMatcher). A row whose identifier
// is empty, whose signal text (with "," read as ".") is not a finite number,
// or that matches no free candidate is unmatched: its identifier is printed
// after "Nomatch found for:" to standard output and it takes no candidate.
// Every 50th row prints "Processing: " and its index. The monitor, when
// given, follows the row index (a few hundred steps over the whole table,
// and the last row).
std::vector<ArrayMatch> matchArrayRows(const std::vector<ArrayRow> &rows,
                                       const std::vector<ArrayCandidate> &candidates,
                                       ProgressMonitor *monitor = nullptr);

// The signal text of a row as a number: "," read as "."; false unless the
// text is a finite decimal number.
bool parseArraySignal(const QString &text, float *value);

} // namespace pelnora
