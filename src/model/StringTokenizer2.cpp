/*
 * Cuts a text at a delimiter by moving one read position, which rests on the delimiter that opens
 * the next token.
 */
#include "model/StringTokenizer2.h"

#include "base/ProgressMonitor.h"

#include <stdexcept>

namespace pelnora
{

StringTokenizer2::StringTokenizer2(const QString &text, const QString &delim)
    : string(text), delim(delim)
{
}

StringTokenizer2::StringTokenizer2(const QString &text, const QString &delim,
                                   ProgressMonitor *monitor)
    : string(text), delim(delim), monitor(monitor)
{
    if (monitor)
        monitor->setMaximum(static_cast<int>(text.size()));
}

bool StringTokenizer2::hasMoreTokens() const
{
    return !delim.isEmpty() && string.indexOf(delim, pos) >= 0;
}

QString StringTokenizer2::nextToken()
{
    // For ";a;bc" and ";", pos 0 gives start 1 and the token "a"; pos then becomes 2, the second
    // delimiter.
    const qsizetype start = pos + delim.size();
    if (start > string.size())
        throw std::out_of_range("no token left in the text");
    qsizetype next = string.indexOf(delim, start);
    // The last token runs to the end, so pos then equals the text length.
    if (next < 0)
        next = string.size();
    pos = static_cast<int>(next);
    if (monitor)
        monitor->setProgress(pos);
    return string.mid(start, next - start);
}

} // namespace pelnora
