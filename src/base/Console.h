#pragma once
// Console lines of the programs: texts go to standard output or standard
// error in the local 8-bit encoding, each in one write and flushed at once,
// so that lines of several threads never run into each other.

#include <QString>
#include <cstdio>

namespace pelnora::console {

// Writes text as it stands.
void print(std::FILE *stream, const QString &text);
// Writes line followed by "\n".
void println(std::FILE *stream, const QString &line);

inline void out(const QString &line) { println(stdout, line); }
inline void err(const QString &line) { println(stderr, line); }

// A receiver of console lines that stands in for the two streams: a batch
// program's console, or a recording one in a batch's tasks and in tests.
class Lines {
  public:
    virtual ~Lines() = default;
    // One line of standard output / standard error (the line end is added).
    virtual void out(const QString &line) = 0;
    virtual void err(const QString &line) = 0;
};

} // namespace pelnora::console
