// The experimental gel window: its layout and tool bar, the master calls it
// forwards or answers, the plot ranges, the protein list with its info panel
// and context menu, the settings dialog, and the buttons that open the spot
// import and the export with the view's ranges.
#include "ExpGelTestSupport.h"

#include "base/Prompter.h"
#include "dialogs/LabeledSlider.h"
#include "dialogs/ProteinInfoDialog.h"
#include "expgel/ExportDialog.h"
#include "expgel/GelSettingsDialog.h"
#include "expgel/RegressionPanel.h"
#include "expgel/SpotImportDialog.h"
#include "expgel/SpotPanel.h"
#include "expgel/expGelFrame.h"
#include "expgel/extendedGel.h"
#include "gel/dockingPanel.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QClipboard>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include "common/ModalDialog.h"
#include <cmath>
#include <memory>

using namespace pelnora;
using namespace pelnora::testing;

namespace
{

// Hands back whatever list a test puts into it, so an import can be fired without a real source.
struct ListSourceStub : ProteinImport {
    std::vector<ProteinPtr> list;
    std::vector<ProteinPtr> getList() const override { return list; }
};

// The main window stand-in with some proteins, and a window over a white
// 1000 x 800 gel.
struct FrameFixture {
    // The master gets its proteins before the window is built, so that the window finds them when
    // it fills its list. The events left over from the construction are then handled before a test
    // looks at the window.
    FrameFixture()
    {
        proteins = {protein("beta", 5.0f, 20000), protein("alpha", 7.5f, 60000),
                    protein("gamma", 9.0f, 35000)};
        master.setProteins(proteins);
        frame = std::make_unique<expGelFrame>(&master, whiteGel());
        QApplication::processEvents();
    }

    // The list row that shows p.
    int rowOf(const ProteinPtr &p) const
    {
        for (int r = 0; r < frame->getSorter()->rowCount(); ++r)
            if (frame->getSorter()->getObjectAt(r) == p)
                return r;
        return -1;
    }
    // Clears the selection first and then adds row by row with Select, so that several rows stay
    // selected together.
    void selectRows(const std::vector<ProteinPtr> &ps)
    {
        auto *sel = frame->getList()->selectionModel();
        sel->clearSelection();
        for (const ProteinPtr &p : ps)
            sel->select(frame->getSorter()->index(rowOf(p), 0), QItemSelectionModel::Select);
    }
    // A click on the list's viewport.
    void clickList(Qt::MouseButton button, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mouseClick(frame->getList()->viewport(), button, mods, QPoint(5, 5));
    }

    // Members are destroyed in reverse order: the window goes first, while the master it points to
    // and the scripted prompter still exist. Moving frame further up would break this.
    ScopedScriptedPrompter prompter;
    ExpMaster master;
    std::vector<ProteinPtr> proteins;
    std::unique_ptr<expGelFrame> frame;
};

} // namespace

TEST(ExpGelFrame, LayoutToolBarAndStartState)
{
    FrameFixture f;
    expGelFrame &w = *f.frame;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Experimental 2D-Gel"));
    EXPECT_TRUE(w.isLoaded());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.size(), QSize(800, 600));
    // An ASSERT, because the lines below reach the tabs by index and would otherwise go on with
    // pages that do not exist.
    ASSERT_EQ(w.tabs->count(), 3);
    EXPECT_EQ(w.tabs->tabText(0), QStringLiteral("Gel"));
    EXPECT_EQ(w.tabs->tabText(1), QStringLiteral("Regression"));
    EXPECT_EQ(w.tabs->tabText(2), QStringLiteral("Spots"));
    // The regression panel only has to lie somewhere inside its page, whereas the spot panel is
    // the page itself.
    EXPECT_TRUE(w.tabs->widget(1)->isAncestorOf(w.getRegressionPanel()));
    EXPECT_EQ(w.tabs->widget(2), w.getSpotPanel());
    EXPECT_EQ(w.getDock()->getTitle(), QStringLiteral("Protein List"));
    EXPECT_EQ(w.infoPanel->title(), QStringLiteral("protein info"));
    EXPECT_EQ(w.getExpGelPanel()->getGelImage().size(), QSize(1000, 800));
    // The scroll bars lie beside the view in the "Gel" tab.
    EXPECT_TRUE(w.tabs->widget(0)->isAncestorOf(w.getExpGelPanel()->getHorizontalScrollBar()));
    EXPECT_TRUE(w.tabs->widget(0)->isAncestorOf(w.getExpGelPanel()->getVerticalScrollBar()));
    // A new calibration has no correlations yet.
    EXPECT_EQ(w.getStatusbar()->getCorrelations(), QStringLiteral("NaN / NaN"));
    // The first row is selected, so a landmark can be placed at once.
    ASSERT_EQ(w.getSelectedProteins().size(), 1u);
    EXPECT_EQ(w.getSelectedProteins()[0], w.getSorter()->getObjectAt(0));

    struct Item {
        QToolButton *button;
        const char *icon;
        const char *tip;
        bool checkable;
        bool checked;
    };
    // Only "Landmarks" and "add spot" start checked: one shows the spots, the other is the
    // starting mode. An empty tip means that no tip is expected, and the blank at the end of the
    // export tip is part of the text.
    const Item items[] = {{w.tb_kavodra, "arabidopsis.gif", "Virtual gel", true, false},
                          {w.tb_landmarks, "spot.gif", "Landmarks", true, true},
                          {w.tb_add_spot, "Protein-ADD.ico.gif", "add spot", true, true},
                          {w.tb_delete_spot, "eraser16.gif", "delete Spot", true, false},
                          {w.tb_zoom, "zoom.gif", "", true, false},
                          {w.tb_zoomin, "zoom_in.ico.gif", "", true, false},
                          {w.tb_zoomout, "zoom_out.ico.gif", "", true, false},
                          {w.button_settings, "Tools.ico.gif", "", false, false},
                          {w.tb_ident, "lamp.gif", "", true, false},
                          {w.button_export, "save.ico.gif", "Export screen file ", false, false}};
    for (const Item &it : items) {
        SCOPED_TRACE(it.icon);
        // The picture is loaded from the resources as well, because a QIcon made from a file name
        // is not null even when that file cannot be read.
        EXPECT_FALSE(QPixmap(QStringLiteral(":/icons/") + QLatin1String(it.icon)).isNull());
        EXPECT_FALSE(it.button->icon().isNull());
        EXPECT_EQ(it.button->toolTip(), QLatin1String(it.tip));
        EXPECT_EQ(it.button->isCheckable(), it.checkable);
        EXPECT_EQ(it.button->isChecked(), it.checked);
        EXPECT_TRUE(it.button->text().isEmpty());
    }
    EXPECT_EQ(w.tb_import->text(), QStringLiteral("import"));
    EXPECT_FALSE(w.getExpGelPanel()->isPaintVirtualGel());
    EXPECT_TRUE(w.getExpGelPanel()->isPaintSpots());
    // The regression tab repaints this view after a calculation.
    EXPECT_EQ(w.getRegressionPanel()->getGelView(), w.getExpGelPanel());
}

TEST(ExpGelFrame, ModeButtonsAreOneExclusiveGroupAndSwitchesReachTheView)
{
    FrameFixture f;
    expGelFrame &w = *f.frame;
    // "add spot" is checked at the start, so it comes last. That way each click in the list really
    // changes the mode, and the last one goes back to the starting mode.
    const std::pair<QToolButton *, int> modes[] = {{w.tb_delete_spot, expGelPanelEvents::DELSPOTS},
                                                   {w.tb_ident, expGelPanelEvents::IDENTIFY},
                                                   {w.tb_zoom, expGelPanelEvents::ZOOM},
                                                   {w.tb_zoomin, expGelPanelEvents::ZOOMIN},
                                                   {w.tb_zoomout, expGelPanelEvents::ZOOMOUT},
                                                   {w.tb_add_spot, expGelPanelEvents::ADDSPOTS}};
    for (const auto &[button, mode] : modes) {
        button->click();
        EXPECT_EQ(w.getEvents()->getMode(), mode);
        int checked = 0;
        // The landmarks switch is still checked at this point, yet the count must be 1. So it has
        // to lie outside the group, or choosing a mode would also switch off the spots.
        for (QAbstractButton *b : w.modeGroup->buttons())
            checked += b->isChecked() ? 1 : 0;
        EXPECT_EQ(checked, 1);
        EXPECT_TRUE(button->isChecked());
    }
    // These two are switches, not modes. The virtual gel starts hidden and the spots start shown,
    // so one click each must turn the first on and the second off.
    w.tb_kavodra->click();
    EXPECT_TRUE(w.getExpGelPanel()->isPaintVirtualGel());
    w.tb_landmarks->click();
    EXPECT_FALSE(w.getExpGelPanel()->isPaintSpots());
    // The mode cursors of the window.
    const auto zoomIn = w.getEvents()->cursorForMode(expGelPanelEvents::ZOOMIN);
    const auto zoom = w.getEvents()->cursorForMode(expGelPanelEvents::ZOOM);
    // cursorForMode() can give an empty result, so both are checked before they are dereferenced.
    ASSERT_TRUE(zoomIn && zoom);
    EXPECT_EQ(zoomIn->hotSpot(), QPoint(14, 12));
    EXPECT_FALSE(zoomIn->pixmap().isNull());
    EXPECT_EQ(zoom->shape(), Qt::CrossCursor);
}

TEST(ExpGelFrame, MasterCallsAreForwardedOrAnswered)
{
    FrameFixture f;
    expGelFrame &w = *f.frame;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(w.getVisibleProteins(), f.master.getVisibleProteins());
    // The comparison above calls both the window and the master, and the captured text must be
    // this one line. So the window prints it once and the master adds nothing.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "expGelFrame getVisibleProteins()\n");
    EXPECT_EQ(w.getGroups(), f.master.getGroups());
    EXPECT_EQ(w.getAllProteins(), f.master.getAllProteins());
    EXPECT_EQ(w.getProteinList(), w.getList());
    EXPECT_EQ(w.getFrame(), &w);
    EXPECT_TRUE(w.getRcIn().isNull());
    EXPECT_TRUE(w.getRcOut().isNull());
    // The window accepts the call but does not keep the value: the string must still be null
    // afterwards.
    w.setRcIn(QStringLiteral("/x"));
    EXPECT_TRUE(w.getRcIn().isNull());
    ListSourceStub src;
    src.list = {f.proteins[0]};
    // The window passes the import on to its master, whose record must show the same name and the
    // same protein list, once.
    w.fireImport(&src, QStringLiteral("circle"));
    ASSERT_EQ(f.master.imports.size(), 1u);
    EXPECT_EQ(f.master.imports[0].name, QStringLiteral("circle"));
    EXPECT_EQ(f.master.imports[0].proteins, src.list);
}

TEST(ExpGelFrame, PlotRangesStartAtTheFirstProteinAndOnlyPositiveValuesLowerThem)
{
    // This is the fallback handed to plotRanges(). It is passed in every case, but may only show
    // in the result when there is no protein.
    const expGelFrame::PlotRanges empty{3.0, 10.0, 2000.0, 300000.0};
    auto cleaved = protein("c", 6.0f, 50000);
    cleaved->setCleavedIEP(4.2f);
    cleaved->setCleavedMW(45000);
    cleaved->setCleavagePosition(20, 0.9f);
    cleaved->setUseCleavedIEPWW(true);
    // Without this the third case could pass or fail on the plain values, and would say nothing
    // about mature ones.
    ASSERT_TRUE(cleaved->isCleaved());
    struct Case {
        const char *name;
        std::vector<ProteinPtr> proteins;
        expGelFrame::PlotRanges want;
    };
    // The first protein sets both ends of each range, and the others widen it. In the plain case
    // pI starts at 5.0 and grows to 4.0 and 9.5. In the mature case the second protein counts with
    // 4.2 and 45000, giving 4.2 to 5.0 and 20000 to 45000; its plain 6.0 and 50000 would give 5.0
    // to 6.0 and 20000 to 50000.
    const Case cases[] = {
        {"zero pI of the first protein stays the minimum",
         {protein("a", 0.0f, 0.0f), protein("b", 0.0f, 0.0f), protein("c", 6.5f, 40000)},
         {0.0, 6.5, 0.0, 40000}},
        {"plain values",
         {protein("a", 5.0f, 20000), protein("b", 9.5f, 90000), protein("c", 4.0f, 10000)},
         {4.0, 9.5, 10000, 90000}},
        {"mature values of a cleaved protein",
         {protein("a", 5.0f, 20000), cleaved},
         {4.2, 5.0, 20000, 45000}},
        {"no protein gives the overlay's ranges", {}, empty},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const expGelFrame::PlotRanges r = expGelFrame::plotRanges(c.proteins, empty);
        EXPECT_FLOAT_EQ(r.piMin, c.want.piMin);
        EXPECT_FLOAT_EQ(r.piMax, c.want.piMax);
        EXPECT_FLOAT_EQ(r.mwMin, c.want.mwMin);
        EXPECT_FLOAT_EQ(r.mwMax, c.want.mwMax);
    }
}

TEST(ExpGelFrame, WindowWithoutProteinsStillOpensAndCalibrates)
{
    // The prompter stands ready even though no question is expected. At the end its record must be
    // empty, which shows that neither opening nor calibrating raised a message.
    ScopedScriptedPrompter prompter;
    ExpMaster master;
    expGelFrame w(&master, whiteGel());
    EXPECT_TRUE(w.isLoaded());
    RegressionBean &bean = w.getRegressionBean();
    // The charts fall back to the overlay's own range.
    const extendedGel *g = w.getExpGelPanel()->getVirtualGel();
    std::vector<ProteinPtr> lm;
    // The calibration is run step by step: the landmarks first, then both regressions, and the
    // lines last, since the check below reads the x values of the pI line.
    bean.setLandmarks(fiveLandmarks(&lm));
    bean.makeLandmarks();
    bean.makePiRegression();
    bean.makeMwRegression();
    bean.makeRegressionLines();
    const std::vector<double> x = bean.getPiRegressionLineX();
    ASSERT_FALSE(x.empty());
    // Either of the overlay's two pH ends may be the smaller one, so the range is put in order
    // before comparing.
    EXPECT_FLOAT_EQ(x.front(), std::min(g->getPh1(), g->getPh2()));
    const double top = std::max(g->getPh1(), g->getPh2());
    // The last point may miss the upper end by a hundredth of the line's length. On a line from 3
    // to 10 that would be 0.07.
    EXPECT_NEAR(x.back(), top, (top - x.front()) / 100.0);
    EXPECT_TRUE(prompter->shown.isEmpty());
}

TEST(ExpGelFrame, ListClickFillsTheInfoPanelAndMarksOnlyAPlainRightClickOpensTheMenu)
{
    FrameFixture f;
    expGelFrame &w = *f.frame;
    // This protein has pI 7.5 and mass 60000 in plain form, and 6.25 and 55000 once cleaved, so
    // the panel's texts show which form was used for each field.
    auto cleaved = f.proteins[1];
    cleaved->setCleavedIEP(6.25f);
    cleaved->setCleavedMW(55000);
    cleaved->setCleavagePosition(20, 0.9f);
    cleaved->setUseCleavedIEPWW(true);
    cleaved->setOrganism(QStringLiteral("E. coli"));
    f.selectRows({cleaved, f.proteins[2]});
    // The click may change the selection itself, as Ctrl is held. So the expected protein is read
    // back from the window afterwards instead of being taken from the rows chosen above.
    f.clickList(Qt::LeftButton, Qt::ControlModifier);
    // The first selected row in list order decides the info panel.
    const ProteinPtr first = w.getSelectedProteins().front();
    EXPECT_EQ(w.pinfo_name->text(), first->getName());
    EXPECT_EQ(w.pinfo_name->toolTip(), first->getName());
    EXPECT_EQ(w.pinfo_shortname->text(), first->getShortName());
    // The same click must also carry the selection over to the overlay, in the same order as the
    // window reports it.
    EXPECT_EQ(w.getExpGelPanel()->getVirtualGel()->getMarkedProteins(), w.getSelectedProteins());

    w.setProteinInfo(cleaved);
    // The mature pI is shown, and red marks it as such. The mass is not switched over: it stays
    // the plain 60000, shown in thousands as 60.00.
    EXPECT_EQ(w.pinfo_iep->text(), QStringLiteral("6.25"));
    EXPECT_EQ(w.pinfo_iep->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_EQ(w.pinfo_mass->text(), QStringLiteral("60.00"));
    EXPECT_EQ(w.pinfo_organism->text(), QStringLiteral("E. coli"));
    w.setProteinInfo(f.proteins[0]);
    EXPECT_EQ(w.pinfo_iep->text(), QStringLiteral("5.00"));
    // The colour must go back to black for an uncleaved protein, or the red of the protein shown
    // before would stay.
    EXPECT_EQ(w.pinfo_iep->palette().color(QPalette::Text), QColor(Qt::black));
    // Null is a valid argument and empties the panel, including the tool tip, which would
    // otherwise still name the last protein.
    w.setProteinInfo(nullptr);
    for (QLineEdit *e :
         {w.pinfo_name, w.pinfo_shortname, w.pinfo_iep, w.pinfo_mass, w.pinfo_organism})
        EXPECT_TRUE(e->text().isEmpty());
    EXPECT_TRUE(w.pinfo_name->toolTip().isEmpty());

    // The click with Shift comes first, while the menu is still closed, so that a menu opened by
    // it would be noticed. The menu is hidden at the end so that it does not stay open over the
    // next test.
    f.clickList(Qt::RightButton, Qt::ShiftModifier);
    EXPECT_FALSE(w.Protein_Menu->isVisible());
    f.clickList(Qt::RightButton);
    EXPECT_TRUE(w.Protein_Menu->isVisible());
    w.Protein_Menu->hide();
}

TEST(ExpGelFrame, ContextMenuItemsActOnTheSelectedProteins)
{
    FrameFixture f;
    expGelFrame &w = *f.frame;
    QStringList top;
    for (QAction *a : w.Protein_Menu->actions())
        top << a->text();
    EXPECT_EQ(top, (QStringList{"Color", "Show Name", "Info", "View"}));
    QMenu *colors = w.Protein_Menu->actions()[0]->menu();
    ASSERT_TRUE(colors);
    QStringList colorItems;
    for (QAction *a : colors->actions())
        colorItems << a->text();
    EXPECT_EQ(colorItems, (QStringList{"RED", "BLUE", "GREEN", "BLACK", "Other"}));
    EXPECT_EQ(w.Protein_Menu->actions()[0]->toolTip(),
              QStringLiteral("choose a color for the selected proteins"));
    EXPECT_EQ(w.infoItem->toolTip(),
              QStringLiteral("open the info window for the selected protein"));

    const std::vector<ProteinPtr> two = {f.proteins[0], f.proteins[2]};
    f.selectRows(two);
    const std::pair<const char *, QColor> fixed[] = {
        {"RED", Qt::red}, {"BLUE", Qt::blue}, {"GREEN", Qt::green}, {"BLACK", Qt::black}};
    for (const auto &[item, color] : fixed) {
        w.color_actionPerformed(QLatin1String(item));
        for (const ProteinPtr &p : two)
            EXPECT_EQ(p->color, color) << item;
    }
    EXPECT_TRUE(f.prompter->shown.isEmpty());
    f.prompter->colors = {Prompter::Rgba::of(QColor(1, 2, 3))};
    w.color_actionPerformed(QStringLiteral("Other"));
    ASSERT_EQ(f.prompter->shown.size(), 1);
    EXPECT_EQ(f.prompter->shown[0].title, QStringLiteral("Select Color"));
    EXPECT_EQ(two[1]->color, QColor(1, 2, 3));
    // Cancel in the chooser changes no colour: the selected proteins keep
    // theirs, and so does the protein that is not selected.
    f.proteins[1]->color = QColor(Qt::magenta);
    w.color_actionPerformed(QStringLiteral("Other"));
    ASSERT_EQ(f.prompter->shown.size(), 2);
    for (const ProteinPtr &p : two)
        EXPECT_EQ(p->color, QColor(1, 2, 3));
    EXPECT_EQ(f.proteins[1]->color, QColor(Qt::magenta));

    // "Show Name" is ticked by the first selected protein.
    two[0]->paintText(true);
    two[1]->paintText(false);
    w.Protein_Menu_popupMenuWillBecomeVisible();
    EXPECT_TRUE(w.showNameItem->isChecked());
    w.showNameItem->trigger();
    EXPECT_FALSE(two[0]->isPaintText());
    EXPECT_FALSE(two[1]->isPaintText());
    w.showNameItem->trigger();
    EXPECT_TRUE(two[1]->isPaintText());
    EXPECT_FALSE(f.proteins[1]->isPaintText());

    // "Info" opens the details of the first selected protein over the window.
    EXPECT_TRUE(w.infoItem->isEnabled());
    w.infoItem->trigger();
    ProteinInfoDialog *info = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<ProteinInfoDialog *>(top); d && d->isVisible())
            info = d;
    ASSERT_TRUE(info);
    EXPECT_EQ(info->getProtein(), two[0]);
    EXPECT_EQ(info->windowTitle(), two[0]->getShortName());
    EXPECT_FALSE(info->isModal());
    EXPECT_EQ(info->parentWidget(), &w);
    info->close();

    // Without a selection nothing happens.
    w.getList()->selectionModel()->clearSelection();
    f.prompter->shown.clear();
    w.color_actionPerformed(QStringLiteral("Other"));
    EXPECT_TRUE(f.prompter->shown.isEmpty());
    w.Protein_Menu_popupMenuWillBecomeVisible();
    EXPECT_FALSE(w.showNameItem->isChecked());
    const int windows = QApplication::topLevelWidgets().size();
    w.infoItem->trigger();
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);

    // The view items choose the field the list shows and sorts by.
    QMenu *view = w.Protein_Menu->actions()[3]->menu();
    ASSERT_TRUE(view);
    const std::pair<const char *, int> fields[] = {
        {"name", 2}, {"accession", 1}, {"locus-tag", 3}, {"short-name", 0}};
    for (const auto &[text, code] : fields) {
        for (QAction *a : view->actions())
            if (a->text() == QLatin1String(text))
                a->trigger();
        EXPECT_EQ(w.getSorter()->getListField(), code) << text;
    }
    EXPECT_EQ(w.getSorter()->getObjectAt(0)->getShortName(), QStringLiteral("alpha"));
}

TEST(ExpGelFrame, SettingsDialogIsMadeOnceAndChangesTheOverlayLive)
{
    FrameFixture f;
    expGelFrame &w = *f.frame;
    extendedGel *overlay = w.getExpGelPanel()->getVirtualGel();
    overlay->setSpotColor(QColor(Qt::darkGreen));
    overlay->setSpotSize(7);
    w.button_settings->click();
    GelSettingsDialog *d = w.getSettingsDialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Settings"));
    EXPECT_FALSE(d->isModal());
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->sl_spotsize->value(), 7);
    EXPECT_EQ(d->sl_spotsize->slider()->minimum(), 0);
    EXPECT_EQ(d->sl_spotsize->slider()->maximum(), 100);
    EXPECT_EQ(d->sl_spotsize->toolTip(), QStringLiteral("Spot Size"));
    EXPECT_EQ(d->sl_spotsize->labels().value(50), QStringLiteral("50"));
    EXPECT_EQ(d->l_color->palette().color(QPalette::Window), QColor(Qt::darkGreen));
    EXPECT_EQ(d->b_spotcolor->text(), QStringLiteral("..."));
    EXPECT_EQ(d->b_close->text(), QStringLiteral("Close"));

    d->sl_spotsize->setValue(25);
    EXPECT_EQ(overlay->getSpotSize(), 25);
    f.prompter->colors = {Prompter::Rgba::of(QColor(Qt::magenta))};
    d->b_spotcolor->click();
    ASSERT_EQ(f.prompter->shown.size(), 1);
    EXPECT_EQ(f.prompter->shown[0].title, QStringLiteral("Spot color"));
    EXPECT_EQ(overlay->getSpotColor(), QColor(Qt::magenta));
    EXPECT_EQ(d->l_color->palette().color(QPalette::Window), QColor(Qt::magenta));
    // A cancelled chooser keeps the colour.
    d->b_spotcolor->click();
    EXPECT_EQ(overlay->getSpotColor(), QColor(Qt::magenta));

    d->b_close->click();
    EXPECT_FALSE(d->isVisible());
    w.button_settings->click();
    EXPECT_EQ(w.getSettingsDialog(), d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->sl_spotsize->value(), 25);
}

TEST(ExpGelFrame, SpotImportGoesToTheLastGroupNamedExactlyLandmarks)
{
    struct Case {
        const char *name;
        QStringList groupsBefore;
        int receiving; // index of the group that gets the protein; -1: a new one
    };
    // In the second case both index 0 and index 2 match, and the last match must win. In the third
    // case the name differs only in case, so a new group is made next to the old one.
    const Case cases[] = {{"none", {}, -1},
                          {"two of that name", {"landmarks", "other", "landmarks"}, 2},
                          {"capitals do not count", {"LANDMARKS"}, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new window and master for each case, so that groups and landmarks of one case cannot
        // reach the next.
        FrameFixture f;
        std::vector<ProteinGroup::GroupPtr> before;
        for (const QString &n : c.groupsBefore) {
            before.push_back(std::make_shared<ProteinGroupElement>(n));
            f.master.groups.add(before.back());
        }
        const int groupsAtStart = f.master.groups.size();
        // This tag ties the protein to the clipboard line below, which carries "b0001" inside a
        // longer text.
        f.proteins[0]->setLocusTag(QStringLiteral("b0001"));
        QGuiApplication::clipboard()->setText(QStringLiteral("gene b0001\t12.5\t7.49\n"));
        ProteinGroup::GroupPtr given;
        // The first function opens the dialog and the second works on it while it is open. The
        // group is copied into a variable outside, so the comparison further down does not need
        // the dialog any more.
        const bool shown = withModal<SpotImportDialog>(
            [&] { f.frame->tb_import->click(); },
            [&](SpotImportDialog *d) {
                EXPECT_EQ(d->windowTitle(), QStringLiteral("Spot-Import"));
                EXPECT_TRUE(d->isModal());
                given = d->getLandmarks();
                // The row has to be selected before the menu item is triggered, as in use by hand.
                // The results are checked only after the dialog is done.
                d->jTable1->selectionModel()->select(d->getModel()->index(0, 0),
                                                     QItemSelectionModel::ClearAndSelect);
                d->jMenuItem2->trigger();
                d->jButton1->click();
            });
        ASSERT_TRUE(shown);
        ProteinGroup::GroupPtr target;
        if (c.receiving < 0) {
            // Exactly one group is added, and at the end, so the last index gives the new one. Its
            // colour, transparency and visibility are the defaults for a group made by the import.
            EXPECT_EQ(f.master.groups.size(), groupsAtStart + 1);
            target = f.master.groups.get(f.master.groups.size() - 1);
            EXPECT_EQ(target->getGroupName(), QStringLiteral("landmarks"));
            EXPECT_EQ(target->getColor(), QColor(Qt::black));
            EXPECT_FLOAT_EQ(target->getTransparency(), 1.0f);
            EXPECT_TRUE(target->isVisible());
        } else {
            EXPECT_EQ(f.master.groups.size(), groupsAtStart);
            target = before[std::size_t(c.receiving)];
        }
        // The dialog must have been given the very group that receives the protein, not another
        // one of the same name.
        EXPECT_EQ(given, target);
        ASSERT_EQ(target->size(), 1);
        EXPECT_EQ(target->get(0), f.proteins[0]);
        const QList<Spot> spots = f.frame->getRegressionBean().getLandmarks();
        ASSERT_EQ(spots.size(), 1);
        EXPECT_EQ(spots[0].getProtein(), f.proteins[0]);
        // Coordinates are rounded to the nearest pixel, not cut off: 12.5 becomes 13 and 7.49
        // becomes 7.
        EXPECT_EQ(QPoint(spots[0].x(), spots[0].y()), QPoint(13, 7));
    }
}

TEST(ExpGelFrame, ExportGetsThePhAndMwAtTheViewsEdges)
{
    FrameFixture f;
    expGelFrame &w = *f.frame;
    expGelPanel *view = w.getExpGelPanel();
    // Before any calibration the ranges are not numbers.
    bool shown = withModal<ExportDialog>([&] { w.button_export->click(); },
                                         [&](ExportDialog *d) {
                                             EXPECT_EQ(d->windowTitle(), QStringLiteral("Export"));
                                             // Opening the export is allowed without a
                                             // calibration. The dialog then receives NaN for its
                                             // ranges, while the width and height of the view are
                                             // filled in as usual.
                                             EXPECT_TRUE(std::isnan(d->getPh1()));
                                             EXPECT_TRUE(std::isnan(d->getMw2()));
                                             EXPECT_EQ(d->gel_x->text().toInt(), view->width());
                                             EXPECT_EQ(d->gel_y->text().toInt(), view->height());
                                         });
    ASSERT_TRUE(shown);

    // The view hands the landmarks over to the calibration, so the regression can run on the
    // window's bean straight afterwards.
    view->setSpots(fiveLandmarks());
    ASSERT_TRUE(w.getRegressionBean().piRegression());
    const QSize s = view->size();
    shown = withModal<ExportDialog>(
        [&] { w.button_export->click(); },
        [&](ExportDialog *d) {
            // The left edge gives the first pH and the right edge the second. The masses run the
            // other way, since y grows downwards: the lower mass is read at the full height and
            // the higher one at y = 0.
            EXPECT_FLOAT_EQ(d->getPh1(), static_cast<float>(view->getpH(0)));
            EXPECT_FLOAT_EQ(d->getPh2(), static_cast<float>(view->getpH(s.width())));
            EXPECT_FLOAT_EQ(d->getMw1(), static_cast<float>(view->getMW(s.height())));
            EXPECT_FLOAT_EQ(d->getMw2(), static_cast<float>(view->getMW(0)));
            // Comparisons with NaN are false, so these two lines also show that the ranges have
            // become real numbers.
            EXPECT_LT(d->getPh1(), d->getPh2());
            EXPECT_LT(d->getMw1(), d->getMw2());
        });
    ASSERT_TRUE(shown);
}

TEST(ExpGelFrame, ReopenedLandmarksShowTheirFitInTheRegressionTab)
{
    // A project with landmarks: the regression tab and the status bar tell
    // the same, and too few landmarks leave both as they were.
    const struct {
        const char *what;
        int landmarks;
        bool charts;
    } cases[] = {{"five landmarks", 5, true}, {"one landmark", 1, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FrameFixture f;
        RegressionPanel *reg = f.frame->getRegressionPanel();
        ASSERT_EQ(reg->getShownComponent(), static_cast<QWidget *>(reg->start_label));
        f.frame->getExpGelPanel()->setSpots(fiveLandmarks().mid(0, c.landmarks));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !reg->isCalculating(); }, 20000));
        QApplication::processEvents();
        EXPECT_EQ(reg->getPiChart() != nullptr, c.charts);
        EXPECT_EQ(reg->getShownComponent() != static_cast<QWidget *>(reg->start_label), c.charts);
    }
}

TEST(ExpGelFrame, TwoWindowsNeverShareATransform)
{
    FrameFixture a;
    FrameFixture b;
    expGelPanel *va = a.frame->getExpGelPanel();
    expGelPanel *vb = b.frame->getExpGelPanel();
    // Within one window the image and the overlay use the same matrix object, so that they move
    // together. Between two windows the objects must differ.
    EXPECT_NE(va->getZoomImage()->getMatrix(), vb->getZoomImage()->getMatrix());
    EXPECT_EQ(va->getVirtualGel()->getMatrix(), va->getZoomImage()->getMatrix());
    // A copy of the second window's transform, taken before the first one zooms. Afterwards the
    // first must differ from it, while image and overlay of the second must still equal it.
    const QTransform before = vb->getZoomImage()->getMatrix()->matrix();
    va->Zoom(QRect(10, 10, va->width() / 4, va->height() / 4));
    EXPECT_NE(va->getZoomImage()->getMatrix()->matrix(), before);
    EXPECT_EQ(vb->getZoomImage()->getMatrix()->matrix(), before);
    EXPECT_EQ(vb->getVirtualGel()->getMatrix()->matrix(), before);
}

TEST(ExpGelFrame, WithoutAnImageItAsksAndGoesWhenNoneCanBeRead)
{
    QTemporaryDir dir;
    // The name promises a picture but the content is plain text. The chooser thus returns an
    // existing file that the image reader has to refuse.
    const QString text = dir.filePath(QStringLiteral("notes.png"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no picture");
    file.close();
    // The empty list stands for a cancelled chooser, the other for a file that cannot be read.
    // Both must end in the same way: one question for a file, then one error message.
    for (const QStringList &answers : {QStringList{}, QStringList{text}}) {
        SCOPED_TRACE(answers.join(QString()).toStdString());
        ScopedScriptedPrompter prompter;
        prompter->files = answers;
        ExpMaster master;
        // Created with new, because the window deletes itself when it gets no image; an object on
        // the stack would be destroyed a second time. The QPointer turns null once that has
        // happened.
        QPointer<expGelFrame> w = new expGelFrame(&master, QImage());
        EXPECT_FALSE(w->isLoaded());
        EXPECT_FALSE(w->isVisible());
        ASSERT_EQ(prompter->shown.size(), 2);
        EXPECT_EQ(prompter->shown[0].kind, QStringLiteral("file"));
        EXPECT_EQ(prompter->shown[1].text, QStringLiteral("Error loading image !"));
        EXPECT_EQ(prompter->shown[1].title, QStringLiteral("Error"));
        // A deferred deletion waits for the event loop, which does not run here. Sending these
        // events by hand carries it out now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull());
    }
}

TEST(ExpGelFrame, WithoutAnImageItReadsTheChosenFile)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("gel.png"));
    // The size differs from the 1000 x 800 gel used elsewhere, so finding 300 x 200 in the view
    // shows that the picture came from the file.
    ASSERT_TRUE(whiteGel(300, 200).save(png));
    ScopedScriptedPrompter prompter;
    prompter->files = {png};
    ExpMaster master;
    expGelFrame w(&master, QImage());
    EXPECT_TRUE(w.isLoaded());
    EXPECT_EQ(w.getExpGelPanel()->getGelImage().size(), QSize(300, 200));
}

TEST(ExpGelFrame, ScansAboveTheReadersDefaultLimitCanBeOpened)
{
    // 6000 x 6000 pixels take 144 MB as read, above the reader's 128 MB.
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("scan.png"));
    {
        // The inner block frees this large image before the window reads the file, so the two are
        // not held in memory together.
        QImage scan(6000, 6000, QImage::Format_RGB32);
        scan.fill(Qt::white);
        ASSERT_TRUE(scan.save(png));
    }
    // Has to be called before the window reads the file. The limit belongs to QImageReader as a
    // whole, not to one window, so it stays raised for what runs later in this program.
    expGelFrame::allowGelScans();
    EXPECT_GE(QImageReader::allocationLimit(), expGelFrame::IMAGE_ALLOCATION_LIMIT_MB);
    ScopedScriptedPrompter prompter;
    prompter->files = {png};
    ExpMaster master;
    expGelFrame w(&master, QImage());
    EXPECT_TRUE(w.isLoaded());
    EXPECT_EQ(w.getExpGelPanel()->getGelImage().size(), QSize(6000, 6000));
}

TEST(ExpGelFrame, SettingsDialogWithoutAnOverlayChangesNothing)
{
    ScopedScriptedPrompter prompter;
    const std::unique_ptr<QWidget> frame = GelSettingsDialog::main();
    ASSERT_TRUE(frame->isVisible());
    GelSettingsDialog *d = frame->findChild<GelSettingsDialog *>();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Settings"));
    d->sl_spotsize->setValue(40);
    prompter->colors = {Prompter::Rgba::of(QColor(Qt::cyan))};
    d->b_spotcolor->click();
    EXPECT_EQ(d->l_color->palette().color(QPalette::Window), QColor(Qt::cyan));
    GelSettingsDialog plain;
    EXPECT_EQ(plain.parentWidget(), nullptr);
    EXPECT_EQ(plain.sl_spotsize->value(), 0);
}
