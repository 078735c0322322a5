#pragma once
// The mouse handler of the gel panel: six mouse modes (nothing, rectangle
// zoom, rectangle select, click zoom in, click zoom out, drag to move), spot
// selection by click, the pH/MW read-out under the mouse, and the source of
// the import that turns a rectangle selection into a group.
//
// Qt's mouse events are turned into the handler's events by eventFilter
// through a GelMouseTranslator. The handlers can be called directly with a
// GelMouseEvent.

#include "gel/GelMouseTranslator.h"
#include "model/Masters.h"
#include "model/Protein.h"
#include "model/ProteinImport.h"

#include <QCursor>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <optional>
#include <vector>

class QAbstractItemView;
class QAbstractSlider;
class QLineEdit;
class QWidget;

namespace pelnora
{

class gel;

class GelPanelEvents : public QObject, public ProteinImport
{
    Q_OBJECT

  public:
    static constexpr int NOTHING = 0;
    static constexpr int ZOOM = 1;
    static constexpr int SELECT = 2;
    static constexpr int ZOOMIN = 3;
    static constexpr int ZOOMOUT = 4;
    static constexpr int MOVE = 5;
    // Zoom factor of a click.
    static constexpr double CLICK_ZOOM = 1.5;
    // Pick distance of a click in pixels.
    static constexpr int CLICK_RADIUS = 4;

    explicit GelPanelEvents(GUIMaster *master, QObject *parent = nullptr);
    ~GelPanelEvents() override;

    // Handles the mouse of w from now on.
    void listenTo(QWidget *w);

    virtual void mouseReleased(const GelMouseEvent &e);
    virtual void mouseEntered(const GelMouseEvent &e);
    virtual void mouseClicked(const GelMouseEvent &e);
    virtual void mouseMoved(const GelMouseEvent &e);
    virtual void mouseDragged(const GelMouseEvent &e);

    virtual void setpHMWOutput(QLineEdit *pHField, QLineEdit *MWField);
    virtual void setZoomoutCursor(const QCursor &c) { cursor_zoomout = c; }
    virtual void setZoominCursor(const QCursor &c) { cursor_zoomin = c; }
    virtual void setZoomCursor(const QCursor &c) { cursor_zoom = c; }
    virtual void setTimeSlider(QAbstractSlider *slider);
    // Stores nothing: the select mode shows the zoom cursor.
    virtual void setSelectCursor(const QCursor &) {}
    virtual void setMDMode(int m) { mode = m; }
    virtual void setDefaultCursor(const QCursor &c) { cursor_default = c; }
    virtual int getMDMode() const { return mode; }
    // The proteins of the last rectangle selection.
    std::vector<ProteinPtr> getList() const override { return Proteins; }

    void zoom_out(const GelMouseEvent &e, gel &g);
    void zoom_in(const GelMouseEvent &e, gel &g);
    void default_click(const GelMouseEvent &e, gel &g);
    // The list's selection plus view row index, scrolled to it; the gel marks the selection.
    void addSelectedIndices(gel &g, int index);
    void Zoom(gel &g);
    void Select(gel &g);

    bool isDragging() const { return dragging; }
    QPoint getZoomStart() const { return QPoint(zoom_x, zoom_y); }
    QPoint getZoomEnd() const { return QPoint(zoom_x2, zoom_y2); }
    // The cursor a mode shows on the gel; none = the gel's own cursor.
    std::optional<QCursor> cursorForMode(int m) const;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void clickZoom(const GelMouseEvent &e, gel &g, bool in);
    QAbstractItemView *listView() const;
    // View row of a protein of the list's model; -1 when it is not shown.
    int viewIndexOf(QAbstractItemView *list, const ProteinPtr &p) const;
    std::vector<int> selectedRows(QAbstractItemView *list) const;
    std::vector<ProteinPtr> selectedProteins(QAbstractItemView *list) const;
    void selectRows(QAbstractItemView *list, const std::vector<int> &rows) const;
    void scrollToRow(QAbstractItemView *list, int row) const;

    QPointer<QLineEdit> rcPH;
    QPointer<QLineEdit> rcMW;
    GUIMaster *master;
    int mode = NOTHING;
    int zoom_x = -1;
    int zoom_y = -1;
    int zoom_x2 = 0;
    int zoom_y2 = 0;
    QPointer<QAbstractSlider> time_slider;
    std::optional<QCursor> cursor_default = QCursor(Qt::ArrowCursor);
    std::optional<QCursor> cursor_move = QCursor(Qt::SizeAllCursor);
    std::optional<QCursor> cursor_zoom;
    std::optional<QCursor> cursor_zoomin;
    std::optional<QCursor> cursor_zoomout;
    std::vector<ProteinPtr> Proteins;
    bool dragging = false;

    GelMouseTranslator translator;
};

} // namespace pelnora
