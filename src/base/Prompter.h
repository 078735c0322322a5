#pragma once
// Modal boxes go through a Prompter so that dialogs, commands and workers can
// be tested with scripted answers. The desktop program installs a prompter
// that shows real message boxes (on the GUI thread); the command-line programs
// keep the default one, which prints messages to standard error and answers
// questions with their default.

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QObject;

namespace pelnora {

class Prompter {
  public:
    enum class Icon { Plain, Information, Warning, Error, Question };
    enum class Answer { Yes, No, Cancel, Ok, Closed };
    enum class Buttons { Ok, YesNo, YesNoCancel, OkCancel };
    enum class FileMode { Open, Save, Directory };

    virtual ~Prompter() = default;

    // Message box with one OK button.
    virtual void message(QObject *parent, const QString &text, const QString &title,
                         Icon icon = Icon::Error) = 0;
    // Confirmation box; the answer says which button closed it (Closed when
    // the box was closed without a button).
    virtual Answer question(QObject *parent, const QString &text, const QString &title,
                            Buttons buttons = Buttons::YesNo, Icon icon = Icon::Question) = 0;
    // Text input; returns false when cancelled.
    virtual bool input(QObject *parent, const QString &text, const QString &title,
                       const QString &initial, QString *result) = 0;
    // Colour choice; returns an invalid colour when cancelled.
    virtual QColor color(QObject *parent, const QString &title, const QColor &initial) = 0;
    // File choice; returns an empty text when cancelled.
    virtual QString file(QObject *parent, const QString &title, const QString &folder,
                         const QStringList &filters, FileMode mode) = 0;

    // The process-wide prompter; never null.
    static Prompter &instance();
    // Installs p (ownership taken); null restores the console prompter.
    static void setInstance(std::unique_ptr<Prompter> p);
};

// Prints messages to standard error, answers every question with its default
// (Yes, OK), cancels inputs and choices.
class ConsolePrompter : public Prompter {
  public:
    void message(QObject *parent, const QString &text, const QString &title, Icon icon) override;
    Answer question(QObject *parent, const QString &text, const QString &title, Buttons buttons,
                    Icon icon) override;
    bool input(QObject *parent, const QString &text, const QString &title,
               const QString &initial, QString *result) override;
    QColor color(QObject *parent, const QString &title, const QColor &initial) override;
    QString file(QObject *parent, const QString &title, const QString &folder,
                 const QStringList &filters, FileMode mode) override;
};

// For tests: records every box and answers from queues that the test fills.
class ScriptedPrompter : public Prompter {
  public:
    struct Shown {
        QString kind; // "message", "question", "input", "color", "file"
        QString text;
        QString title;
        Icon icon = Icon::Plain;
        QObject *parent = nullptr;
    };
    QList<Shown> shown;
    QList<Answer> answers;     // for question(); default Yes when empty
    QList<QString> inputs;     // for input(); cancelled when empty
    QList<QColor> colors;      // for color(); cancelled when empty
    QList<QString> files;      // for file(); cancelled when empty

    void message(QObject *parent, const QString &text, const QString &title, Icon icon) override;
    Answer question(QObject *parent, const QString &text, const QString &title, Buttons buttons,
                    Icon icon) override;
    bool input(QObject *parent, const QString &text, const QString &title,
               const QString &initial, QString *result) override;
    QColor color(QObject *parent, const QString &title, const QColor &initial) override;
    QString file(QObject *parent, const QString &title, const QString &folder,
                 const QStringList &filters, FileMode mode) override;
};

// Installs a ScriptedPrompter for the lifetime of the object (tests).
class ScopedScriptedPrompter {
  public:
    ScopedScriptedPrompter();
    ~ScopedScriptedPrompter();
    ScriptedPrompter &operator*() { return *p_; }
    ScriptedPrompter *operator->() { return p_; }

  private:
    ScriptedPrompter *p_;
};

} // namespace pelnora
