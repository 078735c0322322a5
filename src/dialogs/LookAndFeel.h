#pragma once
// The program's visual themes: four of its own (a widget style with a colour
// palette each) ahead of the styles the toolkit has installed. A theme is
// known by an identifier, which the settings file stores; installing one
// restyles every window of the program.

#include <QList>
#include <QPalette>
#include <QString>
#include <QStringList>

namespace pelnora
{

class LookAndFeel
{
  public:
    // A theme offered to the user: the name shown and the identifier it is
    // installed and stored under.
    struct Theme {
        QString name;
        QString id;
    };
    // The active theme, to go back to.
    struct State {
        QString id;
        QString style;
        QPalette palette;
    };

    // Identifiers of the program's own themes.
    static const QString PLASTIC_3D;
    static const QString PLASTIC_XP;
    static const QString WINDOWS;
    static const QString LIQUID;

    // "Plastic3D", "PlasticXP", "Windows-JGoodies", "Liquid", in that order.
    static const QList<Theme> &ownThemes();
    // The names of the toolkit's installed styles, in the toolkit's order.
    static QStringList installedThemes();
    // Installs a theme by identifier: one of the own themes, else the
    // toolkit style of that name. False, with nothing changed, when there is
    // no such theme or its style cannot be created.
    static bool install(const QString &id);
    // The identifier of the active theme: the one installed last through
    // install() or restore(), or the name of the style set otherwise.
    static QString currentId();
    static State current();
    // Installs a theme as it was; false, with nothing changed, when its
    // style cannot be created.
    static bool restore(const State &state);
};

} // namespace pelnora
