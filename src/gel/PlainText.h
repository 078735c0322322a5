#pragma once
// Text that comes from a file or the network - protein names and
// descriptions, organisms, group names, file names, parts of a file - is
// shown as it is, never read as markup: a name such as "<img src=...>" shows
// those characters and loads nothing. Qt reads tool tips, labels and message
// boxes as rich text when the text looks like markup; these functions keep
// such text plain wherever it is shown.

#include <QString>
#include <Qt>

namespace pelnora
{

// The text as rich text that shows exactly the text: every character
// escaped, spaces, tabs and line breaks kept.
QString richTextOfPlain(const QString &text);

// A tool tip that shows text as it is: the text itself when Qt would show it
// as plain text anyway, its rich form (richTextOfPlain) when it looks like
// markup.
QString plainToolTip(const QString &text);

// The format of a message box text: the program's own formatted texts begin
// with "<html>" and are rich text; every other text, which may carry names
// and messages from files and the network, is plain text.
Qt::TextFormat messageTextFormat(const QString &text);

} // namespace pelnora
