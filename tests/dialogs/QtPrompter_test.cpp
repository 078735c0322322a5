#include "base/GuiThread.h"
#include "dialogs/QtPrompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

using namespace pelnora;

namespace {
// Clicks the button with the given text of the next modal message box.
void clickWhenShown(const QString &button, QThread **shownOn)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, button, shownOn] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        *shownOn = box->thread();
        for (QAbstractButton *b : box->buttons())
            if (b->text().remove('&') == button)
                b->click();
        timer->stop();
        timer->deleteLater();
    });
    timer->start(10);
}
} // namespace

TEST(QtPrompter, BoxesFromWorkersAreShownOnTheGuiThread)
{
    QtPrompter prompter;
    QThread *shownOn = nullptr;
    clickWhenShown("No", &shownOn);
    Prompter::Answer answer = Prompter::Answer::Yes;
    FunctionThread worker([&] {
        answer = prompter.question(nullptr, "Overwrite existing file ?", "Warning",
                                   Prompter::Buttons::YesNo, Prompter::Icon::Warning);
    });
    worker.start();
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
    EXPECT_NE(shownOn, nullptr);
}
