#include "expgel/RegressionPanel.h"

#include "base/Console.h"
#include "base/NumberText.h"
#include "calibration/NotEnoughValues.h"
#include "calibration/RegressionBean.h"
#include "calibration/RegressionMethods.h"
#include "expgel/SwingWorker.h"

#include <QButtonGroup>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScatterSeries>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>
#include <cstdio>

namespace pelnora
{

namespace
{

const char *const kActionCommand = "actionCommand";

void printLine(const char *line)
{
    console::out(QString::fromUtf8(line));
}

// Skips an unset callback, since calling an empty std::function throws std::bad_function_call.
void call(const std::function<void()> &f)
{
    if (f)
        f();
}

// Colour of curve k of a regression chart: the curve blue, the first band
// pair green, the second orange.
QColor curveColour(qsizetype k)
{
    // The index is the place in the curve list, not the kind of curve, so with one band pair left
    // out the other takes the green.
    if (k == 0)
        return QColor(0, 0, 255);
    if (k <= 2)
        return QColor(0, 255, 0);
    return QColor(255, 200, 0);
}

// Copies the finite points with a single replace(). Dropping points shifts the indexes: of (1,2),
// (NaN,3), (4,5) the third becomes item 1, so a series index must not be used to find a landmark's
// label.
template <typename S> void fill(S *series, const ChartSeries &data)
{
    series->setName(data.name);
    QList<QPointF> finite;
    finite.reserve(data.points.size());
    for (const QPointF &p : data.points)
        if (std::isfinite(p.x()) && std::isfinite(p.y()))
            finite.append(p);
    series->replace(finite);
}

QValueAxis *valueAxis(const QString &title, const ChartRange &range)
{
    auto *axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setLabelFormat(QStringLiteral("%.6g"));
    axis->setRange(range.lower, range.upper);
    // Has to follow setRange, because it rounds the current range to even tick steps; called
    // earlier, the exact bounds would replace its result.
    axis->applyNiceNumbers();
    return axis;
}

struct ChartSpec {
    QString title;
    QString horizontal; // axis titles
    QString vertical;
    bool includeZero;
};

// A chart of the landmark points (dataset 0) and the curves (dataset 1),
// curve k drawn in curveColour(k).
RegressionChartView *buildChart(const ChartSpec &spec, const ChartSeries &points,
                                const QList<ChartSeries> &curves, const PointsRenderer *renderer,
                                QWidget *parent)
{
    auto *chart = new QChart;
    chart->setTitle(spec.title);
    chart->legend()->setVisible(true);

    auto *scatter = new QScatterSeries;
    fill(scatter, points);
    chart->addSeries(scatter);
    QList<QAbstractSeries *> all{scatter};
    for (qsizetype k = 0; k < curves.size(); ++k) {
        auto *line = new QLineSeries;
        fill(line, curves[k]);
        line->setPointsVisible(false);
        chart->addSeries(line);
        // The pen is taken after addSeries, when the chart's theme has styled the line, so
        // changing the colour keeps the theme's line width.
        QPen pen = line->pen();
        pen.setColor(curveColour(k));
        line->setPen(pen);
        all.append(line);
    }

    QList<ChartSeries> every{points};
    every.append(curves);
    QValueAxis *h =
        valueAxis(spec.horizontal, chartRange(every, ChartAxis::Horizontal, spec.includeZero));
    QValueAxis *v =
        valueAxis(spec.vertical, chartRange(every, ChartAxis::Vertical, spec.includeZero));
    chart->addAxis(h, Qt::AlignBottom);
    chart->addAxis(v, Qt::AlignLeft);
    // attachAxis needs a series and an axis that already belong to the chart, hence the loop after
    // addSeries and addAxis. Sharing h and v puts points and curves on one scale.
    for (QAbstractSeries *s : all) {
        s->attachAxis(h);
        s->attachAxis(v);
    }
    // The view gets the unfiltered points.points, not the contents of the scatter series, because
    // labels are looked up by landmark index.
    auto *view = new RegressionChartView(chart, scatter, points.points, renderer, parent);
    view->hide();
    return view;
}

} // namespace

// ---------------------------------------------------------------- chart view

RegressionChartView::RegressionChartView(QChart *chart, QScatterSeries *points, QList<QPointF> data,
                                         const PointsRenderer *renderer, QWidget *parent)
    : QChartView(chart, parent), points(points), data(std::move(data)), renderer(renderer)
{
    setRenderHint(QPainter::Antialiasing);
}

// Walks the full landmark list, so i stays the label index: with landmark 1 not finite, labels 0
// and 2 are returned beside their own points. Positions are computed on each call and so follow a
// resize.
QList<RegressionChartView::PointLabel> RegressionChartView::pointLabels() const
{
    QList<PointLabel> result;
    if (!renderer || !renderer->itemLabelsVisible || !renderer->labelGenerator)
        return result;
    QChart *c = chart();
    for (qsizetype i = 0; i < data.size(); ++i) {
        const QPointF &p = data[i];
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            continue;
        const QString text =
            renderer->labelGenerator->generateLabel(points, 0, static_cast<int>(i));
        if (text.isEmpty())
            continue;
        // mapToPosition gives chart coordinates, using the axes attached to the series; mapToScene
        // turns them into the scene coordinates that drawForeground paints in.
        result.append(PointLabel{text, c->mapToScene(c->mapToPosition(p, points))});
    }
    return result;
}

QList<QLineSeries *> RegressionChartView::lineSeries() const
{
    QList<QLineSeries *> lines;
    for (QAbstractSeries *s : chart()->series())
        if (s->type() == QAbstractSeries::SeriesTypeLine)
            lines.append(static_cast<QLineSeries *>(s));
    return lines;
}

void RegressionChartView::drawForeground(QPainter *painter, const QRectF &rect)
{
    QChartView::drawForeground(painter, rect);
    const QList<PointLabel> labels = pointLabels();
    if (labels.isEmpty())
        return;
    painter->save();
    painter->setPen(Qt::black);
    const QFontMetricsF fm(painter->font());
    // Gap from the point's centre to the text baseline: half the marker plus 2, so a marker of
    // size 15 gives 9.5. Subtracting it moves the text up, as y grows downwards.
    const double lift = points->markerSize() / 2 + 2;
    for (const PointLabel &l : labels) {
        const double w = fm.horizontalAdvance(l.text);
        painter->drawText(QPointF(l.position.x() - w / 2, l.position.y() - lift), l.text);
    }
    painter->restore();
}

// ---------------------------------------------------------------- worker

class RegressionPanel::RegressionWorker : public SwingWorker
{
  public:
    // Takes its own copy of the settings on the GUI thread, so later clicks do not affect the run
    // and construct() reads no widget.
    RegressionWorker(RegressionPanel *owner, bool fromGelView, Settings settings)
        : owner(owner), bean(owner->RegBean), fromGelView(fromGelView),
          settings(std::move(settings))
    {
        panel = owner;
    }
    // The wait belongs in this destructor: construct() uses bean and settings, which are gone by
    // the time the base class destructor runs.
    ~RegressionWorker() override { waitForThread(); }

    std::any construct() override;
    void finished() override { owner->calculationDone(this); }

    RegressionPanel *const owner;
    RegressionBean *const bean;
    const bool fromGelView;
    const Settings settings;

  private:
    // Queued to the panel: shown in order, dropped once the panel is gone.
    void progress(const QString &text)
    {
        // The lambda holds the panel pointer and a copy of the text, not this worker, which may
        // already be deleted when the queued call runs.
        RegressionPanel *p = owner;
        QMetaObject::invokeMethod(
            p, [p, text] { p->setProgressText(text); }, Qt::QueuedConnection);
    }
};

std::any RegressionPanel::RegressionWorker::construct()
{
    RegressionBean &b = *bean;
    std::lock_guard<std::mutex> calculation(b.calculationMutex());
    b.setPiMethod(settings.piMethod);
    b.setPiPolyDegree(settings.piDegree);
    b.setMwMethod(settings.mwMethod);
    b.setMwPolyDegree(settings.mwDegree);
    b.setIntervallSize(settings.intervalSize);
    try {
        b.makeLandmarks();
        progress(QStringLiteral("pI - regression..."));
        b.makePiRegression();
        progress(QStringLiteral("Mw - regression..."));
        b.makeMwRegression();
        progress(QStringLiteral("further calculation..."));
        b.makeRegressionLines();
        b.makeConfidencePredictionIntervalls();
        b.makeCorrelations();
        return std::make_shared<const RegressionChartData>(
            makeRegressionChartData(b, settings.confidence, settings.prediction));
    } catch (const NotEnoughValues &) {
        printLine("not enough values");
        b.clear();
    } catch (const std::exception &e) {
        // Anything else ends this calculation without charts; the state
        // stays as the steps left it and the buttons come back.
        console::err(QStringLiteral("regression failed: ") + QString::fromUtf8(e.what()));
        std::fflush(stderr);
    }
    return {};
}

// ---------------------------------------------------------------- panel

RegressionPanel::RegressionPanel(GUIMaster *master, RegressionBean *RegBean,
                                 RegressionStatusbar statusbar, QWidget *parent)
    : QWidget(parent), master(master), RegBean(RegBean), statusbar(std::move(statusbar))
{
    // The charts point to shapes_renderer, which points to label_generator, so new labels or a
    // changed label switch also reach charts that already exist.
    shapes_renderer.labelGenerator = &label_generator;
    // Must agree with the radio button that jbInit checks, because setChecked does not emit
    // clicked and so does not run the handler.
    interval_size = 0.8;
    jbInit();
}

RegressionPanel::RegressionPanel(QWidget *parent)
    : RegressionPanel(nullptr, nullptr, RegressionStatusbar{}, parent)
{
}

RegressionPanel::~RegressionPanel()
{
    // Goes first, while the panel still exists: the running thread posts its progress to it.
    delete worker; // waits for its thread
    worker = nullptr;
    // The bar has no parent when addCenter is unset, so it is deleted here. If it was destroyed
    // elsewhere, the QPointer is null and the delete does nothing.
    delete progressBar.data();
}

void RegressionPanel::jbInit()
{
    resize(800, 600);

    const QString border = QStringLiteral(
        "QGroupBox { border: 2px groove rgb(156, 156, 158); margin-top: 1.2em; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 3px; }");

    piRegLabel = new QLabel(QStringLiteral("regression method:"));
    mwRegLabel = new QLabel(QStringLiteral("regression method:"));
    piCombo = new QComboBox;
    mwCombo = new QComboBox;
    piCombo->addItems(RegressionMethods::getMethodsNames());
    mwCombo->addItems(RegressionMethods::getMethodsNames());
    // Defaults by position in getMethodsNames(): the third entry for pI, the fourth for Mw.
    // Reordering that list changes them.
    piCombo->setCurrentIndex(2);
    mwCombo->setCurrentIndex(3);
    piPolDegree = new QLabel(QStringLiteral("polynomial degree:"));
    mwPolDegree = new QLabel(QStringLiteral("polynomial degree:"));
    const QStringList degrees{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                              QStringLiteral("3")};
    piPolCombo = new QComboBox;
    mwPolCombo = new QComboBox;
    piPolCombo->addItems(degrees);
    mwPolCombo->addItems(degrees);

    auto dimension = [&](const QString &title, QLabel *method, QComboBox *combo, QLabel *degree,
                         QComboBox *degreeCombo) {
        auto *box = new QGroupBox(title);
        box->setStyleSheet(border);
        auto *g = new QGridLayout(box);
        g->addWidget(method, 0, 0, 1, 2);
        g->addWidget(combo, 1, 0, 1, 2);
        g->addWidget(degree, 2, 0);
        g->addWidget(degreeCombo, 2, 1);
        return box;
    };
    piPanel =
        dimension(QStringLiteral("pI dimension"), piRegLabel, piCombo, piPolDegree, piPolCombo);
    mwPanel =
        dimension(QStringLiteral("MW dimension"), mwRegLabel, mwCombo, mwPolDegree, mwPolCombo);

    intervalLabel = new QLabel(QStringLiteral("interval size:"));
    percentGroup = new QButtonGroup(this);
    auto percent = [&](QRadioButton *&button, QLabel *&label, const QString &text,
                       const QString &command) {
        button = new QRadioButton;
        button->setProperty(kActionCommand, command);
        label = new QLabel(text);
        const QString tip =
            QStringLiteral("set the propability for confidence and prediction intervalls to ") +
            text;
        button->setToolTip(tip);
        label->setToolTip(tip);
        // Radio buttons exclude each other by themselves only within one parent, and each of these
        // sits in its own small widget. Without the group, two sizes could be checked at once.
        percentGroup->addButton(button);
        auto *small = new QWidget;
        auto *row = new QHBoxLayout(small);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(button);
        row->addWidget(label);
        row->addStretch();
        connect(button, &QAbstractButton::clicked, this,
                [this, command] { intervalSize_actionPerformed(command); });
        return small;
    };
    QWidget *eighty =
        percent(eightyButton, eightyLabel, QStringLiteral("80%"), QStringLiteral("eighty"));
    QWidget *ninty =
        percent(nintyButton, nintyLabel, QStringLiteral("90%"), QStringLiteral("ninty"));
    QWidget *nintyfive = percent(nintyfiveButton, nintyfiveLabel, QStringLiteral("95%"),
                                 QStringLiteral("nintyfive"));
    eightyButton->setChecked(true);

    confLabel = new QLabel(QStringLiteral("show confidenceinterval"));
    confBox = new QCheckBox;
    predLabel = new QLabel(QStringLiteral("show predictioninterval"));
    predBox = new QCheckBox;
    namesLabel = new QLabel(QStringLiteral("show proteinnames"));
    namesBox = new QCheckBox;
    for (QCheckBox *b : {confBox, predBox, namesBox})
        b->setChecked(true);
    const QString confTip = QStringLiteral(
        "shows an upper and lower bound, so that the regression line (mean response) will lay "
        "inside this intervall with a given propability");
    confLabel->setToolTip(confTip);
    confBox->setToolTip(confTip);
    predLabel->setToolTip(QStringLiteral(
        "shows an upper and lower bound, so that will lay inside this intervall with the given "
        "propability"));
    predBox->setToolTip(QStringLiteral("shows an upper and lower bound, so that further "
                                       "predictions will lay inside this intervall with the "
                                       "given propability"));
    const QString namesTip = QStringLiteral("if checked protein names are shown");
    namesLabel->setToolTip(namesTip);
    namesBox->setToolTip(namesTip);

    furtherPanel = new QGroupBox(QStringLiteral("further controls"));
    furtherPanel->setStyleSheet(border);
    auto *f = new QGridLayout(furtherPanel);
    f->addWidget(intervalLabel, 0, 0, 1, 2);
    f->addWidget(eighty, 1, 0);
    f->addWidget(ninty, 1, 1);
    f->addWidget(nintyfive, 2, 0);
    int row = 3;
    for (auto [box, label] : {std::pair{confBox, confLabel}, std::pair{predBox, predLabel},
                              std::pair{namesBox, namesLabel}}) {
        f->addWidget(box, row, 0);
        f->addWidget(label, row, 1);
        ++row;
    }

    regressionButton = new QPushButton(QStringLiteral("regress"));
    changeDiagramButton = new QPushButton(QStringLiteral("show Mw"));
    // The command names the view the button leads to, not the one shown. showCurrentChart compares
    // against these strings, so text and command must be changed together.
    changeDiagramButton->setProperty(kActionCommand, QStringLiteral("mw"));
    changeModeButton = new QPushButton(QStringLiteral("show correlation"));
    changeModeButton->setProperty(kActionCommand, QStringLiteral("correlation"));
    connect(regressionButton, &QAbstractButton::clicked, this,
            [this] { regressButton_actionPerformed(regressionButton); });
    connect(changeDiagramButton, &QAbstractButton::clicked, this,
            [this] { changeDiagramButton_actionPerformed(actionCommand(changeDiagramButton)); });
    connect(changeModeButton, &QAbstractButton::clicked, this,
            [this] { changeModeButton_actionPerformed(actionCommand(changeModeButton)); });

    controlPanel = new QWidget;
    auto *column = new QVBoxLayout(controlPanel);
    column->setContentsMargins(10, 10, 10, 5);
    column->setSpacing(10);
    column->addWidget(piPanel);
    column->addWidget(mwPanel);
    column->addWidget(furtherPanel, 0, Qt::AlignLeft);
    column->addWidget(regressionButton);
    column->addWidget(changeDiagramButton);
    column->addWidget(changeModeButton);

    start_label = new QLabel(QStringLiteral("no regression finished"));
    grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(controlPanel, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    grid->addWidget(start_label, 0, 1, Qt::AlignCenter);
    grid->setColumnStretch(1, 100);
    grid->setRowStretch(0, 100);
    shown = start_label;
}

QString RegressionPanel::format(double value, const QString &pattern)
{
    return numtext::format(value, pattern);
}

QString RegressionPanel::actionCommand(const QAbstractButton *button)
{
    return button ? button->property(kActionCommand).toString() : QString();
}

RegressionPanel::Settings RegressionPanel::readSettings() const
{
    Settings s;
    s.piMethod = piCombo->currentText();
    s.mwMethod = mwCombo->currentText();
    if (!numtext::parseInt(piPolCombo->currentText(), &s.piDegree))
        s.piDegree = 0;
    if (!numtext::parseInt(mwPolCombo->currentText(), &s.mwDegree))
        s.mwDegree = 0;
    s.intervalSize = interval_size;
    s.confidence = confBox->isChecked();
    s.prediction = predBox->isChecked();
    s.names = namesBox->isChecked();
    return s;
}

void RegressionPanel::regressButton_actionPerformed(QObject *source)
{
    if (!RegBean)
        return;
    // The first test keeps a null source from matching a gel view that is unset or destroyed.
    const bool fromGelView = gelView && source == gelView.data();
    if (worker) {
        // Requests during a run collapse into one: three of them cause a single rerun. If one came
        // from the gel view, the flag stays set so that the view is repainted afterwards.
        rerun = true;
        rerunFromGelView = rerunFromGelView || fromGelView;
    } else {
        startCalculation(fromGelView);
    }
    if (!fromGelView) {
        printLine("source was regpanel");
        // Inside a tab set the tab set decides what is visible.
        if (isHidden() && !qobject_cast<QStackedWidget *>(parentWidget()))
            setVisible(true);
        update();
    }
}

void RegressionPanel::setButtonsEnabled(bool on)
{
    regressionButton->setEnabled(on);
    changeDiagramButton->setEnabled(on);
    changeModeButton->setEnabled(on);
}

// Precondition: worker is null, as the pointer is overwritten without a delete. The start comes
// last, with the bar in place and the buttons disabled.
void RegressionPanel::startCalculation(bool fromGelView)
{
    auto *bar = new QProgressBar;
    progressBar = bar;
    worker = new RegressionWorker(this, fromGelView, readSettings());

    call(statusbar.clear);
    setButtonsEnabled(false);
    bar->setRange(0, 0);
    bar->setTextVisible(true);
    bar->setFormat(QStringLiteral("preparing regression..."));
    if (statusbar.addCenter)
        statusbar.addCenter(bar);

    worker->start();
}

// Queued texts can arrive when the bar is gone; the QPointer is then null and they are dropped.
void RegressionPanel::setProgressText(const QString &text)
{
    if (progressBar)
        progressBar->setFormat(text);
}

void RegressionPanel::calculationDone(RegressionWorker *done)
{
    if (done != worker)
        return;
    // The local copy keeps the shared chart data alive while showResult uses it. The pointer form
    // of any_cast gives null for an empty value instead of throwing, so a failed run passes by
    // without new charts.
    const std::any value = done->getValue();
    if (const auto *result = std::any_cast<std::shared_ptr<const RegressionChartData>>(&value);
        result && *result)
        showResult(**result, done->settings);

    setButtonsEnabled(true);
    // Comes after showResult, which still writes its progress to the bar. The correlation display
    // then takes the bar's place.
    call(statusbar.clear);
    call(statusbar.correlationMode);
    call(statusbar.repaint);
    if (done->fromGelView) {
        printLine("source was gelpanel");
        if (gelView)
            gelView->update();
    }
    delete progressBar.data();
    worker = nullptr;
    // This function is called from done->finished(), so deleting at once would destroy an object
    // whose method is still running. The worker pointer is already null, which lets the next run
    // start.
    done->deleteLater();

    if (rerun) {
        const bool fromGelView = rerunFromGelView;
        rerun = false;
        rerunFromGelView = false;
        startCalculation(fromGelView);
    }
}

void RegressionPanel::showResult(const RegressionChartData &data, const Settings &settings)
{
    if (statusbar.setCorrelations)
        statusbar.setCorrelations(data.correlationText);
    spot_names = data.names;
    label_generator.setLabels(spot_names);
    shapes_renderer.itemLabelsVisible = settings.names;

    const ChartSpec piSpec{QStringLiteral("pI regression"), QStringLiteral("pI values"),
                           QStringLiteral("x coordinates"), false};
    const ChartSpec mwSpec{QStringLiteral("MW regression"), QStringLiteral("Mw values"),
                           QStringLiteral("y coordinates"), false};
    const ChartSpec piCorrSpec{QStringLiteral("pI correlation"), QStringLiteral("x coordinates"),
                               QStringLiteral("x coordinates after regression"), true};
    const ChartSpec mwCorrSpec{QStringLiteral("MW correlation"), QStringLiteral("y coordinates"),
                               QStringLiteral("y coordinates after regression"), true};

    // Remembered before the pointers are overwritten. Before the first charts exist the four are
    // null, and deleting null does nothing.
    const QList<QWidget *> old{pi_chartpanel, mw_chartpanel, pi_corr_chartpanel,
                               mw_corr_chartpanel};
    setProgressText(QStringLiteral("drawing pI regression diagram..."));
    pi_chartpanel = buildChart(piSpec, data.pi.points, data.pi.curves, &shapes_renderer, this);
    setProgressText(QStringLiteral("drawing Mw regression diagram..."));
    mw_chartpanel = buildChart(mwSpec, data.mw.points, data.mw.curves, &shapes_renderer, this);
    setProgressText(QStringLiteral("drawing pI correlation diagram..."));
    pi_corr_chartpanel =
        buildChart(piCorrSpec, data.pi.corrPoints, {data.pi.corrLine}, &shapes_renderer, this);
    setProgressText(QStringLiteral("drawing MW correlation diagram..."));
    mw_corr_chartpanel =
        buildChart(mwCorrSpec, data.mw.corrPoints, {data.mw.corrLine}, &shapes_renderer, this);

    // The new chart has to be in place before the old ones go: swapChart still uses shown, which
    // may point to one of them.
    showCurrentChart();
    for (QWidget *w : old)
        delete w;
}

RegressionChartView *RegressionPanel::chartFor(bool mwAxis, bool correlation) const
{
    if (mwAxis)
        return correlation ? mw_corr_chartpanel : mw_chartpanel;
    return correlation ? pi_corr_chartpanel : pi_chartpanel;
}

// The chart that the two view buttons ask for.
void RegressionPanel::showCurrentChart()
{
    // Both tests are inverted because a command names the other view: "pi" with "correlation"
    // gives mwAxis true and correlation false, the Mw regression chart.
    const bool mwAxis = actionCommand(changeDiagramButton) != QLatin1String("mw");
    const bool correlation = actionCommand(changeModeButton) != QLatin1String("correlation");
    swapChart(chartFor(mwAxis, correlation));
}

void RegressionPanel::swapChart(QWidget *chart)
{
    if (!chart)
        return;
    setUpdatesEnabled(false);
    if (shown && shown != chart) {
        // removeWidget takes the widget out of the layout but leaves it visible and owned by the
        // panel, hence the hide.
        grid->removeWidget(shown);
        shown->hide();
    }
    grid->addWidget(chart, 0, 1);
    // An invalid hint of (-1, -1) is raised to (0, 0) and gives a minimum of 1 by 1; a hint of 100
    // by 80 gives 101 by 81.
    chart->setMinimumSize(chart->minimumSizeHint().expandedTo(QSize(0, 0)) + QSize(1, 1));
    chart->show();
    shown = chart;
    setUpdatesEnabled(true);
    update();
}

// Stores the size for the next calculation and leaves the charts as they are. An unknown command
// keeps the old value.
void RegressionPanel::intervalSize_actionPerformed(const QString &command)
{
    if (command == QLatin1String("eighty"))
        interval_size = 0.8;
    else if (command == QLatin1String("ninty"))
        interval_size = 0.9;
    else if (command == QLatin1String("nintyfive"))
        interval_size = 0.95;
}

// Without both regressions it returns before touching the button, so the button keeps matching the
// chart on display.
void RegressionPanel::changeDiagramButton_actionPerformed(const QString &command)
{
    if (!RegBean || !RegBean->piRegression() || !RegBean->mwRegression())
        return;
    // The new command must be set before showCurrentChart, which reads it back: a click at "mw"
    // stores "pi", and the Mw chart of the current mode appears.
    if (command == QLatin1String("mw")) {
        changeDiagramButton->setText(QStringLiteral("show pI"));
        changeDiagramButton->setProperty(kActionCommand, QStringLiteral("pi"));
    } else {
        changeDiagramButton->setText(QStringLiteral("show Mw"));
        changeDiagramButton->setProperty(kActionCommand, QStringLiteral("mw"));
    }
    showCurrentChart();
}

void RegressionPanel::changeModeButton_actionPerformed(const QString &command)
{
    if (!RegBean || !RegBean->piRegression() || !RegBean->mwRegression())
        return;
    // The axis command is left alone, so the same axis stays in view: with "mw" on the other
    // button, pi_chartpanel gives way to pi_corr_chartpanel.
    if (command == QLatin1String("correlation")) {
        changeModeButton->setText(QStringLiteral("show regression"));
        changeModeButton->setProperty(kActionCommand, QStringLiteral("regression"));
    } else {
        changeModeButton->setText(QStringLiteral("show correlation"));
        changeModeButton->setProperty(kActionCommand, QStringLiteral("correlation"));
    }
    showCurrentChart();
}

} // namespace pelnora
