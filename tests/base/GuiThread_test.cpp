#include "base/GuiThread.h"
#include "base/Prompter.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <atomic>

using namespace pelnora;

TEST(GuiThread, WorkerStepsRunOnTheGuiThreadInOrder)
{
    QThread *gui = QCoreApplication::instance()->thread();
    std::vector<int> order;
    std::atomic<bool> allOnGui{true};
    FunctionThread worker([&] {
        EXPECT_FALSE(isGuiThread());
        for (int i = 0; i < 5; ++i)
            onGuiThread([&, i] {
                allOnGui = allOnGui && QThread::currentThread() == gui;
                order.push_back(i);
            });
        const int r = callOnGuiThread([] { return 42; });
        EXPECT_EQ(r, 42);
    });
    worker.start();
    while (!worker.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.wait();
    EXPECT_TRUE(allOnGui);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(GuiThread, OnTheGuiThreadStepsRunAtOnce)
{
    bool ran = false;
    onGuiThread([&] { ran = true; }, Wait::Queued);
    EXPECT_TRUE(ran);
}

TEST(Prompter, ScriptedAnswersAndRecords)
{
    ScopedScriptedPrompter p;
    p->answers = {Prompter::Answer::No};
    p->inputs = {QStringLiteral("typed")};
    EXPECT_EQ(Prompter::instance().question(nullptr, "Overwrite existing file ?", "Warning"),
              Prompter::Answer::No);
    EXPECT_EQ(Prompter::instance().question(nullptr, "again", "Warning"), Prompter::Answer::Yes);
    QString typed;
    EXPECT_TRUE(Prompter::instance().input(nullptr, "Name", "Input", "", &typed));
    EXPECT_EQ(typed, "typed");
    EXPECT_FALSE(Prompter::instance().input(nullptr, "Name", "Input", "", &typed));
    Prompter::instance().message(nullptr, "Error reading FASTA-file", "IO-Error",
                                 Prompter::Icon::Error);
    ASSERT_EQ(p->shown.size(), 5);
    EXPECT_EQ(p->shown.last().text, "Error reading FASTA-file");
    EXPECT_EQ(p->shown.last().title, "IO-Error");
}
