// The "Regression" tab: its widgets, the calculation on a worker thread, the
// four charts with their labels, the view switches and the status texts.
#include "calibration/RegressionBean.h"
#include "calibration/RegressionChartData.h"
#include "calibration/RegressionMethods.h"
#include "common/PlotRanges.h"
#include "common/StubMaster.h"
#include "expgel/RegressionPanel.h"
#include "model/Protein.h"
#include "model/Spot.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScatterSeries>
#include <QTest>
#include <QValueAxis>
#include <cmath>
#include <memory>

using namespace pelnora;

namespace
{

using Vec = std::vector<double>;

// Proteins of a common 2-D marker set with their published pI and MW, placed
// where they fall on a 700 x 800 pixel gel scan (pI along x, MW along y).
const Vec kPi = {4.5, 5.05, 5.5, 5.95, 7.0, 8.4};
// The lists are parallel: index 0 stands for ITRA with pI 4.5 at x 115 and MW 21500 at y 655. A
// new marker needs an entry at the same index in all of them.
const Vec kPiX = {115, 170, 221, 264, 380, 519};
// The pI values rise with the index but the MW values do not, so the MW regression gets its input
// unsorted. On the gel a heavier protein has the smaller y: 66200 lies at 318 and 17500 at 716.
const Vec kMw = {21500, 43000, 66200, 31000, 17500, 36000};
const Vec kMwY = {655, 441, 318, 540, 716, 495};
const QStringList kNames = {"ITRA", "ACTA", "ALBU", "CAH2", "MYG", "G3P"};

// Nothing checks the index here, so i must stay below 6, the length of the marker lists.
Spot landmark(std::size_t i)
{
    // The full name, such as "ITRA_HUMAN", differs from the short name "ITRA". The label checks
    // compare with the short names, so a chart that drew full names would fail them.
    auto p = std::make_shared<Protein>(kNames[static_cast<qsizetype>(i)] + "_HUMAN",
                                       static_cast<float>(kPi[i]), static_cast<float>(kMw[i]));
    p->setShortName(kNames[static_cast<qsizetype>(i)]);
    return Spot(static_cast<int>(kPiX[i]), static_cast<int>(kMwY[i]), p);
}

// The ranges a window over an image of 700 x 800 pixels sets.
std::unique_ptr<RegressionBean> makeBean(std::size_t n)
{
    auto bean = std::make_unique<RegressionBean>();
    // Landmarks go in by ascending index, which is why the tests can expect the labels
    // kNames.mid(0, n) in that order. With n = 0 the bean has its plot ranges but no landmarks.
    for (std::size_t i = 0; i < n; ++i)
        bean->addLandmark(landmark(i));
    setTestPlotRanges(*bean);
    return bean;
}

// Records what the tab does to the window's status bar.
struct FakeStatusbar {
    // Holds the hook names in the order they were called, so a test can check the whole sequence
    // and not just that a call happened.
    QStringList calls;
    QString correlations;
    // A QPointer turns null by itself when the widget is deleted, so a test never reads a dangling
    // centre widget through it.
    QPointer<QWidget> center;
    QWidget host;

    // The hooks capture this, so the struct must stay at its address and outlive the panel that
    // holds them.
    RegressionStatusbar hooks()
    {
        RegressionStatusbar s;
        s.clear = [this] {
            calls << "clear";
            // Without a parent the widget is no longer deleted along with host. The check for null
            // covers a first clear, when no widget has been added yet.
            if (center)
                center->setParent(nullptr);
            center = nullptr;
        };
        s.setCorrelations = [this](const QString &t) {
            calls << "setCorrelations";
            correlations = t;
        };
        s.correlationMode = [this] { calls << "correlationMode"; };
        s.addCenter = [this](QWidget *w) {
            calls << "addCenter";
            w->setParent(&host);
            center = w;
        };
        s.repaint = [this] { calls << "repaint"; };
        return s;
    }
};

// A gel view stand-in that counts its repaints.
class CountingView : public QWidget
{
  public:
    int paints = 0;

  protected:
    // Overriding the event without drawing is enough, as the tests look only at how the count
    // changes.
    void paintEvent(QPaintEvent *) override { ++paints; }
};

// The panel gets raw pointers to master and bean, and hooks into status. It is declared after
// them, so they exist before it is built.
struct Tab {
    StubMaster master;
    std::unique_ptr<RegressionBean> bean;
    FakeStatusbar status;
    std::unique_ptr<RegressionPanel> panel;

    explicit Tab(std::size_t landmarks) : bean(makeBean(landmarks))
    {
        panel = std::make_unique<RegressionPanel>(&master, bean.get(), status.hooks());
        // Showing the panel and waiting until it is exposed gives real visibility and layout,
        // which the isVisible and plot area checks rely on.
        panel->show();
        // An EXPECT is used because the ASSERT macros return from the function and cannot stand in
        // a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }
    // Destroys the panel first, while the master, the bean and the status bar hooks it refers to
    // are still alive.
    ~Tab() { panel.reset(); }

    bool waitIdle()
    {
        // qWaitFor runs the event loop while it polls, so events for the GUI thread are still
        // delivered. It gives up after 20 seconds and returns false.
        return QTest::qWaitFor([this] { return !panel->isCalculating(); }, 20000);
    }
    void regress()
    {
        QTest::mouseClick(panel->regressionButton, Qt::LeftButton);
        // A failed ASSERT in this helper leaves only regress(), not the test that called it.
        ASSERT_TRUE(waitIdle());
        // One more pass over the event queue handles events that were still pending when the panel
        // became idle.
        QCoreApplication::processEvents();
    }
};

// Gives the points a chart is expected to draw: one with a NaN or infinite coordinate is left out
// and the others keep their order. A band without any finite value thus becomes an empty list.
QList<QPointF> finitePoints(const ChartSeries &s)
{
    QList<QPointF> r;
    for (const QPointF &p : s.points)
        if (std::isfinite(p.x()) && std::isfinite(p.y()))
            r.append(p);
    return r;
}

QStringList labelTexts(const RegressionChartView *view)
{
    QStringList texts;
    for (const auto &l : view->pointLabels())
        texts << l.text;
    return texts;
}

// A missing axis gives an empty string, so the title comparison fails with a message instead of
// reading from an empty list.
QString axisTitle(const RegressionChartView *view, Qt::Orientation o)
{
    const auto axes = view->chart()->axes(o);
    return axes.isEmpty() ? QString() : axes.first()->titleText();
}

// The chart shows exactly the chart data of the bean's last calculation.
void expectChart(const RegressionChartView *view, const QString &title, const ChartSeries &points,
                 const QList<ChartSeries> &curves, const QString &hTitle, const QString &vTitle,
                 const std::string &what)
{
    // The fatal checks end this helper only; the calling test goes on with its next chart. The
    // text in what tells which model and chart a failure belongs to.
    ASSERT_NE(view, nullptr) << what;
    EXPECT_EQ(view->chart()->title(), title) << what;
    EXPECT_EQ(view->pointsSeries()->name(), points.name) << what;
    EXPECT_EQ(view->pointsSeries()->points(), finitePoints(points)) << what;
    const QList<QLineSeries *> lines = view->lineSeries();
    // The sizes must agree before the loop indexes curves with positions taken from lines.
    ASSERT_EQ(lines.size(), curves.size()) << what;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        EXPECT_EQ(lines[k]->name(), curves[k].name) << what << " " << k;
        EXPECT_EQ(lines[k]->points(), finitePoints(curves[k])) << what << " " << k;
    }
    EXPECT_EQ(axisTitle(view, Qt::Horizontal), hTitle) << what;
    EXPECT_EQ(axisTitle(view, Qt::Vertical), vTitle) << what;
    // every drawn point lies inside the axis ranges
    auto *h = qobject_cast<QValueAxis *>(view->chart()->axes(Qt::Horizontal).first());
    auto *v = qobject_cast<QValueAxis *>(view->chart()->axes(Qt::Vertical).first());
    // Only the landmark points are held against the axis ranges; the curves are compared by value
    // above but may leave the ranges.
    for (const QPointF &p : finitePoints(points)) {
        EXPECT_GE(p.x(), h->min()) << what;
        EXPECT_LE(p.x(), h->max()) << what;
        EXPECT_GE(p.y(), v->min()) << what;
        EXPECT_LE(p.y(), v->max()) << what;
    }
}

} // namespace

// With no landmarks and no click on "regress", this pins the state that the other tests start
// from: linear for pI, logarithmic for MW, 80% intervals and all three boxes ticked.
TEST(RegressionPanel, NewPanel)
{
    Tab t(0);
    RegressionPanel &p = *t.panel;
    QStringList items;
    for (int i = 0; i < p.piCombo->count(); ++i)
        items << p.piCombo->itemText(i);
    EXPECT_EQ(items, RegressionMethods::getMethodsNames());
    EXPECT_EQ(p.mwCombo->count(), 6);
    EXPECT_EQ(p.piCombo->currentText(), "linear");
    EXPECT_EQ(p.mwCombo->currentText(), "logarithmic");
    EXPECT_EQ(p.piPolCombo->count(), 4);
    EXPECT_EQ(p.piPolCombo->currentText(), "0");
    EXPECT_EQ(p.mwPolCombo->currentText(), "0");
    EXPECT_EQ(p.mwPolCombo->itemText(3), "3");
    EXPECT_TRUE(p.eightyButton->isChecked());
    EXPECT_EQ(p.percentGroup->buttons().size(), 3);
    EXPECT_EQ(p.eightyLabel->text(), "80%");
    EXPECT_EQ(p.nintyfiveButton->toolTip(),
              "set the propability for confidence and prediction intervalls to 95%");
    EXPECT_TRUE(p.confBox->isChecked());
    EXPECT_TRUE(p.predBox->isChecked());
    EXPECT_TRUE(p.namesBox->isChecked());
    EXPECT_EQ(p.confLabel->text(), "show confidenceinterval");
    EXPECT_EQ(p.predLabel->text(), "show predictioninterval");
    EXPECT_EQ(p.namesLabel->text(), "show proteinnames");
    EXPECT_EQ(p.piRegLabel->text(), "regression method:");
    EXPECT_EQ(p.mwPolDegree->text(), "polynomial degree:");
    EXPECT_EQ(p.intervalLabel->text(), "interval size:");
    EXPECT_EQ(p.regressionButton->text(), "regress");
    EXPECT_EQ(p.changeDiagramButton->text(), "show Mw");
    // Text and action command name the view that the next click leads to, not the one on display:
    // pI is current, so the button says "mw".
    EXPECT_EQ(RegressionPanel::actionCommand(p.changeDiagramButton), "mw");
    EXPECT_EQ(p.changeModeButton->text(), "show correlation");
    EXPECT_EQ(RegressionPanel::actionCommand(p.changeModeButton), "correlation");
    EXPECT_EQ(p.getShownComponent(), p.start_label);
    EXPECT_EQ(p.start_label->text(), "no regression finished");
    EXPECT_TRUE(p.start_label->isVisible());
    EXPECT_EQ(p.getIntervalSize(), 0.8);
    // The chart views do not exist before the first successful calculation, so callers must expect
    // a null pointer.
    EXPECT_EQ(p.getPiChart(), nullptr);
}

// Five landmarks under each model: the four charts show the bean's results.
TEST(RegressionPanel, RegressesEveryModelWithFiveLandmarks)
{
    // Each model gets a fresh tab, so neither charts nor status calls carry over from the model
    // before.
    for (const QString &model : RegressionMethods::getMethodsNames()) {
        Tab t(5);
        RegressionPanel &p = *t.panel;
        p.piCombo->setCurrentText(model);
        p.mwCombo->setCurrentText(model);
        // The degree matters for the polynomial model only. For the others the combo stays at "0",
        // and the bean is expected to report 0 further down.
        if (model == "polynomial") {
            p.piPolCombo->setCurrentText("2");
            p.mwPolCombo->setCurrentText("2");
        }
        // The capture starts before the click so that the line naming the source of the request
        // cannot be missed.
        testing::internal::CaptureStdout();
        QTest::mouseClick(p.regressionButton, Qt::LeftButton);
        // the request disables the buttons and shows the progress at once
        EXPECT_FALSE(p.regressionButton->isEnabled());
        EXPECT_FALSE(p.changeDiagramButton->isEnabled());
        EXPECT_FALSE(p.changeModeButton->isEnabled());
        // The progress bar came in through the addCenter hook. The cast gives null if the panel
        // put some other widget there, or none.
        auto *bar = qobject_cast<QProgressBar *>(t.status.center.data());
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->format(), "preparing regression...");
        EXPECT_EQ(bar->maximum(), 0); // indeterminate
        ASSERT_TRUE(t.waitIdle());
        QCoreApplication::processEvents();
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string what = model.toStdString();
        // The line tells who asked for the calculation: "regpanel" for the tab's own button,
        // "gelpanel" for the gel view.
        EXPECT_NE(out.find("source was regpanel\n"), std::string::npos) << what;
        EXPECT_EQ(out.find("source was gelpanel"), std::string::npos) << what;

        EXPECT_TRUE(p.regressionButton->isEnabled());
        EXPECT_TRUE(p.changeDiagramButton->isEnabled());
        EXPECT_TRUE(p.changeModeButton->isEnabled());
        EXPECT_TRUE(t.bean->piRegression()) << what;
        EXPECT_TRUE(t.bean->mwRegression()) << what;
        EXPECT_EQ(t.bean->getPiMethod(), model);
        EXPECT_EQ(t.bean->getMwPolyDegree(), model == "polynomial" ? 2 : 0);

        // status bar: cleared for the progress, text set, then label and field again
        EXPECT_EQ(t.status.calls, (QStringList{"clear", "addCenter", "setCorrelations", "clear",
                                               "correlationMode", "repaint"}))
            << what;
        EXPECT_EQ(t.status.correlations,
                  correlationText(t.bean->getPiCorrelation(), t.bean->getMwCorrelation()));
        EXPECT_TRUE(bar == nullptr || t.status.center.isNull());

        // The expected data is built from the bean's own results, with both bands on as the boxes
        // are by default. The comparison therefore tests that the results reach the charts, not
        // that the regression mathematics is right.
        const RegressionChartData d = makeRegressionChartData(*t.bean, true, true);
        expectChart(p.getPiChart(), "pI regression", d.pi.points, d.pi.curves, "pI values",
                    "x coordinates", what + " pI");
        expectChart(p.getMwChart(), "MW regression", d.mw.points, d.mw.curves, "Mw values",
                    "y coordinates", what + " MW");
        expectChart(p.getPiCorrChart(), "pI correlation", d.pi.corrPoints, {d.pi.corrLine},
                    "x coordinates", "x coordinates after regression", what + " pI corr");
        expectChart(p.getMwCorrChart(), "MW correlation", d.mw.corrPoints, {d.mw.corrLine},
                    "y coordinates", "y coordinates after regression", what + " MW corr");
        EXPECT_EQ(p.getPiChart()->pointsSeries()->count(), 5);
        // The curve is sampled at 200 positions whatever the number of landmarks.
        EXPECT_EQ(p.getPiChart()->lineSeries().first()->count(), 200);

        // the pI regression chart replaces the start label
        EXPECT_EQ(p.getShownComponent(), p.getPiChart());
        EXPECT_TRUE(p.getPiChart()->isVisible());
        EXPECT_FALSE(p.start_label->isVisible());
        // Only one of the four charts is on display at a time; the others exist but stay hidden.
        EXPECT_FALSE(p.getMwChart()->isVisible());

        // every landmark point is labelled with its protein's short name
        EXPECT_EQ(p.getSpotNames(), kNames.mid(0, 5));
        EXPECT_EQ(labelTexts(p.getPiChart()), kNames.mid(0, 5)) << what;
        // Label positions are in chart coordinates, so they can be compared with the plot area.
        // The margin of one pixel on each side allows for rounding at the edge.
        const QRectF plot = p.getPiChart()->chart()->plotArea();
        for (const auto &l : p.getPiChart()->pointLabels())
            EXPECT_TRUE(plot.adjusted(-1, -1, 1, 1).contains(l.position)) << what;
    }
}

// Colours depend on a curve's place in the list and not on its meaning: the first is blue, the
// next pair green, the pair after that orange. Prediction bands are orange behind confidence
// bands, but green when shown alone.
TEST(RegressionPanel, CurveColoursFollowTheirPosition)
{
    struct Case {
        bool conf, pred;
        QList<QColor> colours;
        // In each pair of bands the first series has an empty name and the second carries the name
        // of the interval.
        QStringList names;
    };
    const QColor blue(0, 0, 255), green(0, 255, 0), orange(255, 200, 0);
    const Case cases[] = {
        {true,
         true,
         {blue, green, green, orange, orange},
         {"regression curve", "", "confidence", "", "prediction"}},
        {false, true, {blue, green, green}, {"regression curve", "", "prediction"}},
        {true, false, {blue, green, green}, {"regression curve", "", "confidence"}},
        {false, false, {blue}, {"regression curve"}},
    };
    for (const Case &c : cases) {
        Tab t(5);
        // The boxes are set before the calculation, since the curves are built from their state
        // when it runs.
        t.panel->confBox->setChecked(c.conf);
        t.panel->predBox->setChecked(c.pred);
        t.regress();
        for (const RegressionChartView *view : {t.panel->getPiChart(), t.panel->getMwChart()}) {
            QList<QColor> colours;
            QStringList names;
            for (const QLineSeries *s : view->lineSeries()) {
                colours << s->pen().color();
                names << s->name();
            }
            EXPECT_EQ(colours, c.colours) << c.conf << c.pred;
            EXPECT_EQ(names, c.names) << c.conf << c.pred;
        }
        // With the confidence box off the prediction bands move up to positions 1 and 2. Comparing
        // one sample with the bean shows that the values moved along with the name.
        if (!c.conf && c.pred) {
            // series 1 and 2 carry the prediction bands
            const Vec up = t.bean->getPiUpperPredInterval();
            const auto s1 = t.panel->getPiChart()->lineSeries()[1]->points();
            ASSERT_EQ(s1.size(), 200);
            EXPECT_DOUBLE_EQ(s1[42].y(), up[42]);
        }
        // A correlation chart has just its diagonal, whichever interval boxes are ticked.
        const QList<QLineSeries *> diagonal = t.panel->getPiCorrChart()->lineSeries();
        ASSERT_EQ(diagonal.size(), 1);
        EXPECT_EQ(diagonal[0]->pen().color(), blue);
        EXPECT_EQ(diagonal[0]->name(), "correlation = 1");
    }
}

TEST(RegressionPanel, IntervalSizeReachesTheBeanAtTheNextCalculation)
{
    Tab t(5);
    RegressionPanel &p = *t.panel;
    // Computes the upper confidence band anew from what the bean holds at the time of the call;
    // element 0 of the result is the upper bound. It uses the linear formula, so it fits only
    // while the pI method is left at its default.
    auto expectedUpper = [&](double size) {
        const Vec x = t.bean->getPiValues(), y = t.bean->getPiDistances();
        const Vec lx = t.bean->getPiRegressionLineX(), ly = t.bean->getPiRegressionLineY();
        return RegressionMethods::getLinearConfidenceIntervall(x, y, t.bean->getPiRegDistances(),
                                                               lx, ly, size)[0];
    };
    t.regress();
    // Exact equality works because both sides come from the same function with the same input.
    EXPECT_EQ(t.bean->getPiUpperConfInterval(), expectedUpper(0.8));
    // Shows that another interval size really gives another band; without this the checks for an
    // unchanged band could pass for any size.
    EXPECT_NE(t.bean->getPiUpperConfInterval(), expectedUpper(0.9));

    const struct {
        QRadioButton *button;
        double size;
    } cases[] = {{p.nintyfiveButton, 0.95}, {p.nintyButton, 0.9}, {p.eightyButton, 0.8}};
    // The order begins with 95%, as 80% is already selected, so every click changes the size. The
    // loop ends at 0.8 again.
    for (const auto &c : cases) {
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(p.getIntervalSize(), c.size);
        // nothing is recomputed until the next calculation
        EXPECT_EQ(t.bean->getPiUpperConfInterval(), expectedUpper(0.8)) << c.size;
    }
    QTest::mouseClick(p.nintyfiveButton, Qt::LeftButton);
    t.regress();
    EXPECT_EQ(t.bean->getPiUpperConfInterval(), expectedUpper(0.95));
    // An unknown command leaves the chosen size as it was, here 0.95.
    p.intervalSize_actionPerformed("something else");
    EXPECT_EQ(p.getIntervalSize(), 0.95);
}

TEST(RegressionPanel, NamesSwitchLabelsAllCharts)
{
    Tab t(5);
    RegressionPanel &p = *t.panel;
    t.regress();
    for (RegressionChartView *v :
         {p.getPiChart(), p.getMwChart(), p.getPiCorrChart(), p.getMwCorrChart()})
        EXPECT_EQ(labelTexts(v), kNames.mid(0, 5)) << v->chart()->title().toStdString();

    // the switch takes effect at the next calculation
    p.namesBox->setChecked(false);
    // The labels are still there although the box is now off, since unticking it does not touch
    // the charts already drawn.
    EXPECT_EQ(labelTexts(p.getPiChart()), kNames.mid(0, 5));
    t.regress();
    for (RegressionChartView *v :
         {p.getPiChart(), p.getMwChart(), p.getPiCorrChart(), p.getMwCorrChart()})
        EXPECT_TRUE(v->pointLabels().isEmpty());
}

TEST(RegressionPanel, ViewSwitches)
{
    Tab t(5);
    RegressionPanel &p = *t.panel;
    // before a successful calculation nothing happens
    QTest::mouseClick(p.changeDiagramButton, Qt::LeftButton);
    // Both clicks must leave the button texts alone too; otherwise the texts would no longer fit
    // the chart shown after the first calculation.
    QTest::mouseClick(p.changeModeButton, Qt::LeftButton);
    EXPECT_EQ(p.changeDiagramButton->text(), "show Mw");
    EXPECT_EQ(p.changeModeButton->text(), "show correlation");
    EXPECT_EQ(p.getShownComponent(), p.start_label);

    t.regress();
    struct Step {
        QPushButton *button;
        const char *diagramText, *modeText;
        // A pointer to the getter is stored instead of the chart, so the view is looked up at the
        // moment its step runs.
        RegressionChartView *(RegressionPanel::*chart)() const;
    };
    // The buttons switch two independent choices, pI or MW and regression or correlation. From the
    // pI regression the steps go to MW regression, MW correlation, pI correlation and back to the
    // start, so all four charts are visited once.
    const Step steps[] = {
        {p.changeDiagramButton, "show pI", "show correlation", &RegressionPanel::getMwChart},
        {p.changeModeButton, "show pI", "show regression", &RegressionPanel::getMwCorrChart},
        {p.changeDiagramButton, "show Mw", "show regression", &RegressionPanel::getPiCorrChart},
        {p.changeModeButton, "show Mw", "show correlation", &RegressionPanel::getPiChart},
    };
    for (const Step &s : steps) {
        QTest::mouseClick(s.button, Qt::LeftButton);
        EXPECT_EQ(p.changeDiagramButton->text(), s.diagramText);
        EXPECT_EQ(p.changeModeButton->text(), s.modeText);
        RegressionChartView *expected = (p.*s.chart)();
        EXPECT_EQ(p.getShownComponent(), expected);
        EXPECT_TRUE(expected->isVisible());
    }
    // After the full round the command is back at its first value, matching the text "show Mw".
    EXPECT_EQ(RegressionPanel::actionCommand(p.changeDiagramButton), "mw");

    // a new calculation shows the chart the buttons ask for
    QTest::mouseClick(p.changeModeButton, Qt::LeftButton);
    // The mode was just switched to correlation while pI stayed selected, so the new run must open
    // the pI correlation chart and not fall back to the regression chart.
    t.regress();
    EXPECT_EQ(p.getShownComponent(), p.getPiCorrChart());
    EXPECT_FALSE(p.start_label->isVisible());
}

TEST(RegressionPanel, TooFewLandmarksKeepThePreviousCharts)
{
    // One landmark is too few for a fit, so this tab starts with a calculation that fails.
    Tab t(1);
    RegressionPanel &p = *t.panel;
    testing::internal::CaptureStdout();
    t.regress();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("not enough values\n"), std::string::npos);
    EXPECT_EQ(p.getShownComponent(), p.start_label);
    // A failed run must not write correlation values, but it still has to enable the buttons
    // again.
    EXPECT_FALSE(t.status.calls.contains("setCorrelations"));
    EXPECT_TRUE(p.regressionButton->isEnabled());
    EXPECT_TRUE(p.changeModeButton->isEnabled());
    EXPECT_FALSE(t.bean->piRegression());
    EXPECT_FALSE(t.bean->mwRegression());

    // a successful calculation, then one landmark again
    for (std::size_t i = 1; i < 5; ++i)
        t.bean->addLandmark(landmark(i));
    t.regress();
    // The pointer and the text are kept to show later that the failed run left the same chart
    // object and the same status text in place.
    RegressionChartView *chart = p.getPiChart();
    const QString text = t.status.correlations;
    ASSERT_NE(chart, nullptr);
    t.bean->setLandmarks({landmark(0)});
    t.status.calls.clear();
    testing::internal::CaptureStdout();
    t.regress();
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("not enough values\n"), std::string::npos);
    EXPECT_EQ(p.getPiChart(), chart);
    EXPECT_EQ(p.getShownComponent(), chart);
    EXPECT_EQ(t.status.correlations, text);
    // The charts survive the failed run but the bean's results do not: coefficients and values are
    // empty, so code that reads the bean must not take a visible chart as proof of results.
    EXPECT_TRUE(t.bean->getPiCoefficients().empty());
    EXPECT_TRUE(t.bean->getPiValues().empty());
    // the view switches do nothing until a calculation succeeds
    QTest::mouseClick(p.changeDiagramButton, Qt::LeftButton);
    // A chart is on display, yet the switch stays inactive: its use depends on the outcome of the
    // last calculation and not on whether charts exist.
    EXPECT_EQ(p.changeDiagramButton->text(), "show Mw");
    EXPECT_EQ(p.getShownComponent(), chart);
}

// A two-parameter fit runs exactly through two points and leaves 2 - 2 = 0 degrees of freedom to
// estimate an error, so the intervals have no finite values to draw.
TEST(RegressionPanel, TwoLandmarksDrawPointsAndCurveOnly)
{
    Tab t(2);
    t.regress();
    const QList<QLineSeries *> lines = t.panel->getPiChart()->lineSeries();
    // The four band series are still created, just without points, so the positions and colours of
    // the curves stay the same.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0]->count(), 200);
    for (qsizetype k = 1; k < 5; ++k)
        EXPECT_EQ(lines[k]->count(), 0);
    // Both default models, linear and logarithmic, hit two points exactly, hence a correlation of
    // 1 for pI and for MW.
    EXPECT_EQ(t.status.correlations, "1.0000 / 1.0000");
}

TEST(RegressionPanel, RequestFromTheGelView)
{
    Tab t(5);
    CountingView view;
    view.resize(50, 50);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Handles the paint events caused by showing the view, so that they are not counted as a
    // repaint after the calculation.
    QCoreApplication::processEvents();
    t.panel->setGelView(&view);
    const int before = view.paints;
    testing::internal::CaptureStdout();
    // Passing the registered gel view as the source is what makes this a request from the gel.
    t.panel->regressButton_actionPerformed(&view);
    ASSERT_TRUE(t.waitIdle());
    // Repaints arrive through the event loop, so the check is repeated for a while. It asks for
    // more than before, as the platform may add paints of its own.
    QTRY_VERIFY(view.paints > before);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "source was gelpanel\n");
    EXPECT_NE(t.panel->getPiChart(), nullptr);
}

// A request during a run marks one rerun, which sees the latest landmarks.
TEST(RegressionPanel, RequestDuringARunRunsAgainAfterIt)
{
    Tab t(5);
    // This view is never shown; it serves only as the source of the requests.
    CountingView view;
    t.panel->setGelView(&view);
    testing::internal::CaptureStdout();
    {
        // hold the calculation until both requests are in
        std::unique_lock<std::mutex> hold(t.bean->calculationMutex());
        // The request returns while this thread holds the mutex, so it must not lock the mutex
        // itself. std::mutex is not recursive, and locking it here again would hang.
        t.panel->regressButton_actionPerformed(&view);
        EXPECT_TRUE(t.panel->isCalculating());
        // Added after the first request, so the sixth landmark tells whether the rerun used the
        // current list. Adding it must not take the calculation mutex either.
        t.bean->addLandmark(landmark(5));
        t.panel->regressButton_actionPerformed(&view);
        // The third request is merged with the second: three requests give two runs and therefore
        // two output lines.
        t.panel->regressButton_actionPerformed(&view);
    }
    // The panel has to count as calculating from the first run through to the end of the rerun, or
    // this wait could end between the two.
    ASSERT_TRUE(t.waitIdle());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "source was gelpanel\nsource was gelpanel\n");
    EXPECT_EQ(t.panel->getPiChart()->pointsSeries()->count(), 6);
    EXPECT_EQ(t.panel->getSpotNames(), kNames);
    EXPECT_TRUE(t.panel->regressionButton->isEnabled());
}

TEST(RegressionPanel, UnexpectedErrorStillEnablesTheButtons)
{
    Tab t(5);
    RegressionPanel &p = *t.panel;
    // a negative degree makes the polynomial fit throw something other than
    // too few values
    p.piCombo->setCurrentText("polynomial");
    // The combo offers 0 to 3 only, and setCurrentText on a list that cannot be edited selects
    // existing items, so the entry is added first.
    p.piPolCombo->addItem("-1");
    p.piPolCombo->setCurrentText("-1");
    testing::internal::CaptureStderr();
    t.regress();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("regression failed"), std::string::npos);
    EXPECT_TRUE(p.regressionButton->isEnabled());
    EXPECT_TRUE(p.changeDiagramButton->isEnabled());
    EXPECT_TRUE(p.changeModeButton->isEnabled());
    EXPECT_EQ(p.getShownComponent(), p.start_label);
    // Only the last three calls are compared: the status bar returns to its normal state after the
    // error just as it does after a success.
    EXPECT_EQ(t.status.calls.mid(t.status.calls.size() - 3),
              (QStringList{"clear", "correlationMode", "repaint"}));
    // and the next calculation works
    p.piPolCombo->setCurrentText("2");
    t.regress();
    EXPECT_EQ(p.getShownComponent(), p.getPiChart());
}

TEST(RegressionPanel, ClosingDuringACalculationWaitsForIt)
{
    // Bean, master and status are declared outside the inner block so that they outlive the panel,
    // whose worker still writes to the bean.
    auto bean = makeBean(5);
    StubMaster master;
    FakeStatusbar status;
    {
        RegressionPanel panel(&master, bean.get(), status.hooks());
        std::unique_lock<std::mutex> hold(bean->calculationMutex());
        panel.regressButton_actionPerformed(nullptr);
        // The lock has to be released before the panel is destroyed: the destructor waits for the
        // worker, and the worker cannot finish while this thread holds the mutex.
        hold.unlock();
    }
    // the worker ended before the panel went; its results are in the bean
    QCoreApplication::processEvents();
    // There is no waitIdle in this test, so the flag can be relied on here only because the
    // destructor waited.
    EXPECT_TRUE(bean->piRegression());
}

TEST(RegressionPanel, PanelWithoutCalibrationStateDoesNothing)
{
    // Built without a bean, the panel has nothing to calculate on. The request must return before
    // it disables the buttons, as no run would enable them again.
    RegressionPanel panel;
    panel.regressButton_actionPerformed(panel.regressionButton);
    EXPECT_FALSE(panel.isCalculating());
    EXPECT_TRUE(panel.regressionButton->isEnabled());
    EXPECT_EQ(panel.getShownComponent(), panel.start_label);
}
