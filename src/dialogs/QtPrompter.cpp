#include "dialogs/QtPrompter.h"

#include "base/GuiThread.h"
#include "gel/PlainText.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>

namespace pelnora {

namespace {

// A box is owned by the parent's top-level window, not by the widget inside it. A null parent or
// one that is no widget gives a box without an owner.
QWidget *asWidget(QObject *parent)
{
    QWidget *w = qobject_cast<QWidget *>(parent);
    return w ? w->window() : nullptr;
}

QMessageBox::Icon boxIcon(Prompter::Icon icon)
{
    switch (icon) {
    case Prompter::Icon::Information:
        return QMessageBox::Information;
    case Prompter::Icon::Warning:
        return QMessageBox::Warning;
    case Prompter::Icon::Error:
        return QMessageBox::Critical;
    case Prompter::Icon::Question:
        return QMessageBox::Question;
    case Prompter::Icon::Plain:
        break;
    }
    return QMessageBox::NoIcon;
}

// A question box that tells a close without a button (the window's close
// button or Escape) from a click on No. A plain message box takes its No
// button as the escape button, so closing it would read as No.
class QuestionBox : public QMessageBox
{
  public:
    using QMessageBox::QMessageBox;
    bool closedWithoutButton() const { return closed; }

  protected:
    void closeEvent(QCloseEvent *e) override
    {
        // Calls QDialog's handler and skips QMessageBox's, which would record the escape button as
        // clicked, or ignore the close when there is no such button.
        closed = true;
        QDialog::closeEvent(e);
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        // Caught before the base class can turn the key into a click on the escape button. So
        // Escape in a Yes/No/Cancel box is answered with Closed, not Cancel.
        if (e->matches(QKeySequence::Cancel)) {
            closed = true;
            reject();
            return;
        }
        QMessageBox::keyPressEvent(e);
    }

  private:
    bool closed = false;
};

} // namespace

const QString &QtPrompter::allFilesFilter()
{
    static const QString f = QStringLiteral("All files (*)");
    return f;
}

void QtPrompter::message(QObject *parent, const QString &text, const QString &title, Icon icon)
{
    QPointer<QObject> guard(parent);
    onGuiThread([&] {
        QMessageBox box(boxIcon(icon), title, text, QMessageBox::Ok, asWidget(guard.data()));
        box.setTextFormat(messageTextFormat(text));
        box.exec();
    });
}

Prompter::Answer QtPrompter::question(QObject *parent, const QString &text, const QString &title,
                                      Buttons buttons, Icon icon)
{
    QPointer<QObject> guard(parent);
    return callOnGuiThread([&] {
        QMessageBox::StandardButtons b = QMessageBox::Yes | QMessageBox::No;
        if (buttons == Buttons::Ok)
            b = QMessageBox::Ok;
        else if (buttons == Buttons::YesNoCancel)
            b = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        else if (buttons == Buttons::OkCancel)
            b = QMessageBox::Ok | QMessageBox::Cancel;
        QuestionBox box(boxIcon(icon), title, text, b, asWidget(guard.data()));
        box.setTextFormat(messageTextFormat(text));
        const int r = box.exec();
        if (box.closedWithoutButton() || box.clickedButton() == nullptr)
            return Answer::Closed;
        switch (r) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Ok:
            return Answer::Ok;
        case QMessageBox::Cancel:
            return Answer::Cancel;
        default:
            return Answer::Closed;
        }
    });
}

// Writes to result only when the box is confirmed, so a cancelled box leaves the caller's text
// alone. An empty text that was confirmed still returns true.
bool QtPrompter::input(QObject *parent, const QString &text, const QString &title,
                       const QString &initial, QString *result)
{
    QPointer<QObject> guard(parent);
    return callOnGuiThread([&] {
        bool ok = false;
        const QString s = QInputDialog::getText(asWidget(guard.data()), title, text,
                                                QLineEdit::Normal, initial, &ok);
        if (ok)
            *result = s;
        return ok;
    });
}

std::optional<Prompter::Rgba> QtPrompter::chooseColor(QObject *parent, const QString &title,
                                                      const std::optional<Rgba> &initial)
{
    QPointer<QObject> guard(parent);
    const QColor start = initial ? initial->to<QColor>() : QColor();
    const QColor chosen = callOnGuiThread(
        [&] { return QColorDialog::getColor(start, asWidget(guard.data()), title); });
    if (!chosen.isValid())
        return std::nullopt;
    return Rgba::of(chosen);
}

QString QtPrompter::file(QObject *parent, const QString &title, const QString &folder,
                         const QStringList &filters, FileMode mode)
{
    QPointer<QObject> guard(parent);
    return callOnGuiThread([&] {
        // Files of other names stay reachable after the program's own filters.
        QStringList all = filters;
        // An empty filter list stays empty, as the file box then shows all files anyway. One
        // filter "A (*.a)" becomes "A (*.a);;All files (*)"; a list that already holds the general
        // filter doesn't get it twice.
        if (!all.isEmpty() && !all.contains(allFilesFilter()))
            all.append(allFilesFilter());
        const QString filter = all.join(QStringLiteral(";;"));
        QWidget *w = asWidget(guard.data());
        switch (mode) {
        case FileMode::Open:
            return QFileDialog::getOpenFileName(w, title, folder, filter);
        case FileMode::Save:
            // The program asks "Overwrite existing file ?" itself.
            return QFileDialog::getSaveFileName(w, title, folder, filter, nullptr,
                                                QFileDialog::DontConfirmOverwrite);
        case FileMode::Directory:
            return QFileDialog::getExistingDirectory(w, title, folder);
        }
        return QString();
    });
}

} // namespace pelnora
