#include "base/GuiThread.h"
#include "common/ShownText.h"
#include "dialogs/QtPrompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace pelnora;

namespace {
// Runs act on the next modal message box once it is shown.
void whenShown(std::function<void(QMessageBox *)> act)
{
    // On the heap, because the box opens only after this function has returned. Ticks that find no
    // visible message box just return and leave the timer running, so the call under test may take
    // its time to open one.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopped before act runs, so events handled during act cannot trigger it twice.
        // deleteLater instead of delete, since the running lambda and its copy of act belong to
        // the timer's connection.
        timer->stop();
        timer->deleteLater();
        act(box);
    });
    timer->start(10);
}

// Clicks the button with the given text of the next modal message box.
void clickWhenShown(const QString &button, QThread **shownOn)
{
    whenShown([button, shownOn](QMessageBox *box) {
        *shownOn = box->thread();
        // Button texts can carry a mnemonic mark, so "&No" has to match "No".
        for (QAbstractButton *b : box->buttons())
            if (b->text().remove('&') == button)
                b->click();
    });
}
} // namespace

TEST(QtPrompter, BoxesFromWorkersAreShownOnTheGuiThread)
{
    QtPrompter prompter;
    QThread *shownOn = nullptr;
    clickWhenShown("No", &shownOn);
    // Starts as the answer that is not expected, so a question that never stores its result fails
    // the test.
    Prompter::Answer answer = Prompter::Answer::Yes;
    FunctionThread worker([&] {
        answer = prompter.question(nullptr, "Overwrite existing file ?", "Warning",
                                   Prompter::Buttons::YesNo, Prompter::Icon::Warning);
    });
    worker.start();
    // The worker's box needs this thread's event loop. A plain wait() here would leave both
    // threads waiting for each other.
    while (!worker.isFinished())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.wait();
    EXPECT_EQ(answer, Prompter::Answer::No);
    EXPECT_EQ(shownOn, QApplication::instance()->thread());
}

TEST(QtPrompter, MessageWaitsForOk)
{
    QtPrompter prompter;
    QThread *shownOn = nullptr;
    clickWhenShown("OK", &shownOn);
    prompter.message(nullptr, "Error reading FASTA-file", "IO-Error", Prompter::Icon::Error);
    // Set only by the click, so a non-null value after message() returns shows that the box was
    // really up and answered.
    EXPECT_NE(shownOn, nullptr);
}

TEST(QtPrompter, ClosingAQuestionWithoutAButtonAnswersClosed)
{
    // QMessageBox treats a lone Cancel or No button as its escape button, so Escape could pass for
    // a click on it. The table demands Closed there, and No or Cancel only for a real click.
    const struct {
        const char *what;
        Prompter::Buttons buttons;
        std::function<void(QMessageBox *)> act;
        Prompter::Answer expected;
    } cases[] = {
        {"window close button", Prompter::Buttons::YesNo, [](QMessageBox *b) { b->close(); },
         Prompter::Answer::Closed},
        {"Escape", Prompter::Buttons::YesNo,
         [](QMessageBox *b) { QTest::keyClick(b, Qt::Key_Escape); }, Prompter::Answer::Closed},
        {"Escape with Cancel", Prompter::Buttons::OkCancel,
         [](QMessageBox *b) { QTest::keyClick(b, Qt::Key_Escape); }, Prompter::Answer::Closed},
        {"No button", Prompter::Buttons::YesNo,
         [](QMessageBox *b) { b->button(QMessageBox::No)->click(); }, Prompter::Answer::No},
        {"Yes button", Prompter::Buttons::YesNo,
         [](QMessageBox *b) { b->button(QMessageBox::Yes)->click(); }, Prompter::Answer::Yes},
        {"Cancel button", Prompter::Buttons::OkCancel,
         [](QMessageBox *b) { b->button(QMessageBox::Cancel)->click(); }, Prompter::Answer::Cancel},
    };
    QtPrompter prompter;
    for (const auto &c : cases) {
        whenShown(c.act);
        EXPECT_EQ(prompter.question(nullptr, "Loose all data ?", "New Project", c.buttons,
                                    Prompter::Icon::Question),
                  c.expected)
            << c.what;
    }
}

TEST(QtPrompter, FileBoxesOfferAllFilesAfterTheOwnFilters)
{
    const QStringList own = {"all Pelnora files (*.pnr *.embl *.gbk *.fasta)",
                             "*.pnr PNR-Data (*.pnr)"};
    // The entry for all files goes last, and a list that already holds it, as in the third case,
    // gets no second one.
    const struct {
        Prompter::FileMode mode;
        QStringList filters;
        QStringList shown;
    } cases[] = {
        {Prompter::FileMode::Open, own, own + QStringList{"All files (*)"}},
        {Prompter::FileMode::Save,
         {"*.pnr PNR-Data (*.pnr)"},
         {"*.pnr PNR-Data (*.pnr)", "All files (*)"}},
        {Prompter::FileMode::Open,
         {"Everything (*)", "All files (*)"},
         {"Everything (*)", "All files (*)"}},
    };
    QtPrompter prompter;
    for (const auto &c : cases) {
        QStringList shown;
        QString selected;
        auto *timer = new QTimer;
        // A separate timer, as whenShown recognises message boxes only. Capturing the locals by
        // reference works because file() returns only after reject() has closed the box, within
        // the same pass of the loop.
        QObject::connect(timer, &QTimer::timeout, [&, timer] {
            auto *box = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            timer->stop();
            timer->deleteLater();
            shown = box->nameFilters();
            selected = box->selectedNameFilter();
            box->reject();
        });
        timer->start(10);
        EXPECT_TRUE(prompter.file(nullptr, "Open", QDir::tempPath(), c.filters, c.mode).isEmpty());
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(selected, c.filters.first()) << "the program's first filter stays selected";
    }
}

TEST(QtPrompter, BoxesShowNamesFromFilesAsWrittenAndTheirOwnMarkupAsRichText)
{
    QtPrompter prompter;
    QString shown;
    QStringList texts;
    for (const QString &name : hostileNames())
        texts << QStringLiteral("Error reading information from file ") + name << name;
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        whenShown([&](QMessageBox *box) {
            shown = shownText(box->text(), box->textFormat());
            box->buttons().first()->click();
        });
        prompter.message(nullptr, text, "I/O-ERROR", Prompter::Icon::Error);
        EXPECT_EQ(shown, text);
        whenShown([&](QMessageBox *box) {
            shown = shownText(box->text(), box->textFormat());
            box->button(QMessageBox::No)->click();
        });
        prompter.question(nullptr, text, "Question", Prompter::Buttons::YesNo,
                          Prompter::Icon::Question);
        EXPECT_EQ(shown, text);
    }
    // The program's own formatted texts keep their formatting.
    whenShown([&](QMessageBox *box) {
        shown = shownText(box->text(), box->textFormat());
        box->buttons().first()->click();
    });
    prompter.message(nullptr,
                     "<html><b>Attention:</b> This feature is in beta stage !</html>",
                     "Message", Prompter::Icon::Information);
    EXPECT_EQ(shown, "Attention: This feature is in beta stage !");
}
