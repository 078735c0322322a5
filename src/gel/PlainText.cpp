#include "gel/PlainText.h"

#include <QTextDocument>

namespace pelnora
{

QString richTextOfPlain(const QString &text)
{
    // Inside a paragraph that keeps white space, the escaped text reads back
    // as itself, line breaks and runs of spaces included.
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

QString plainToolTip(const QString &text)
{
    return Qt::mightBeRichText(text) ? richTextOfPlain(text) : text;
}

Qt::TextFormat messageTextFormat(const QString &text)
{
    return text.startsWith(QLatin1String("<html>")) ? Qt::RichText : Qt::PlainText;
}

} // namespace pelnora
