#include "base/Prompter.h"

#include "base/Console.h"

#include <QMutex>
#include <QMutexLocker>

#include <utility>

namespace pelnora {

namespace {
// Guards the installed prompter and the records of the scripted one.
QMutex g_mutex;
std::shared_ptr<Prompter> &slot()
{
    static std::shared_ptr<Prompter> p;
    return p;
}
ConsolePrompter &consolePrompter()
{
    static ConsolePrompter c;
    return c;
}

// The installed prompter, kept alive for as long as the caller holds it even
// if another thread installs a new one meanwhile; the console prompter when
// none is installed.
std::shared_ptr<Prompter> current()
{
    QMutexLocker lock(&g_mutex);
    if (const auto &p = slot())
        return p;
    return std::shared_ptr<Prompter>(std::shared_ptr<Prompter>(), &consolePrompter());
}

// What instance() hands out: it lives as long as the program and passes
// each box to the prompter installed when the box is asked for, which stays
// alive until the box is answered.
class CurrentPrompter : public Prompter {
  public:
    void message(QObject *parent, const QString &text, const QString &title, Icon icon) override
    {
        current()->message(parent, text, title, icon);
    }
    Answer question(QObject *parent, const QString &text, const QString &title, Buttons buttons,
                    Icon icon) override
    {
        return current()->question(parent, text, title, buttons, icon);
    }
    bool input(QObject *parent, const QString &text, const QString &title,
               const QString &initial, QString *result) override
    {
        return current()->input(parent, text, title, initial, result);
    }
    std::optional<Rgba> chooseColor(QObject *parent, const QString &title,
                                    const std::optional<Rgba> &initial) override
    {
        return current()->chooseColor(parent, title, initial);
    }
    QString file(QObject *parent, const QString &title, const QString &folder,
                 const QStringList &filters, FileMode mode) override
    {
        return current()->file(parent, title, folder, filters, mode);
    }
};
} // namespace

Prompter &Prompter::instance()
{
    static CurrentPrompter forwarder;
    return forwarder;
}

void Prompter::setInstance(std::unique_ptr<Prompter> p)
{
    std::shared_ptr<Prompter> old;
    {
        QMutexLocker lock(&g_mutex);
        old = std::exchange(slot(), std::shared_ptr<Prompter>(std::move(p)));
    }
    // The old prompter goes once its last box is answered (here, if none is
    // open), outside the lock: its destructor may ask for boxes itself.
}

void ConsolePrompter::message(QObject *, const QString &text, const QString &title, Icon)
{
    console::err(title + QStringLiteral(": ") + text);
}

Prompter::Answer ConsolePrompter::question(QObject *, const QString &text, const QString &title,
                                           Buttons buttons, Icon)
{
    console::err(title + QStringLiteral(": ") + text);
    // Nobody is asked: the agreeing answer that fits the buttons is returned.
    return buttons == Buttons::OkCancel ? Answer::Ok : Answer::Yes;
}

// Prints nothing, reports no input and leaves the result argument untouched.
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
    // Once the list is used up, questions get Yes, whatever buttons they offer.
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
    // Taken before the move, as the slot owns the object afterwards.
    p_ = p.get();
    Prompter::setInstance(std::move(p));
}

// Destroys the installed prompter and falls back to the console one, whatever was installed before
// the scope.
ScopedScriptedPrompter::~ScopedScriptedPrompter() { Prompter::setInstance(nullptr); }

} // namespace pelnora
