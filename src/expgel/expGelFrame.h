#pragma once
// The "Experimental 2D-Gel" window: a scanned 2D gel calibrated against the
// loaded proteins. It holds its own calibration state, the protein list of
// the main window (sorted, with an info panel and a context menu), a tool
// bar of mouse modes and switches, and the tabs "Gel" (the image view with
// its read-outs and scroll bars), "Regression" (the calibration charts) and
// "Spots" (the landmark table), with the correlation status bar below.
//
// Towards the views inside it the window is their master: it forwards the
// model calls to the main window, answers for its own protein list, frame
// and view, and does nothing for the main window's folders, menu and busy
// counter. Everything runs on the GUI thread; model calls of a worker are
// handed over to it.

#include "calibration/RegressionBean.h"
#include "model/Masters.h"
#include "model/ProteinGroup.h"

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <memory>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QEvent;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace pelnora
{

class CombiList;
class CombiListSorter;
class DragDropProtList;
class GelSettingsDialog;
class RegressionPanel;
class SpotPanel;
class Statusbar;
class dockingPanel;
class expGelPanel;
class expGelPanelEvents;
class extJList;

class expGelFrame : public QMainWindow, public GUIMaster
{
    Q_OBJECT

  public:
    // The plot ranges of the calibration charts.
    struct PlotRanges {
        double piMin = 0, piMax = 0, mwMin = 0, mwMax = 0;
    };

    // The memory an image read may take (MB): enough for a scan of
    // 16 000 x 16 000 pixels.
    static constexpr int IMAGE_ALLOCATION_LIMIT_MB = 1024;
    // Lets the image reader take gel scans up to that size (its own default
    // refuses anything above 128 MB, a scan of about 5 800 x 5 800 pixels).
    // Call at start-up, before any worker reads an image.
    static void allowGelScans();

    // A window over image for the proteins of master. Without an image it
    // asks for a file first; when none can be read it says "Error loading
    // image !", closes and deletes itself (isLoaded() is then false).
    expGelFrame(GUIMaster *master, const QImage &image, QWidget *parent = nullptr);
    ~expGelFrame() override;

    // Whether the window holds an image (it is shown then).
    bool isLoaded() const { return loaded; }

    // simpleMaster and GUIMaster.
    CombiList *getVisibleProteins() override;
    ProteinGroup *getGroups() override;
    ProteinGroupElement *getAllProteins() override;
    void gelRepaint() override;
    void fireImport(ProteinImport *source, const QString &name) override;
    void fireImport(ProteinImport *source) override;
    void upadateVisibleProteins() override {}
    void showProteinMenu(QObject *, const QPoint &) override {}
    void setRcOut(const QString &) override {}
    void setRcIn(const QString &) override {}
    void setProteinInfo(const ProteinPtr &, QObject *) override {}
    void lockGUI(bool) override {}
    QString getRcOut() const override { return QString(); }
    QString getRcIn() const override { return QString(); }
    QObject *getProteinList() override;
    QObject *getFrame() override { return this; }

    // Fills the info panel; null empties it.
    void setProteinInfo(const ProteinPtr &protein);
    expGelPanel *getExpGelPanel() const { return expgel; }
    RegressionBean &getRegressionBean() { return RegBean; }

    // The ranges of the regression charts for these proteins: the smallest
    // positive and the largest pI and MW (mature values for proteins
    // plotted at them), starting from the first protein's plain values.
    // An empty list gives the overlay gel's pH and MW ranges.
    static PlotRanges plotRanges(const std::vector<ProteinPtr> &proteins, const PlotRanges &empty);
    // Puts the plot ranges of all proteins and of the image into the bean.
    void getPoltMinMax();

    // Tool bar and list handlers.
    void button_settings_actionPerformed();
    void jButton1_actionPerformed();
    void tb_import_actionPerformed();
    void proteinList_mouseClicked(QEvent *event);
    void Protein_Menu_popupMenuWillBecomeVisible();
    void showName_actionPerformed(bool on);
    void color_actionPerformed(const QString &item);
    void info_actionPerformed();
    void view_actionPerformed(int code);

    // The group "landmarks" of the main window (the last of that exact
    // name), made black, opaque and visible and appended when missing.
    ProteinGroup::GroupPtr landmarkGroup();
    // The proteins of the selected rows of the protein list, in row order.
    std::vector<ProteinPtr> getSelectedProteins() const;

    // The status bar's text: both correlations in their shortest form.
    static QString initialCorrelationText(double pi, double mw);

    // Repaints the window, its view and, when shown, the spot table.
    void repaint();

    GelSettingsDialog *getSettingsDialog() const { return settings; }
    RegressionPanel *getRegressionPanel() const { return regPanel; }
    SpotPanel *getSpotPanel() const { return spotPanel; }
    Statusbar *getStatusbar() const { return statusbar; }
    expGelPanelEvents *getEvents() const { return event; }
    CombiListSorter *getSorter() const { return sProteins; }
    DragDropProtList *getList() const { return proteinList; }
    dockingPanel *getDock() const { return dock; }

    // Widgets (the program's field names).
    QToolBar *toolBar = nullptr;
    QToolButton *tb_kavodra = nullptr;
    QToolButton *tb_landmarks = nullptr;
    QToolButton *tb_add_spot = nullptr;
    QToolButton *tb_delete_spot = nullptr;
    QToolButton *tb_zoom = nullptr;
    QToolButton *tb_zoomin = nullptr;
    QToolButton *tb_zoomout = nullptr;
    QToolButton *button_settings = nullptr;
    QToolButton *tb_ident = nullptr;
    QToolButton *tb_import = nullptr;
    QToolButton *button_export = nullptr;
    QButtonGroup *modeGroup = nullptr;
    QSplitter *splitPane = nullptr;
    QTabWidget *tabs = nullptr;
    QGroupBox *infoPanel = nullptr;
    QLineEdit *pinfo_organism = nullptr;
    QLineEdit *pinfo_name = nullptr;
    QLineEdit *pinfo_shortname = nullptr;
    QLineEdit *pinfo_iep = nullptr;
    QLineEdit *pinfo_mass = nullptr;
    QLineEdit *pH = nullptr;
    QLineEdit *MW = nullptr;
    QMenu *Protein_Menu = nullptr;
    QAction *showNameItem = nullptr;
    QAction *infoItem = nullptr;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void jbInit();
    void buildToolBar();
    QWidget *buildLeftPanel();
    QWidget *buildGelTab();
    void buildProteinMenu();
    // The screen centre for a window of this size.
    static QPoint centred(const QSize &size);

    GUIMaster *master;
    RegressionBean RegBean;
    CombiList *allproteins = nullptr;
    CombiListSorter *sProteins = nullptr;
    DragDropProtList *proteinList = nullptr;
    extJList *proteinListPanel = nullptr;
    dockingPanel *dock = nullptr;
    QImage image;
    Statusbar *statusbar = nullptr;
    RegressionPanel *regPanel = nullptr;
    SpotPanel *spotPanel = nullptr;
    expGelPanelEvents *event = nullptr;
    expGelPanel *expgel = nullptr;
    GelSettingsDialog *settings = nullptr;
    QPointer<QWidget> listViewport;
    bool loaded = false;
};

} // namespace pelnora
