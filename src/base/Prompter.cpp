#include "base/Prompter.h"

#include "base/Console.h"

#include <QMutex>
#include <QMutexLocker>

namespace pelnora {

namespace {
QMutex g_mutex;
std::unique_ptr<Prompter> &slot()
{
    static std::unique_ptr<Prompter> p;
    return p;
}
ConsolePrompter &consolePrompter()
{
    static ConsolePrompter c;
    return c;
}
} // namespace

Prompter &Prompter::instance()
{
    QMutexLocker lock(&g_mutex);
    auto &p = slot();
    return p ? *p : consolePrompter();
}

void Prompter::setInstance(std::unique_ptr<Prompter> p)
{
    QMutexLocker lock(&g_mutex);
    slot() = std::move(p);
}

void ConsolePrompter::message(QObject *, const QString &text, const QString &title, Icon)
{
    console::err(title + QStringLiteral(": ") + text);
}

Prompter::Answer ConsolePrompter::question(QObject *, const QString &text, const QString &title,
                                           Buttons buttons, Icon)
{
    console::err(title + QStringLiteral(": ") + text);
    return buttons == Buttons::OkCancel ? Answer::Ok : Answer::Yes;
}

bool ConsolePrompter::input(QObject *, const QString &, const QString &, const QString &,
                            QString *)
{
    return false;
}

std::optional<Prompter::Rgba> ConsolePrompter::chooseColor(QObject *, const QString &,
                                                           const std::optional<Rgba> &)
{
    return std::nullopt;
}

QString ConsolePrompter::file(QObject *, const QString &, const QString &, const QStringList &,
                              FileMode)
{
    return {};
}

void ScriptedPrompter::message(QObject *parent, const QString &text, const QString &title,
                               Icon icon)
{
    QMutexLocker lock(&g_mutex);
    shown.append({QStringLiteral("message"), text, title, icon, parent});
}

Prompter::Answer ScriptedPrompter::question(QObject *parent, const QString &text,
                                            const QString &title, Buttons, Icon icon)
{
    QMutexLocker lock(&g_mutex);
    shown.append({QStringLiteral("question"), text, title, icon, parent});
    return answers.isEmpty() ? Answer::Yes : answers.takeFirst();
}

bool ScriptedPrompter::input(QObject *parent, const QString &text, const QString &title,
                             const QString &, QString *result)
{
    QMutexLocker lock(&g_mutex);
    shown.append({QStringLiteral("input"), text, title, Icon::Question, parent});
    if (inputs.isEmpty())
        return false;
    *result = inputs.takeFirst();
    return true;
}

std::optional<Prompter::Rgba> ScriptedPrompter::chooseColor(QObject *parent, const QString &title,
                                                            const std::optional<Rgba> &)
{
    QMutexLocker lock(&g_mutex);
    shown.append({QStringLiteral("color"), QString(), title, Icon::Plain, parent});
    if (colors.isEmpty())
        return std::nullopt;
    return colors.takeFirst();
}

QString ScriptedPrompter::file(QObject *parent, const QString &title, const QString &,
                               const QStringList &, FileMode)
{
    QMutexLocker lock(&g_mutex);
    shown.append({QStringLiteral("file"), QString(), title, Icon::Plain, parent});
    return files.isEmpty() ? QString() : files.takeFirst();
}

ScopedScriptedPrompter::ScopedScriptedPrompter()
{
    auto p = std::make_unique<ScriptedPrompter>();
    p_ = p.get();
    Prompter::setInstance(std::move(p));
}

ScopedScriptedPrompter::~ScopedScriptedPrompter() { Prompter::setInstance(nullptr); }

} // namespace pelnora
