#pragma once
// The "Regression" tab of the experimental gel window. The user picks the
// model and polynomial degree per axis, the interval size and which bands and
// labels to show, and starts the calibration with "regress"; the gel view
// starts the same calculation after each landmark it adds or deletes.
//
// A calculation runs on a worker thread: it hands the settings to the
// window's RegressionBean, runs the make steps while holding the bean's
// calculation lock and returns one complete, immutable RegressionChartData.
// Everything that touches a widget, a chart or the status bar runs on the GUI
// thread. Only one calculation runs at a time: a request during a run marks a
// rerun, which starts when the running one has ended. Every calculation that
// ends, however it ends, enables the buttons again.
//
// Four charts per calculation: pI regression, MW regression, pI correlation,
// MW correlation; one of them is shown beside the controls. The view state
// lives in the action commands of the two view buttons: changeDiagramButton
// "mw" means the pI chart is shown (the button offers MW), "pi" the MW chart;
// changeModeButton "correlation" means a regression chart is shown,
// "regression" a correlation chart.

#include "calibration/RegressionChartData.h"
#include "expgel/MyXYLabelGenerator.h"

#include <QChartView>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineSeries;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScatterSeries;

namespace pelnora
{

class GUIMaster;
class RegressionBean;

// What the tab needs of the window's status bar; the window fills these in
// (unset entries are skipped). All are called on the GUI thread.
struct RegressionStatusbar {
    std::function<void()> clear;                          // remove every child
    std::function<void(const QString &)> setCorrelations; // the correlation text
    std::function<void()> correlationMode;                // show label and text again
    std::function<void(QWidget *)> addCenter;             // put a component at the centre
    std::function<void()> repaint;
};

// How the landmark points of the charts are drawn; one instance is shared by
// all four charts, so its label switch applies to all of them.
struct PointsRenderer {
    const MyXYLabelGenerator *labelGenerator = nullptr;
    bool itemLabelsVisible = false;
};

// A chart whose landmark points carry text labels: the labels are drawn over
// the chart at the position of each point.
class RegressionChartView : public QChartView
{
    Q_OBJECT

  public:
    // points is the landmark series of chart; data its values including the
    // points that are not finite and were left out of the series, so that
    // label k stays with landmark k.
    RegressionChartView(QChart *chart, QScatterSeries *points, QList<QPointF> data,
                        const PointsRenderer *renderer, QWidget *parent = nullptr);

    struct PointLabel {
        QString text;
        QPointF position; // scene coordinates of the point
    };
    // The labels drawn now: none when the renderer's labels are off.
    QList<PointLabel> pointLabels() const;

    QScatterSeries *pointsSeries() const { return points; }
    // The curve series in the order they were added.
    QList<QLineSeries *> lineSeries() const;

  protected:
    void drawForeground(QPainter *painter, const QRectF &rect) override;

  private:
    QScatterSeries *points;
    QList<QPointF> data;
    const PointsRenderer *renderer;
};

class RegressionPanel : public QWidget
{
    Q_OBJECT

  public:
    RegressionPanel(GUIMaster *master, RegressionBean *RegBean, RegressionStatusbar statusbar,
                    QWidget *parent = nullptr);
    // The same widgets with no master, calibration state or status bar;
    // "regress" then does nothing.
    explicit RegressionPanel(QWidget *parent = nullptr);
    // Waits for a running calculation to end.
    ~RegressionPanel() override;

    // The experimental gel view: a request whose source it is repaints it
    // when the calculation has ended.
    void setGelView(QWidget *view) { gelView = view; }
    QWidget *getGelView() const { return gelView; }

    // Handlers. source is the object that asked for the calculation: the
    // "regress" button or the gel view.
    void regressButton_actionPerformed(QObject *source);
    void intervalSize_actionPerformed(const QString &command);
    void changeDiagramButton_actionPerformed(const QString &command);
    void changeModeButton_actionPerformed(const QString &command);

    // value written with the decimal pattern in the default locale.
    static QString format(double value, const QString &pattern);
    // The action command of one of the panel's buttons.
    static QString actionCommand(const QAbstractButton *button);

    // True from a request until the last calculation (with its rerun) ended.
    bool isCalculating() const { return worker != nullptr; }
    double getIntervalSize() const { return interval_size; }
    QStringList getSpotNames() const { return spot_names; }
    const MyXYLabelGenerator &getLabelGenerator() const { return label_generator; }
    const PointsRenderer &getShapesRenderer() const { return shapes_renderer; }
    // What column 1 shows: the start label or one of the charts.
    QWidget *getShownComponent() const { return shown; }
    // The charts of the last successful calculation, null before it.
    RegressionChartView *getPiChart() const { return pi_chartpanel; }
    RegressionChartView *getMwChart() const { return mw_chartpanel; }
    RegressionChartView *getPiCorrChart() const { return pi_corr_chartpanel; }
    RegressionChartView *getMwCorrChart() const { return mw_corr_chartpanel; }
    GUIMaster *getMaster() const { return master; }

    QLabel *piRegLabel = nullptr;
    QLabel *mwRegLabel = nullptr;
    QComboBox *piCombo = nullptr;
    QComboBox *mwCombo = nullptr;
    QLabel *piPolDegree = nullptr;
    QLabel *mwPolDegree = nullptr;
    QComboBox *piPolCombo = nullptr;
    QComboBox *mwPolCombo = nullptr;
    QLabel *intervalLabel = nullptr;
    QRadioButton *eightyButton = nullptr;
    QRadioButton *nintyButton = nullptr;
    QRadioButton *nintyfiveButton = nullptr;
    QButtonGroup *percentGroup = nullptr;
    QLabel *eightyLabel = nullptr;
    QLabel *nintyLabel = nullptr;
    QLabel *nintyfiveLabel = nullptr;
    QLabel *confLabel = nullptr;
    QCheckBox *confBox = nullptr;
    QLabel *predLabel = nullptr;
    QCheckBox *predBox = nullptr;
    QLabel *namesLabel = nullptr;
    QCheckBox *namesBox = nullptr;
    QPushButton *regressionButton = nullptr;
    QPushButton *changeDiagramButton = nullptr;
    QPushButton *changeModeButton = nullptr;
    QLabel *start_label = nullptr;
    QGroupBox *piPanel = nullptr;
    QGroupBox *mwPanel = nullptr;
    QGroupBox *furtherPanel = nullptr;
    QWidget *controlPanel = nullptr;

  private:
    class RegressionWorker;

    // The settings of one calculation, read from the widgets when it starts.
    struct Settings {
        QString piMethod;
        int piDegree = 0;
        QString mwMethod;
        int mwDegree = 0;
        double intervalSize = 0.8;
        bool confidence = true;
        bool prediction = true;
        bool names = true;
    };

    void jbInit();
    Settings readSettings() const;
    void startCalculation(bool fromGelView);
    void setProgressText(const QString &text);
    void calculationDone(RegressionWorker *done);
    void showResult(const RegressionChartData &data, const Settings &settings);
    RegressionChartView *chartFor(bool mwAxis, bool correlation) const;
    void showCurrentChart();
    void swapChart(QWidget *chart);
    void setButtonsEnabled(bool on);

    GUIMaster *master = nullptr;
    RegressionBean *RegBean = nullptr;
    RegressionStatusbar statusbar;
    QPointer<QWidget> gelView;
    double interval_size = 0.8;
    QStringList spot_names;
    MyXYLabelGenerator label_generator;
    PointsRenderer shapes_renderer;

    QGridLayout *grid = nullptr;
    QWidget *shown = nullptr;
    RegressionChartView *pi_chartpanel = nullptr;
    RegressionChartView *mw_chartpanel = nullptr;
    RegressionChartView *pi_corr_chartpanel = nullptr;
    RegressionChartView *mw_corr_chartpanel = nullptr;

    RegressionWorker *worker = nullptr; // the running calculation, owned
    QPointer<QProgressBar> progressBar;
    bool rerun = false;
    bool rerunFromGelView = false;
};

} // namespace pelnora
