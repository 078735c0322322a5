#include "model/IEPMWRecalculator.h"

#include "base/GuiThread.h"
#include "base/ProgressMonitor.h"
#include "model/IEPMWCalculator.h"
#include "model/Masters.h"
#include "model/ProteinGroupElement.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <functional>

using namespace pelnora;

namespace {
class RecalculatorTest : public ::testing::Test {
  protected:
    void SetUp() override { IEPMWCalculator::resetTable(); }
    void TearDown() override { IEPMWCalculator::resetTable(); }
};

class FakeMaster : public simpleMaster {
  public:
    ProteinGroupElement all{QStringLiteral("all proteins")};
    int repaints = 0;
    bool repaintOnGui = false;
    CombiList *getVisibleProteins() override { return &all; }
    ProteinGroup *getGroups() override { return nullptr; }
    ProteinGroupElement *getAllProteins() override { return &all; }
    void gelRepaint() override
    {
        ++repaints;
        repaintOnGui = QThread::currentThread() == QCoreApplication::instance()->thread();
    }
    void fireImport(ProteinImport *, const QString &) override {}
    void fireImport(ProteinImport *) override {}
};
} // namespace

TEST_F(RecalculatorTest, WorkerRecalculatesEveryProteinAndRepaintsOnTheGuiThread)
{
    FakeMaster master;
    auto a = std::make_shared<Protein>("a", "MKKLLPTAAAGLLLLAAQPAMAAD");
    auto b = std::make_shared<Protein>("b", "DDDD");
    a->setCleavagePosition(20, 0.9f);
    master.all.addAll({a, b});
    const float oldB = b->getIEP();

    auto table = IEPMWCalculator::getpKsMW();
    table[2][2] = IEPMWCalculator::TYPE_NONE; // aspartate: no charge
    IEPMWCalculator::setpKsMW(table);

    RecordingProgressMonitor monitor;
    IEPMWRecalculator worker(&master, &monitor);
    worker.start();
    while (!worker.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.wait();
    QCoreApplication::processEvents();

    EXPECT_GT(b->getIEP(), oldB);
    EXPECT_EQ(b->getIEP(), IEPMWCalculator::calcPi("dddd"));
    EXPECT_EQ(a->getCleavedIEP(), IEPMWCalculator::calcPi(a->getAAsequence().mid(20)));
    EXPECT_EQ(monitor.maximum, 1);
    EXPECT_EQ(monitor.progress, 1);
    EXPECT_EQ(master.repaints, 1);
    EXPECT_TRUE(master.repaintOnGui);
}

namespace {

// Holds its worker at the first progress report until released.
class GateMonitor : public RecordingProgressMonitor {
  public:
    void setProgress(int v) override
    {
        RecordingProgressMonitor::setProgress(v);
        arrived = true;
        while (!open)
            QThread::msleep(1);
    }
    std::atomic<bool> arrived{false}, open{false};
};

void serveUntil(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

TEST_F(RecalculatorTest, ARecalculationOfAnOlderTableNeverOverwritesANewerOne)
{
    FakeMaster master;
    auto lys = std::make_shared<Protein>("lys", "KKKKGG");
    master.all.add(lys);
    auto table = IEPMWCalculator::getpKsMW();
    table[8][1] = 9.0f; // lysine pK of the first table
    IEPMWCalculator::setpKsMW(table);
    GateMonitor gate;
    IEPMWRecalculator older(&master, &gate);
    older.start();
    serveUntil([&] { return gate.arrived.load(); }); // computing with the first table

    table[8][1] = 11.0f; // the newest table
    IEPMWCalculator::setpKsMW(table);
    const float newest = IEPMWCalculator::calcPi("KKKKGG");
    IEPMWRecalculator newer(&master);
    newer.start();
    serveUntil([&] { return newer.isFinished(); });
    EXPECT_EQ(lys->getIEP(), newest);

    gate.open = true; // the older worker ends last
    serveUntil([&] { return older.isFinished(); });
    older.wait();
    newer.wait();
    EXPECT_EQ(lys->getIEP(), newest);
    EXPECT_EQ(master.repaints, 1);
}
