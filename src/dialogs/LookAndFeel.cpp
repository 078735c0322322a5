/*
 * Switches the application between themes and remembers which one is active. Installing looks for
 * one of the program's own themes first and then for a toolkit style of that name; both routes,
 * like restoring, end in apply(), which sets style and palette and records them. That record is
 * needed because several themes share a widget style, so the style's name alone does not identify
 * the theme.
 */
#include "dialogs/LookAndFeel.h"

#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>

namespace pelnora
{

const QString LookAndFeel::PLASTIC_3D = QStringLiteral("Plastic3D");
const QString LookAndFeel::PLASTIC_XP = QStringLiteral("PlasticXP");
const QString LookAndFeel::WINDOWS = QStringLiteral("Windows-JGoodies");
const QString LookAndFeel::LIQUID = QStringLiteral("Liquid");

namespace
{

// How one of the program's own themes looks: the widget style it builds on
// and the colours it paints with.
struct OwnTheme {
    QString id;
    QString style;
    QColor button;
    QColor window;
    QColor highlight;
};

// Built on the first call, so it copies the identifiers defined above once they have been
// initialised.
const QList<OwnTheme> &ownThemeLooks()
{
    static const QList<OwnTheme> looks = {
        // Cool grey with a sky-blue selection.
        {LookAndFeel::PLASTIC_3D, QStringLiteral("Fusion"), QColor(214, 217, 223),
         QColor(214, 217, 223), QColor(102, 153, 204)},
        // Warm beige with a deep-blue selection.
        {LookAndFeel::PLASTIC_XP, QStringLiteral("Fusion"), QColor(236, 233, 216),
         QColor(236, 233, 216), QColor(49, 106, 197)},
        // The classic grey desktop.
        {LookAndFeel::WINDOWS, QStringLiteral("Windows"), QColor(212, 208, 200),
         QColor(212, 208, 200), QColor(10, 36, 106)},
        // Bright and light with a blue selection.
        {LookAndFeel::LIQUID, QStringLiteral("Fusion"), QColor(240, 240, 240),
         QColor(246, 246, 246), QColor(56, 117, 215)},
    };
    return looks;
}

QPalette paletteOf(const OwnTheme &t)
{
    // This constructor derives the remaining shades from the two colours; the calls below then fix
    // the text and selection colours in all colour groups.
    QPalette p(t.button, t.window);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Highlight, t.highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

// The style installed last through this class and its theme's identifier.
QPointer<QStyle> &installedStyle()
{
    // A guarded pointer, because QApplication owns the style and deletes it when another one is
    // set. It then reads as null instead of dangling.
    static QPointer<QStyle> s;
    return s;
}

QString &installedId()
{
    static QString id;
    return id;
}

void apply(QStyle *style, const QPalette &palette, const QString &id)
{
    QApplication::setStyle(style);
    // Must follow setStyle(), which can reset the palette to the new style's defaults.
    QApplication::setPalette(palette);
    installedStyle() = style;
    installedId() = id;
}

} // namespace

const QList<LookAndFeel::Theme> &LookAndFeel::ownThemes()
{
    static const QList<Theme> themes = {{QStringLiteral("Plastic3D"), PLASTIC_3D},
                                        {QStringLiteral("PlasticXP"), PLASTIC_XP},
                                        {QStringLiteral("Windows-JGoodies"), WINDOWS},
                                        {QStringLiteral("Liquid"), LIQUID}};
    return themes;
}

QStringList LookAndFeel::installedThemes()
{
    return QStyleFactory::keys();
}

bool LookAndFeel::install(const QString &id)
{
    for (const OwnTheme &t : ownThemeLooks()) {
        if (t.id != id)
            continue;
        QStyle *style = QStyleFactory::create(t.style);
        // Checked before apply(), so a failure leaves both the look and the record untouched.
        if (!style)
            return false;
        apply(style, paletteOf(t), id);
        return true;
    }
    if (id.isEmpty())
        return false;
    QStyle *style = QStyleFactory::create(id);
    if (!style)
        return false;
    // Reached only by identifiers that are not the program's own: "Windows" comes here and gets
    // the style's standard colours, while "Windows-JGoodies" uses the same style with its own
    // palette.
    apply(style, style->standardPalette(), id);
    return true;
}

QString LookAndFeel::currentId()
{
    QStyle *style = QApplication::style();
    // The record counts only while its style is still the active one. If other code has set a
    // style since, the pointers differ and that style's name is returned.
    if (style && style == installedStyle().data())
        return installedId();
    return style ? style->name() : QString();
}

LookAndFeel::State LookAndFeel::current()
{
    QStyle *style = QApplication::style();
    // Keeps the style by name, since the object itself is deleted when the next theme is
    // installed.
    return {currentId(), style ? style->name() : QString(), QApplication::palette()};
}

bool LookAndFeel::restore(const State &state)
{
    // Creates a new style object from the saved name and reuses the saved palette, so colours that
    // belong to no listed theme come back too.
    QStyle *style = QStyleFactory::create(state.style);
    if (!style)
        return false;
    apply(style, state.palette, state.id);
    return true;
}

} // namespace pelnora
