#pragma once
// ProteinGel: the main window and the hub of the desktop program. It owns the
// shared model - every loaded protein ("all proteins"), the list of groups,
// the visible list that the gel plots with its sorted view - together with
// the gel panel, its mouse handler and the colour bar. Other windows,
// importers and workers reach it through GUINETMaster (and so GUIMaster and
// simpleMaster) and, for loaded projects, through Saveable.
//
// Threads: every master operation that changes the model or touches a widget
// runs on the GUI thread. A worker calling fireImport, setSave, lockGUI,
// gelRepaint or newGroup from its own thread is handed over to the GUI thread
// and waits there until the call has run, so the calls keep their order (a
// project load: setSave, then lockGUI(false)).

#include "app/ProteinGelListener.h"
#include "dialogs/CreateGroupDialog.h"
#include "dialogs/DialogRegistry.h"
#include "dialogs/GelDialogMaster.h"
#include "io/PNRSave.h"
#include "model/ColorMap.h"
#include "model/GelSetting.h"
#include "model/Masters.h"

#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QScrollArea;
class QSlider;
class QSplitter;
class QToolBar;

namespace pelnora
{

class ArrayDataImportDialog;
class CombiList;
class CombiListSorter;
class ColorBar;
class DragDropProtList;
class FileCommands;
class GelPanelEvents;
class PredictionCommands;
class PrintableGelPanel;
class ProgressMonitor;
class ProteinGroup;
class ProteinGroupElement;
class ProteinImport;
class ProteinGelSettings;
class ProteinModel;
class ProteinSettingDialog;
class WindowList;
class dockingPanel;
class expGelFrame;
class expGelPanel;
class extJList;
struct MenuBarRow;
struct MenuRow;
struct ToolRow;

class ProteinGel : public QMainWindow,
                   public GUINETMaster,
                   public Saveable,
                   public GroupCreator,
                   public GelDialogMaster,
                   public DialogRegistry
{
    Q_OBJECT

  public:
    // Background of the gel panel.
    static const QColor gel_Color;
    // The long product title after "Pelnora - " in the window title.
    static const QString productTitle;

    // standalone marks a window built by one of the older entry points.
    explicit ProteinGel(bool standalone = false);
    ~ProteinGel() override;

    // The older entry point: the window, marked standalone, in a plain
    // centred 800 x 600 frame that is shown and deleted when it is closed.
    static QWidget *main();
    bool standalone() const { return isStandalone; }

    // simpleMaster
    CombiList *getVisibleProteins() override;
    ProteinGroup *getGroups() override;
    ProteinGroupElement *getAllProteins() override;
    void gelRepaint() override;
    void fireImport(ProteinImport *source, const QString &name) override;
    void fireImport(ProteinImport *source) override;

    // GUIMaster
    void upadateVisibleProteins() override;
    void showProteinMenu(QObject *source, const QPoint &pos) override;
    void setRcOut(const QString &file) override;
    void setRcIn(const QString &file) override;
    void setProteinInfo(const ProteinPtr &protein, QObject *ignored) override;
    void lockGUI(bool on) override;
    QString getRcOut() const override;
    QString getRcIn() const override;
    QObject *getProteinList() override;
    QObject *getFrame() override;

    // GUINETMaster
    QString getProxy() const override { return proxy; }
    std::int32_t getProxyPort() const override { return proxy_port; }
    void setProxy(const QString &host, std::int32_t port) override;

    // Saveable: merges a loaded project.
    void setSave(const PNRSave &save) override;

    // Group creation. The name form makes the group at once; the parent
    // form first asks for the name ("Group name").
    void newGroup(const QString &name, const CombiList &list) override;
    void newGroup(const QString &name, const std::vector<ProteinPtr> &list);
    void newGroup(QObject *parent, const std::vector<ProteinPtr> &list);

    // Window list.
    void addDialog(QWidget *w) override;
    void removeDialog(QWidget *w) override;
    WindowList *getWindowList() const { return windowList; }

    // Protein info panel; null clears it.
    void setProteinInfo(const ProteinPtr &protein);

    // The shared model and the command rooms.
    ProteinModel *getModel() const { return model.get(); }
    FileCommands *getFileCommands() const { return files.get(); }
    PredictionCommands *getPredictionCommands() const { return predictions.get(); }
    GUIMaster *getGUIMaster() { return this; }

    // Colour bar and feature colouring (the prediction commands keep them).
    void setColorMap(ColorMapPtr map);
    void setMembraneColorBarEnabled(bool on);
    void setSignalColorBarEnabled(bool on);
    void setCAIColorBarEnabled(bool on);
    bool isMembraneFunctionsActive() const;
    bool isSignalFunctionsActive() const;
    bool isCAIFunctionsActive() const;
    ColorBar *getColorbar() const override { return colorbar; }

    // Forwarders to the gel component.
    void setSpotSizeVisualisationMethod(std::int16_t method, std::int16_t baseSize);
    std::int16_t getSpotSizeVisualisationMethod() const;
    std::int16_t getSpotSizeVisualisationBaseSize() const;
    void setArrayDataVisualisation(bool on);
    void setArrayExperiment1Parameter(const QColor &color, float transparency);
    void setArrayExperiment1Enabled(bool on);
    void setArrayExperiment2Parameter(const QColor &color, float transparency);
    void setArrayExperiment2Enabled(bool on);

    // Running-time slider.
    void setSlider(int value) override;
    // A new progress monitor owned by this window: empty message and note,
    // range 0 to 100.
    ProgressMonitor *getProgressMonitor();

    void setListener(ProteinGelListener *l) { listener = l; }
    ProteinGelListener *getListener() const { return listener; }

    // The number written with a decimal pattern ("0.00") in the default locale.
    static QString format(double number, const QString &pattern);
    // Half the screen's width and height.
    static QPoint center();

    void repaint();
    // Ends the program: warns while busy, asks, writes "pnr.conf", ends the
    // process without running the destructors of live threads.
    void exit();
    // How exit ends the process (tests replace it); the default flushes the
    // output streams and ends at once with the code.
    static void setTerminator(std::function<void(int)> f);

    // Without effect.
    void start() {}
    void stop() {}
    void destroy() {}
    QString getAppletInfo() const { return QStringLiteral("Applet-Information"); }
    QStringList getParameterInfo() const { return {}; }

    // Commands of the menus and the tool bar. The file and project commands
    // and the protein settings are those of the rooms.
    void newProject();
    void openFile();
    void saveFile();
    void printGel();
    void clearProject();
    void webImport();
    void importArrayData();
    void matchGels();
    void proteinSettings(int code);
    void proteinInfo();
    void colorSelected(const QString &item);
    void showNames(bool on);
    void createGroup();
    void removeSelected();
    void setListField(int code);
    void fullRange();
    void startTour();
    void showAbout();
    void setMouseMode(int code);
    ProteinSettingDialog *getProteinSettingDialog() const;
    ArrayDataImportDialog *getArrayDialog() const;
    // The proteins shown at the selected rows of the list, in row order.
    std::vector<ProteinPtr> getSelectedProteins() const;

    // State.
    int getLock() const { return lock; }
    PrintableGelPanel *getGelPanel() const { return gel_panel; }
    GelPanelEvents *getEvent() const { return event; }
    CombiListSorter *getSorter() const { return sProteins; }
    DragDropProtList *getList() const { return proteinList; }
    const std::optional<GelSetting> &getGelSetting() const { return gelsetting; }
    // The experimental gel window and its view, or null.
    expGelFrame *getExpGelFrame() const;
    expGelPanel *getExpGelPanel() const;

    // Widgets (the program's field names).
    QMenuBar *Main_Menu = nullptr;
    QMenu *Protein_Menu = nullptr;
    QMenu *menuFile = nullptr;
    QMenu *menuProtein = nullptr;
    QMenu *menuSettings = nullptr;
    QMenu *menuTools = nullptr;
    QMenu *menuWindow = nullptr;
    QMenu *menuHelp = nullptr;
    QAction *MenuProtein_showname = nullptr;
    QAction *Menu_showname = nullptr;
    QToolBar *jToolBar1 = nullptr;
    QButtonGroup *buttonGroup1 = nullptr;
    QSlider *time_slider = nullptr;
    QLabel *time_label = nullptr;
    QLineEdit *PH = nullptr;
    QLineEdit *MW = nullptr;
    QLineEdit *pinfo_name = nullptr;
    QLineEdit *pinfo_shortname = nullptr;
    QLineEdit *pinfo_iep = nullptr;
    QLineEdit *pinfo_mass = nullptr;
    QLineEdit *pinfo_organism = nullptr;
    QWidget *status_bar = nullptr;
    QScrollArea *gel_scroll = nullptr;
    QSplitter *splitPane = nullptr;

  protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

  private:
    void makeRooms();
    void init();
    void jbInit();
    QWidget *buildGelView();
    void readSettings();
    void applySettings(const ProteinGelSettings &settings);
    // The menus and the tool bar, from their tables.
    void buildMenus();
    void buildToolBar();
    std::vector<MenuBarRow> menuBarRows();
    std::vector<MenuRow> fileRows();
    std::vector<MenuRow> proteinRows();
    std::vector<MenuRow> settingsRows();
    std::vector<MenuRow> toolsRows();
    std::vector<MenuRow> helpRows();
    std::vector<MenuRow> popupRows();
    std::vector<ToolRow> toolRows();
    // The side panel and its parts.
    QWidget *buildSidePanel();
    QWidget *buildPiMwPanel(QWidget *parent);
    QWidget *buildRunningTimePanel(QWidget *parent);
    QWidget *buildInfoPanel(QWidget *parent);
    void proteinList_mouseEvent(QEvent *e);
    void proteinList_selectionChanged();
    void updateShowNameItem(QAction *item);
    void time_slider_stateChanged(int v);
    // Clears the info panel when the protein it shows has left the model.
    void dropGoneProteinInfo();
    // The steps of a project merge.
    void applyProjectGel(const PNRSave &save);
    void restoreExperimentalGel(const PNRSave &save);

    // The shared model, with the sorted view the list shows. The model and
    // the rooms go with the members, before the widgets.
    // This object as the GUI thread saw it at construction: what a worker's
    // call hands its step over with, so that the step is dropped once this
    // object is gone.
    const QPointer<const QObject> guiSelf{this};
    std::unique_ptr<ProteinModel> model;
    CombiListSorter *sProteins = nullptr;
    GelPanelEvents *event = nullptr;
    PrintableGelPanel *gel_panel = nullptr;
    ColorBar *colorbar = nullptr;
    extJList *proteinlist_panel = nullptr;
    dockingPanel *dock = nullptr;
    DragDropProtList *proteinList = nullptr;
    QPointer<QWidget> listViewport;
    WindowList *windowList = nullptr;
    // The rooms of the commands.
    std::unique_ptr<FileCommands> files;
    std::unique_ptr<PredictionCommands> predictions;

    std::int16_t lock = 0;
    ProteinGelListener *listener = nullptr;
    QString proxy;
    std::int32_t proxy_port = 0;
    std::optional<GelSetting> gelsetting;
    bool isStandalone = false;

    // The protein of the info panel, while the panel shows one.
    std::weak_ptr<Protein> infoProtein;
    bool infoShown = false;
    // Monitors handed out by getProgressMonitor; they live with the window.
    std::vector<std::unique_ptr<ProgressMonitor>> ownedMonitors;
};

} // namespace pelnora
