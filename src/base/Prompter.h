#pragma once
// Modal boxes go through a Prompter so that dialogs, commands and workers can
// be tested with scripted answers. The desktop program installs a prompter
// that shows real message boxes (on the GUI thread); the command-line programs
// keep the default one, which prints messages to standard error and answers
// questions with their default.

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QObject;

namespace pelnora {

class Prompter {
  public:
    enum class Icon { Plain, Information, Warning, Error, Question };
    enum class Answer { Yes, No, Cancel, Ok, Closed };
    enum class Buttons { Ok, YesNo, YesNoCancel, OkCancel };
    enum class FileMode { Open, Save, Directory };

    // A colour of the colour box as plain numbers, 16 bits a channel (the
    // precision of QColor), so that the boxes need no Qt Gui here. of and to
    // convert from and to QColor where Qt Gui is at hand.
    struct Rgba {
        quint16 red = 0;
        quint16 green = 0;
        quint16 blue = 0;
        quint16 alpha = 0xffff;

        bool operator==(const Rgba &) const = default;
        template <class Color> static Rgba of(const Color &c)
        {
            const auto v = c.rgba64();
            return {v.red(), v.green(), v.blue(), v.alpha()};
        }
        template <class Color> Color to() const
        {
            return Color::fromRgba64(red, green, blue, alpha);
        }
    };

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
    // Colour choice; none when cancelled. No initial colour: an invalid one.
    virtual std::optional<Rgba> chooseColor(QObject *parent, const QString &title,
                                            const std::optional<Rgba> &initial) = 0;
    // The same with QColor: returns an invalid colour when cancelled.
    template <class Color> Color color(QObject *parent, const QString &title, const Color &initial)
    {
        const std::optional<Rgba> chosen =
            chooseColor(parent, title,
                        initial.isValid() ? std::optional<Rgba>(Rgba::of(initial)) : std::nullopt);
        return chosen ? chosen->template to<Color>() : Color();
    }
    // File choice; returns an empty text when cancelled.
    virtual QString file(QObject *parent, const QString &title, const QString &folder,
                         const QStringList &filters, FileMode mode) = 0;

    // The process-wide prompter. Each box goes to the prompter installed
    // when the box is asked for; that one lives until the box is answered,
    // even if another thread installs a new prompter meanwhile.
    static Prompter &instance();
    // Installs p (ownership taken); null restores the console prompter. The
    // old prompter is deleted once its open boxes are answered.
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
    std::optional<Rgba> chooseColor(QObject *parent, const QString &title,
                                    const std::optional<Rgba> &initial) override;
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
    QList<Rgba> colors;        // for chooseColor(); cancelled when empty
    QList<QString> files;      // for file(); cancelled when empty

    void message(QObject *parent, const QString &text, const QString &title, Icon icon) override;
    Answer question(QObject *parent, const QString &text, const QString &title, Buttons buttons,
                    Icon icon) override;
    bool input(QObject *parent, const QString &text, const QString &title,
               const QString &initial, QString *result) override;
    std::optional<Rgba> chooseColor(QObject *parent, const QString &title,
                                    const std::optional<Rgba> &initial) override;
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
