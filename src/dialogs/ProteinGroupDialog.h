#pragma once
// ProteinGroupDialog: the window in which the user manages the protein
// groups. It shows one group at a time, chosen from a drop-down of all
// groups, as a list or as a sortable table (both views show the group
// object itself, so every change shows in both), and offers operations on
// the group (visibility on the gel, colour, deletion, the four exports) and
// on the proteins selected in the view last right-clicked or switched to
// (colour, show, hide, remove from the group, name label, details). Every
// change goes straight into the shared model; there is no Apply or Cancel.
//
// Each window keeps its own current group: a change of the list of groups
// keeps it, and when it has been removed the first group is shown.

#include "model/ProteinGroup.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTableView;

namespace pelnora {

class DialogRegistry;
class DragDropProtList;
class ExcelAdapter;
class GUIMaster;
class TableSorter;

class ProteinGroupDialog : public QMainWindow {
    Q_OBJECT

  public:
    // The view whose selection the protein operations use.
    enum class ClickSource { None, List, Table };

    // A window over the groups of the main window master; windows is its
    // window list. With groups, the last one is shown. The window deletes
    // itself when closed.
    ProteinGroupDialog(ProteinGroup *group, GUIMaster *master, DialogRegistry *windows,
                       const QString &title);
    ~ProteinGroupDialog() override;

    // A new window registered with (and so shown by) the window list.
    static ProteinGroupDialog *open(ProteinGroup *group, GUIMaster *master,
                                    DialogRegistry *windows, const QString &title);

    // Brings every widget in line with the current group.
    void refreshDialog();
    // The current group, or null.
    ProteinGroupElement *getProteinList() const { return current.get(); }
    const ProteinGroup::GroupPtr &getCurrentGroup() const { return current; }
    // Rebuilds the main window's plotted list from the visible groups.
    void updateVisibleProteins();

    // The positions, in the current group and ascending, of the proteins
    // selected in the click source; nothing without one.
    std::vector<int> getSelectedPositions() const;
    ClickSource getClickSource() const { return clicksource; }

    // Handlers.
    void groupList_actionPerformed();
    void c_visible_actionPerformed();
    void b_color_actionPerformed();
    void s_transparency_stateChanged();
    // A click on a view: the right button makes it the click source and
    // opens the pop-up menu at pos (view coordinates).
    void proteinList_mouseClicked(ClickSource view, Qt::MouseButton button, const QPoint &pos);
    void Color_Choose_actionPerformed(const QString &item);
    void Menu_Show_actionPerformed();
    void Menu_Hide_actionPerformed();
    void Menu_remove_actionPerformed();
    void Menu_showname_actionPerformed(bool on);
    void Menu_info_actionPerformed();
    void Menu_View_Normal_actionPerformed();
    void Menu_View_Table_actionPerformed();
    void Menu_Delete_actionPerformed();
    void Close_Button_actionPerformed();
    // Set or clear the marked flag of the proteins selected in the list view.
    void Menu_mark_actionPerformed();
    void Menu_unmark_actionPerformed();
    // The exports of the current group.
    void Menu_Export_Excel_actionPerformed();
    void Menu_Export_actionPerformed();
    void Menu_Export_FASTA_actionPerformed();
    void Menu_Export_Bin_actionPerformed();
    // Group files (the menu items stay disabled): the current group saved to
    // a file, and a file loaded as a new group of the records it holds. A
    // file that cannot be written or read changes nothing and is reported on
    // standard error.
    void Menu_Save_actionPerformed();
    void Menu_Load_actionPerformed();

    // Widgets (the program's field names).
    QComboBox *groupList = nullptr;
    DragDropProtList *proteinList = nullptr;
    QTableView *table = nullptr;
    TableSorter *sorter = nullptr;
    ExcelAdapter *adapter = nullptr;
    QCheckBox *c_visible = nullptr;
    QPushButton *b_color = nullptr;
    QSlider *s_transparency = nullptr;
    QLabel *sizeLabel = nullptr;
    QStackedWidget *views = nullptr;
    QPushButton *closeButton = nullptr;
    QMenu *popup = nullptr;
    QAction *Menu_Load = nullptr;
    QAction *Menu_Save = nullptr;
    QAction *Menu_showname = nullptr;
    QAction *Popup_showname = nullptr;

    // The integer and decimal column orders of the table.
    static int compareIntegers(const QVariant &a, const QVariant &b);
    static int compareDecimals(const QVariant &a, const QVariant &b);

  protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

  private:
    void jbInit();
    void buildMenus();
    QMenu *colorMenu(QWidget *parent, bool icons);
    void showGroup(const ProteinGroup::GroupPtr &g);
    void groupsAboutToChange();
    void groupsChanged();
    std::vector<ProteinPtr> selectedProteins() const;
    void setButtonColor(const QColor &c);
    // The export target (the name rule and the overwrite question), empty
    // when the user cancels.
    QString exportTarget(const QString &folder, const QString &extension,
                         const QString &filterEnding, const QString &filterDescription);

    QPointer<ProteinGroup> group;
    GUIMaster *master;
    DialogRegistry *windows;
    ProteinGroup::GroupPtr current;
    ClickSource clicksource = ClickSource::None;
    bool groupsResetting = false;
    ProteinGroup::GroupPtr shownBeforeReset;
    QMetaObject::Connection sizeUpdates;
};

} // namespace pelnora
