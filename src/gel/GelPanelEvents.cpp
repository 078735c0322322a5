#include "gel/GelPanelEvents.h"

#include "base/NumberText.h"
#include "gel/gel.h"
#include "model/GelDefaults.h"
#include "render/gelSettings.h"
#include "model/CombiList.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QAbstractSlider>
#include <QEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pelnora
{

namespace
{

// Natural logarithm, worked out in double and rounded to float. Equal steps on this scale are
// equal ratios of mass, which is why panning and zooming add and subtract here; v must be above
// zero.
float lnf(float v)
{
    return static_cast<float>(std::log(static_cast<double>(v)));
}

float expf(float v)
{
    return static_cast<float>(std::exp(static_cast<double>(v)));
}

// Null for events on the panel, which is listened to as well but is not a gel.
gel *gelOf(const GelMouseEvent &e)
{
    return qobject_cast<gel *>(e.source);
}

} // namespace

// The handlers stand in the order pressed, released, clicked, moved, dragged, entered. Presses
// have none: a drag takes its start from its first drag event.
GelPanelEvents::GelPanelEvents(GUIMaster *m, QObject *parent)
    : QObject(parent), master(m),
      translator({nullptr, [this](const GelMouseEvent &e) { mouseReleased(e); },
                  [this](const GelMouseEvent &e) { mouseClicked(e); },
                  [this](const GelMouseEvent &e) { mouseMoved(e); },
                  [this](const GelMouseEvent &e) { mouseDragged(e); },
                  [this](const GelMouseEvent &e) { mouseEntered(e); }})
{
}

GelPanelEvents::~GelPanelEvents() = default;

void GelPanelEvents::listenTo(QWidget *w)
{
    if (!w)
        return;
    w->installEventFilter(this);
    // Without tracking, Qt reports motion only while a button is held, and the pH and mass fields
    // would not follow the pointer.
    w->setMouseTracking(true);
}

bool GelPanelEvents::eventFilter(QObject *watched, QEvent *event)
{
    translator.translate(watched, event);
    // The base filter returns false, so the widget still receives the event itself.
    return QObject::eventFilter(watched, event);
}

void GelPanelEvents::setpHMWOutput(QLineEdit *pHField, QLineEdit *MWField)
{
    rcPH = pHField;
    rcMW = MWField;
}

void GelPanelEvents::setTimeSlider(QAbstractSlider *slider)
{
    time_slider = slider;
}

std::optional<QCursor> GelPanelEvents::cursorForMode(int m) const
{
    switch (m) {
    case ZOOM:
    case SELECT:
        return cursor_zoom;
    case ZOOMIN:
        return cursor_zoomin;
    case ZOOMOUT:
        return cursor_zoomout;
    case MOVE:
        return cursor_move;
    default:
        return cursor_default;
    }
}

void GelPanelEvents::mouseEntered(const GelMouseEvent &e)
{
    gel *g = gelOf(e);
    if (!g)
        return;
    if (const std::optional<QCursor> c = cursorForMode(mode))
        g->setCursor(*c);
    else
        g->unsetCursor();
}

void GelPanelEvents::mouseMoved(const GelMouseEvent &e)
{
    gel *g = gelOf(e);
    if (!g || !rcPH || !rcMW)
        return;
    const float ph1 = g->getPh1();
    const float ph2 = g->getPh2();
    const float pH =
        ph1 + static_cast<float>(e.pos.x()) * (ph2 - ph1) / static_cast<float>(g->width());
    const float mw = g->getMass(e.pos.y()) / 1000.0f;
    rcPH->setText(numtext::format(pH, QStringLiteral("0.00")));
    rcMW->setText(numtext::format(mw, QStringLiteral("0.00")));
}

void GelPanelEvents::mouseClicked(const GelMouseEvent &e)
{
    gel *g = gelOf(e);
    if (!g)
        return;
    if (mode == ZOOMIN)
        zoom_in(e, *g);
    else if (mode == ZOOMOUT)
        zoom_out(e, *g);
    else
        default_click(e, *g);
}

QAbstractItemView *GelPanelEvents::listView() const
{
    return master ? qobject_cast<QAbstractItemView *>(master->getProteinList()) : nullptr;
}

// Finds the protein's position in the CombiList and, if the view shows a proxy, maps it to the
// proxy's row. Gives -1 when there is no usable model or the list lacks the protein.
int GelPanelEvents::viewIndexOf(QAbstractItemView *list, const ProteinPtr &p) const
{
    if (!list || !list->model())
        return -1;
    QAbstractItemModel *model = list->model();
    auto *proxy = qobject_cast<QAbstractProxyModel *>(model);
    auto *combi = qobject_cast<CombiList *>(proxy ? proxy->sourceModel() : model);
    if (!combi)
        return -1;
    const int row = combi->indexOf(p);
    if (row < 0)
        return -1;
    if (!proxy)
        return row;
    // An invalid index has row -1, so a protein that the proxy does not show also gives -1.
    return proxy->mapFromSource(combi->index(row, 0)).row();
}

std::vector<int> GelPanelEvents::selectedRows(QAbstractItemView *list) const
{
    std::vector<int> rows;
    if (!list || !list->selectionModel())
        return rows;
    for (const QModelIndex &i : list->selectionModel()->selectedIndexes())
        rows.push_back(i.row());
    // A row with several selected columns appears once per column, so repeats are removed after
    // sorting.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

std::vector<ProteinPtr> GelPanelEvents::selectedProteins(QAbstractItemView *list) const
{
    std::vector<ProteinPtr> result;
    if (!list || !list->model())
        return result;
    QAbstractItemModel *model = list->model();
    auto *proxy = qobject_cast<QAbstractProxyModel *>(model);
    auto *combi = qobject_cast<CombiList *>(proxy ? proxy->sourceModel() : model);
    if (!combi)
        return result;
    for (int r : selectedRows(list)) {
        int row = r;
        // The way back from viewIndexOf: view row to list position. A row that cannot be mapped
        // gives -1 and is left out below.
        if (proxy)
            row = proxy->mapToSource(proxy->index(r, 0)).row();
        if (row >= 0 && row < combi->size())
            result.push_back(combi->get(row));
    }
    return result;
}

void GelPanelEvents::selectRows(QAbstractItemView *list, const std::vector<int> &rows) const
{
    if (!list || !list->selectionModel() || !list->model())
        return;
    QAbstractItemModel *model = list->model();
    // A QListView shows a single column of its model, and the selected index has to lie in that
    // one; other views use column 0.
    const int column = [&] {
        if (auto *lv = qobject_cast<QListView *>(list))
            return lv->modelColumn();
        return 0;
    }();
    QItemSelection selection;
    for (int r : rows) {
        if (r < 0 || r >= model->rowCount())
            continue;
        const QModelIndex i = model->index(r, column);
        selection.select(i, i);
    }
    // Replaces the old selection. With no valid row the selection is empty and the list ends up
    // cleared, which default_click uses for proteins missing from the list.
    list->selectionModel()->select(selection,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void GelPanelEvents::scrollToRow(QAbstractItemView *list, int row) const
{
    if (!list || !list->model() || row < 0)
        return;
    const int column = [&] {
        if (auto *lv = qobject_cast<QListView *>(list))
            return lv->modelColumn();
        return 0;
    }();
    list->scrollTo(list->model()->index(row, column));
}

void GelPanelEvents::addSelectedIndices(gel &g, int index)
{
    QAbstractItemView *list = listView();
    std::vector<int> rows = selectedRows(list);
    // A negative index adds nothing; the present selection is then set again and marked.
    if (index >= 0 && std::find(rows.begin(), rows.end(), index) == rows.end())
        rows.push_back(index);
    selectRows(list, rows);
    scrollToRow(list, index);
    g.setMarkedProteins(selectedProteins(list));
}

void GelPanelEvents::default_click(const GelMouseEvent &e, gel &g)
{
    QAbstractItemView *list = listView();
    g.repaint();
    const int x = e.pos.x();
    const int y = e.pos.y();
    // Searches a square around the pointer, so a click close to a spot still hits it.
    const std::vector<ProteinPtr> hits = g.getSelectedProteins(x - CLICK_RADIUS, y - CLICK_RADIUS,
                                                               x + CLICK_RADIUS, y + CLICK_RADIUS);
    // A click on empty ground clears the information, the list selection and the marks. It returns
    // before the menu code, so a right click there opens no menu.
    if (hits.empty()) {
        if (master)
            master->setProteinInfo(nullptr, nullptr);
        if (list && list->selectionModel())
            list->selectionModel()->clearSelection();
        g.setMarkedProteins({});
        return;
    }
    const ProteinPtr &first = hits.front();
    if (e.button == Qt::RightButton && e.modifiers == Qt::NoModifier) {
        // With two or more rows selected, a right click leaves the selection alone, so the menu
        // opens over the whole group. Otherwise the protein under the pointer is selected first.
        if (selectedRows(list).size() <= 1) {
            const int row = viewIndexOf(list, first);
            selectRows(list, row >= 0 ? std::vector<int>{row} : std::vector<int>{});
            scrollToRow(list, row);
            if (master)
                master->setProteinInfo(first, nullptr);
        }
        if (master)
            master->showProteinMenu(&g, e.pos);
        return;
    }
    // Control adds the first hit to the selection and never removes one; a protein that is already
    // selected stays so.
    if (e.modifiers & Qt::ControlModifier) {
        const int row = viewIndexOf(list, first);
        std::vector<int> rows = selectedRows(list);
        if (row >= 0 && std::find(rows.begin(), rows.end(), row) == rows.end())
            rows.push_back(row);
        selectRows(list, rows);
        scrollToRow(list, row);
        if (master)
            master->setProteinInfo(first, nullptr);
        // Marks follow the list, so a hit that the list does not hold is not marked. Without a
        // list the hit itself is marked.
        g.setMarkedProteins(list ? selectedProteins(list) : std::vector<ProteinPtr>{first});
    } else {
        std::vector<int> rows;
        // A plain click selects all hits in the square, not just the first; the first one is
        // scrolled to and shown in the information.
        for (const ProteinPtr &p : hits) {
            const int row = viewIndexOf(list, p);
            if (row >= 0)
                rows.push_back(row);
        }
        selectRows(list, rows);
        scrollToRow(list, viewIndexOf(list, first));
        if (master)
            master->setProteinInfo(first, nullptr);
        g.setMarkedProteins(list ? selectedProteins(list) : hits);
    }
    // A double click opens the details; the second argument tells the
    // master so (any non-null object).
    if (e.clickCount == 2 && master)
        master->setProteinInfo(first, &g);
}

void GelPanelEvents::clickZoom(const GelMouseEvent &e, gel &g, bool in)
{
    // The mass span is taken in logarithms, so a zoom step changes the ratio of top to bottom
    // mass.
    const double span = std::fabs(std::log(static_cast<double>(g.getMass1())) -
                                  std::log(static_cast<double>(g.getMass2())));
    const double phSpan = std::fabs(static_cast<double>(g.getPh2() - g.getPh1()));
    const float r = static_cast<float>(in ? span / CLICK_ZOOM : span * CLICK_ZOOM);
    const float pr = static_cast<float>(in ? phSpan / CLICK_ZOOM : phSpan * CLICK_ZOOM);
    const int x = e.pos.x();
    const int y = e.pos.y();
    const float w = static_cast<float>(g.width());
    const float h = static_cast<float>(g.height());
    // Keeps the pH under the pointer at the same pixel. At x = 350 of 700 on pH 6.5, a new span of
    // 3.5 starts at 6.5 - 1.75 = 4.75 and ends at 8.25.
    const float newPh1 = g.getPh(x) - static_cast<float>(x) * pr / w;
    const float newPh2 = newPh1 + pr;
    // The same for the mass: at y = 100 of 400 with a new span of 2, the top lies 0.5 above the
    // logarithm under the pointer and the bottom 1.5 below it.
    const float lnTop = lnf(g.getMass(y)) + static_cast<float>(y) * r / h;
    const float lnBottom = lnTop - r;
    g.setGel(expf(lnBottom), expf(lnTop), newPh1, newPh2);
    g.repaint();
}

void GelPanelEvents::zoom_in(const GelMouseEvent &e, gel &g)
{
    clickZoom(e, g, true);
}

void GelPanelEvents::zoom_out(const GelMouseEvent &e, gel &g)
{
    clickZoom(e, g, false);
}

void GelPanelEvents::mouseDragged(const GelMouseEvent &e)
{
    if (mode != ZOOM && mode != SELECT && mode != MOVE)
        return;
    gel *g = gelOf(e);
    if (!g)
        return;
    const int x = e.pos.x();
    const int y = e.pos.y();
    if (!dragging) {
        zoom_x = x;
        zoom_y = y;
        dragging = true;
        return;
    }
    // The band runs between the two corners whichever way the mouse went.
    const int x1 = std::min(zoom_x, x), x2 = std::max(zoom_x, x);
    const int y1 = std::min(zoom_y, y), y2 = std::max(zoom_y, y);
    if (mode == ZOOM) {
        g->drawRect(x1, y1, x2, y2);
        return;
    }
    if (mode == SELECT) {
        g->drawRect(QRect(x1, y1, x2 - x1, y2 - y1), false);
        return;
    }
    // Move: pan by the motion since the last event.
    const float dPh = std::fabs(g->getPh(zoom_x) - g->getPh(x));
    const float dLn = std::fabs(lnf(g->getMass(zoom_y)) - lnf(g->getMass(y)));
    float lnBottom = lnf(g->getMass(g->height()));
    float lnTop = lnf(g->getMass(0));
    if (zoom_y < y) {
        lnBottom += dLn;
        lnTop += dLn;
    } else {
        lnBottom -= dLn;
        lnTop -= dLn;
    }
    if (lnBottom <= 0.0f) {
        // The bottom stops at 1 Da; the top keeps the span.
        lnTop -= lnBottom;
        lnBottom = 0.0f;
    }
    const float left = g->getPh(0);
    const float right = g->getPh(g->width());
    const bool ascending = g->getPh(1) >= g->getPh(0);
    const bool towardsRight = zoom_x < x;
    const float shift = (ascending == towardsRight) ? -dPh : dPh;
    zoom_x = x;
    zoom_y = y;
    g->setGel(gelSettings(expf(lnTop), expf(lnBottom), left + shift, right + shift));
}

void GelPanelEvents::mouseReleased(const GelMouseEvent &e)
{
    gel *g = gelOf(e);
    if (!g || !dragging)
        return;
    const int x = e.pos.x();
    const int y = e.pos.y();
    if (std::abs(x - zoom_x) < 2 && std::abs(y - zoom_y) < 2) {
        g->repaint();
    } else {
        // A drag up or to the left means the same rectangle as one down and
        // to the right: the start corner becomes the top-left one.
        zoom_x2 = std::max(zoom_x, x);
        zoom_y2 = std::max(zoom_y, y);
        zoom_x = std::min(zoom_x, x);
        zoom_y = std::min(zoom_y, y);
        if (mode == ZOOM)
            Zoom(*g);
        else if (mode == SELECT)
            Select(*g);
    }
    dragging = false;
}

void GelPanelEvents::Zoom(gel &g)
{
    dragging = false;
    g.setCorrection(1.0f);
    if (time_slider)
        time_slider->setValue(100);
    const float m1 = g.getMass(zoom_y);
    const float m2 = g.getMass(zoom_y2);
    if (std::fabs(m1 - m2) > 1.0f)
        g.setGel(m1, m2, 0.0f, geldefaults::CALIBRATION_LENGTH,
                 geldefaults::CALIBRATION_LENGTH);
    const float p1 = g.getPh(zoom_x);
    const float p2 = g.getPh(zoom_x2);
    if (std::fabs(p1 - p2) > 0.1f)
        g.setPhRange(p1, p2);
    g.repaint();
}

void GelPanelEvents::Select(gel &g)
{
    // Filled before fireImport, which receives this object as its source.
    Proteins = g.getSelectedProteins(zoom_x, zoom_y, zoom_x2, zoom_y2);
    if (master)
        master->fireImport(this, QString());
    g.repaint();
}

} // namespace pelnora
