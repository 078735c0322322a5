#pragma once
// What a Qt text widget shows of a text. Tool tips, and labels and message
// boxes left at Qt::AutoText, read a text that looks like markup
// (Qt::mightBeRichText) as rich text: its tags vanish, links and images
// appear. A text shown as it is reads back unchanged here.

#include <QString>
#include <QStringList>
#include <QTextDocument>

inline QString shownText(const QString &text, Qt::TextFormat format = Qt::AutoText)
{
    const bool rich =
        format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich)
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// Names as a hostile file or server may send them: markup that Qt would
// render as a heading, a link, an image from the local disk, an entity, and
// markup on the second line of a text or among runs of spaces.
inline const QStringList &hostileNames()
{
    static const QStringList names = {
        QStringLiteral("<h1>Outer membrane protein</h1>"),
        QStringLiteral("<a href=\"https://example.org/\">kinase</a> subunit"),
        QStringLiteral("<img src=\"file:///etc/hosts\">"),
        QStringLiteral("x &lt; y &amp; z"),
        QStringLiteral("<b>first</b>\n<i>second</i>"),
        QStringLiteral("<p>  two  spaces\tand a tab</p>"),
    };
    return names;
}
