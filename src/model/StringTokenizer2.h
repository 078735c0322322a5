#pragma once
// Splits a text into records that each start with a delimiter of any length:
// every token is the text after one occurrence of the delimiter up to the
// next one (or the end). A text that does not start with the delimiter loses
// as many leading characters as the delimiter is long from its first token.
// An optional progress monitor follows the read position; its maximum is the
// text length.

#include <QString>

namespace pelnora
{

class ProgressMonitor;

class StringTokenizer2
{
  public:
    StringTokenizer2(const QString &text, const QString &delim);
    // Also sets the monitor's maximum to the text length.
    StringTokenizer2(const QString &text, const QString &delim, ProgressMonitor *monitor);

    // True while the delimiter occurs at or after the read position. Always
    // false for an empty delimiter, which would give empty tokens for ever.
    bool hasMoreTokens() const;
    bool hasMoreElements() const { return hasMoreTokens(); }
    // The text from just after the delimiter at the read position up to the
    // next delimiter or the end; the read position moves to that point and
    // the monitor, if any, is set to it. Throws std::out_of_range when the
    // text ends before the token would start.
    QString nextToken();

  private:
    QString string;
    QString delim;
    int pos = 0;
    ProgressMonitor *monitor = nullptr;
};

} // namespace pelnora
