#include "expgel/expGelPanelEvents.h"

#include "base/Console.h"
#include "base/NumberText.h"
#include "base/Prompter.h"
#include "expgel/Statusbar.h"
#include "expgel/ZoomPanel.h"
#include "expgel/expGelPanel.h"
#include "gel/CombiListSorter.h"
#include "model/CombiList.h"
#include "model/ProteinGroup.h"
#include "model/ProteinGroupElement.h"
#include "render/ExpGelGeometry.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QEvent>
#include <QFontMetrics>
#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <cmath>
#include <memory>

namespace pelnora
{

namespace
{

expGelPanel *viewOf(const GelMouseEvent &e)
{
    return qobject_cast<expGelPanel *>(e.source);
}

double distance(const QPoint &a, const QPoint &b)
{
    return std::hypot(static_cast<double>(b.x() - a.x()), static_cast<double>(b.y() - a.y()));
}

const QString kLandmarks = QStringLiteral("landmarks");

// The last group of that name; case-sensitive or not.
ProteinGroup::GroupPtr findGroup(ProteinGroup *groups, Qt::CaseSensitivity cs)
{
    ProteinGroup::GroupPtr found;
    if (!groups)
        return found;
    for (const ProteinGroup::GroupPtr &g : *groups)
        if (g && g->getGroupName().compare(kLandmarks, cs) == 0)
            found = g;
    return found;
}

QAbstractItemView *proteinListOf(GUIMaster *master)
{
    return master ? qobject_cast<QAbstractItemView *>(master->getProteinList()) : nullptr;
}

} // namespace

expGelPanelEvents::expGelPanelEvents(GUIMaster *m, RegressionBean &bean, RegressionRequest request,
                                     Statusbar *bar, QObject *parent)
    : QObject(parent), master(m), RegBean(bean), reg_panel(std::move(request)), statusbar(bar),
      translator({[this](const GelMouseEvent &e) { mousePressed(e); },
                  [this](const GelMouseEvent &e) { mouseReleased(e); },
                  [this](const GelMouseEvent &e) { mouseClicked(e); },
                  [this](const GelMouseEvent &e) { mouseMoved(e); },
                  [this](const GelMouseEvent &e) { mouseDragged(e); },
                  [this](const GelMouseEvent &e) { mouseEntered(e); }})
{
}

expGelPanelEvents::~expGelPanelEvents() = default;

void expGelPanelEvents::setpHMWOutput(QLineEdit *pH, QLineEdit *MW)
{
    rcph = pH;
    rcMW = MW;
}

QWidget *expGelPanelEvents::getFrame(QWidget *w)
{
    return w ? w->window() : nullptr;
}

bool expGelPanelEvents::eventFilter(QObject *watched, QEvent *event)
{
    // The filter runs before the view's own handler. The base call below returns false, so the
    // view still gets the event after the handlers have acted on it.
    translator.translate(watched, event);
    if (event->type() == QEvent::Resize)
        componentResized(GelMouseEvent{watched, QPoint(), Qt::NoButton, Qt::NoModifier, 0});
    return QObject::eventFilter(watched, event);
}

void expGelPanelEvents::mousePressed(const GelMouseEvent &e)
{
    expGelPanel *view = viewOf(e);
    // A radius of 0 starts the circle at the pressed point; origin is left unset here and is taken
    // from the first drag event.
    if (view && mode == IDENTIFY)
        view->drawSelection(e.pos, 0);
}

void expGelPanelEvents::mouseDragged(const GelMouseEvent &e)
{
    expGelPanel *view = viewOf(e);
    if (!view || (mode != IDENTIFY && mode != ZOOM))
        return;
    if (!origin) {
        origin = e.pos;
        return;
    }
    if (mode == IDENTIFY)
        view->drawSelection(*origin, numtext::toInt(distance(*origin, e.pos)));
    else
        view->drawRectangle(gelview::dragRectangle(*origin, e.pos));
}

void expGelPanelEvents::mouseReleased(const GelMouseEvent &e)
{
    expGelPanel *view = viewOf(e);
    if (!view)
        return;
    if (origin && (mode == IDENTIFY || mode == ZOOM)) {
        const QPoint from = *origin;
        const double d = distance(from, e.pos);
        if (d >= MIN_DRAG) {
            if (mode == IDENTIFY) {
                list = view->getSelectedProteins(from, numtext::toInt(d));
                if (!list.empty()) {
                    QString name;
                    if (Prompter::instance().input(
                            getFrame(view), QStringLiteral("Please enter a group name:"),
                            QStringLiteral("Group name"), QString(), &name) &&
                        master)
                        master->fireImport(this, name);
                }
            } else {
                const QRect r = gelview::dragRectangle(from, e.pos);
                view->drawRectangle(r);
                view->Zoom(r);
            }
        }
    }
    origin.reset();
    view->repaint();
}

void expGelPanelEvents::mouseClicked(const GelMouseEvent &e)
{
    expGelPanel *view = viewOf(e);
    if (!view)
        return;
    switch (mode) {
    case ADDSPOTS:
        addLandmark(*view, e.pos);
        break;
    case DELSPOTS:
        deleteLandmark(*view, e.pos);
        break;
    case ZOOMIN:
        view->Zoom(gelview::zoomInRect(e.pos, view->size()));
        break;
    case ZOOMOUT:
        view->Zoom(gelview::zoomOutRect(e.pos, view->size()));
        break;
    default:
        break;
    }
}

void expGelPanelEvents::mouseMoved(const GelMouseEvent &e)
{
    expGelPanel *view = viewOf(e);
    if (!view || !rcph || !rcMW || !view->getZoomImage())
        return;
    const QPoint q = view->getZoomImage()->getImageCoordinates(e.pos);
    // A value the calibration cannot give (none yet, or a model that has no
    // inverse) shows as nothing.
    const auto text = [](double v) {
        return std::isfinite(v) ? numtext::format(v, QStringLiteral("0.00")) : QString();
    };
    rcph->setText(text(view->getpH(q.x())));
    rcMW->setText(text(view->getMW(q.y()) / 1000.0));
}

void expGelPanelEvents::mouseEntered(const GelMouseEvent &e)
{
    expGelPanel *view = viewOf(e);
    if (!view)
        return;
    // The cursor is chosen on entry; setMode alone does not change it while the pointer is already
    // inside.
    if (const std::optional<QCursor> c = cursorForMode(mode))
        view->setCursor(*c);
}

void expGelPanelEvents::componentResized(const GelMouseEvent &e)
{
    if (expGelPanel *view = viewOf(e))
        view->updateScrollBars();
}

std::optional<QCursor> expGelPanelEvents::cursorForMode(int m) const
{
    switch (m) {
    case ADDSPOTS: {
        // An empty list gives no cursor, while a filled list without a selection gives the label
        // Select.
        if (proteinListEmpty())
            return std::nullopt;
        const ProteinPtr p = selectedProtein();
        return landmarkCursor(p ? p->getShortName() : QStringLiteral("Select"));
    }
    case DELSPOTS:
        return eraserCursor();
    case IDENTIFY:
    case ZOOM:
        // The zoom cursors are optional: until their setter has been called they yield no value
        // and the view keeps its cursor.
        return cursor_zoom;
    case ZOOMIN:
        return cursor_zoomin;
    case ZOOMOUT:
        return cursor_zoomout;
    default:
        return cursor_default;
    }
}

bool expGelPanelEvents::proteinListEmpty() const
{
    QAbstractItemView *v = proteinListOf(master);
    return !v || !v->model() || v->model()->rowCount() == 0;
}

ProteinPtr expGelPanelEvents::selectedProtein() const
{
    QAbstractItemView *v = proteinListOf(master);
    if (!v || !v->model() || !v->selectionModel())
        return nullptr;
    int row = -1;
    // selectedIndexes has no guaranteed order, so the smallest row is searched for: rows 7, 3 and
    // 5 give 3.
    for (const QModelIndex &i : v->selectionModel()->selectedIndexes())
        if (row < 0 || i.row() < row)
            row = i.row();
    if (row < 0)
        return nullptr;
    QAbstractItemModel *model = v->model();
    // The row counts in the order shown, so it must be translated back to the list.
    // CombiListSorter is itself a proxy model and is tried first, because its getObjectAt does the
    // mapping and the range checks.
    if (auto *sorter = qobject_cast<CombiListSorter *>(model))
        return sorter->getObjectAt(row);
    if (auto *proxy = qobject_cast<QAbstractProxyModel *>(model)) {
        auto *combi = qobject_cast<CombiList *>(proxy->sourceModel());
        const int source = proxy->mapToSource(proxy->index(row, 0)).row();
        return combi && source >= 0 && source < combi->size() ? combi->get(source) : nullptr;
    }
    if (auto *combi = qobject_cast<CombiList *>(model))
        return row < combi->size() ? combi->get(row) : nullptr;
    return nullptr;
}

void expGelPanelEvents::addLandmark(expGelPanel &view, const QPoint &p)
{
    ProteinGroupElement *all = master ? master->getAllProteins() : nullptr;
    // A protein found here implies a master, which is why master is used below without another
    // test.
    const ProteinPtr protein = all && all->size() > 0 ? selectedProtein() : nullptr;
    if (!protein) {
        Prompter::instance().message(getFrame(&view), QStringLiteral("No protein selected !"),
                                     QStringLiteral("Error"), Prompter::Icon::Error);
        return;
    }
    if (!view.getZoomImage())
        return;
    const QPoint q = view.getZoomImage()->getImageCoordinates(p);
    // The spot is stored in image pixels, so it keeps its place when the view is zoomed.
    RegBean.addLandmark(Spot(q.x(), q.y(), protein));

    ProteinGroup *groups = master->getGroups();
    ProteinGroup::GroupPtr group = findGroup(groups, Qt::CaseInsensitive);
    if (!group && groups) {
        group = std::make_shared<ProteinGroupElement>(kLandmarks);
        group->setColor(QColor(Qt::black));
        group->setTransparency(1.0f);
        group->setVisible(true);
        groups->add(group);
    }
    if (group)
        group->add(protein);
    requestRegression(view);
}

void expGelPanelEvents::deleteLandmark(expGelPanel &view, const QPoint &p)
{
    if (!view.getZoomImage())
        return;
    const QList<Spot> spots = RegBean.getLandmarks();
    // The hit test gets the pointer in view coordinates together with the image transform, so the
    // landmarks are not converted here; a negative result means none was hit.
    const int hit = gelview::landmarkHit(spots, view.getZoomImage()->getMatrix()->matrix(), p);
    if (hit < 0)
        return;
    // A copy, so the protein is still at hand after the bean has dropped the landmark.
    const Spot spot = spots[hit];
    RegBean.delLandmark(spot);
    if (const ProteinGroup::GroupPtr group =
            findGroup(master ? master->getGroups() : nullptr, Qt::CaseSensitive))
        group->remove(spot.getProtein());
    requestRegression(view);
}

void expGelPanelEvents::requestRegression(expGelPanel &view)
{
    // Calling an empty std::function would throw std::bad_function_call.
    if (reg_panel)
        reg_panel(&view);
}

expGelPanelEvents::LandmarkLabel expGelPanelEvents::fitLandmarkLabel(const QString &text, int width)
{
    QFont font(QStringLiteral("arial"));
    font.setBold(true);
    int size = 10;
    font.setPixelSize(size);
    while (size > 1 && QFontMetrics(font).horizontalAdvance(text) > width) {
        --size;
        font.setPixelSize(size);
    }
    const QFontMetrics fm(font);
    if (fm.horizontalAdvance(text) <= width)
        return LandmarkLabel{font, text};
    return LandmarkLabel{font, fm.elidedText(text, Qt::ElideRight, width)};
}

QImage expGelPanelEvents::landmarkCursorImage(const QString &text)
{
    QImage image(CURSOR_SIZE, CURSOR_SIZE, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter g(&image);
    g.setPen(QPen(Qt::black, 0));
    g.drawLine(2, 0, 2, 4);
    g.drawLine(0, 2, 4, 2);
    const LandmarkLabel label = fitLandmarkLabel(text, CURSOR_SIZE - 4);
    g.setFont(label.font);
    g.setPen(QPen(Qt::blue, 0));
    // drawText takes the baseline, so the text starts at x = 3 and sits below the cross. With the
    // limit of 28 pixels it ends by x = 31, inside the 32-pixel image.
    g.drawText(QPoint(3, QFontMetrics(label.font).height() + 3), label.text);
    return image;
}

QCursor expGelPanelEvents::landmarkCursor(const QString &text)
{
    return QCursor(QPixmap::fromImage(landmarkCursorImage(text)), 2, 2);
}

std::optional<QCursor> expGelPanelEvents::eraserCursor()
{
    // Made once and kept for the rest of the program (never destroyed, so
    // it does not outlive the application object's pixmap support).
    static QCursor *removeCursor = nullptr;
    if (!removeCursor) {
        const QPixmap eraser(QStringLiteral(":/icons/eraser32.gif"));
        if (eraser.isNull()) {
            console::err(QStringLiteral("cannot make the eraser cursor: the image "
                                        "/icons/eraser32.gif is missing or unreadable"));
            return std::nullopt;
        }
        removeCursor = new QCursor(eraser, 0, 31);
    }
    return *removeCursor;
}

} // namespace pelnora
