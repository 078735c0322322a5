#pragma once
// The mouse handler of the experimental gel view. A mode chosen on the
// window's tool bar decides what a click or a drag does: place a landmark
// for the protein selected in the window's protein list, remove the
// landmark under the pointer, gather the proteins of a circle into a new
// group, zoom to a dragged rectangle, or zoom in or out by a fixed step. In
// every mode the pI and MW under the pointer go to the window's read-outs.
// It gives the view its cursors, among them one drawn at run time with the
// short name of the protein a click would place.
//
// Qt's events reach the handlers through eventFilter: a release without a
// drag since the press is also a click, motion with a button held is a drag.
// After a landmark change it asks for a new calibration through the
// regression request, which the window connects to its regression tab.

#include "calibration/RegressionBean.h"
#include "gel/GelMouseTranslator.h"
#include "model/ProteinImport.h"
#include "model/Masters.h"
#include "model/Protein.h"

#include <QCursor>
#include <QFont>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTransform>
#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QWidget;

namespace pelnora
{

class expGelPanel;
class ProteinGroupElement;
class Statusbar;

class expGelPanelEvents : public QObject, public ProteinImport
{
    Q_OBJECT

  public:
    static constexpr int ADDSPOTS = 0;
    static constexpr int DELSPOTS = 1;
    static constexpr int IDENTIFY = 2;
    static constexpr int ZOOM = 3;
    static constexpr int ZOOMIN = 4;
    static constexpr int ZOOMOUT = 5;
    // The zoom step of a click.
    static constexpr float zoom = 1.5f;
    // A selection or a zoom drag shorter than this does nothing.
    static constexpr double MIN_DRAG = 2.0;
    // Size of the landmark cursor and its hot spot.
    static constexpr int CURSOR_SIZE = 32;

    // Runs a calibration for a request whose source is the view; the window
    // connects it to its regression tab.
    using RegressionRequest = std::function<void(QObject *source)>;

    // bean must outlive the handler.
    expGelPanelEvents(GUIMaster *master, RegressionBean &bean, RegressionRequest request,
                      Statusbar *statusbar, QObject *parent = nullptr);
    ~expGelPanelEvents() override;

    void setRegressionRequest(RegressionRequest request) { reg_panel = std::move(request); }

    void setMode(int m) { mode = m; }
    int getMode() const { return mode; }
    void setpHMWOutput(QLineEdit *pH, QLineEdit *MW);
    void setZoominCursor(const QCursor &c) { cursor_zoomin = c; }
    void setZoomoutCursor(const QCursor &c) { cursor_zoomout = c; }
    void setZoomCursor(const QCursor &c) { cursor_zoom = c; }
    void setDefaultCursor(const QCursor &c) { cursor_default = c; }
    // Stores nothing: the identify mode shows the zoom cursor.
    void setSelectCursor(const QCursor &) {}
    // A transform kept for callers; the handler does not use it.
    QTransform getTransformMatrix() const { return transformMatrix; }
    void setTransformMatrix(const QTransform &t) { transformMatrix = t; }

    // The proteins of the last selection circle.
    std::vector<ProteinPtr> getList() const override { return list; }

    // The top-level window around w, or null.
    static QWidget *getFrame(QWidget *w);

    // Handlers; each acts only when the event's source is an expGelPanel.
    void mousePressed(const GelMouseEvent &e);
    void mouseReleased(const GelMouseEvent &e);
    void mouseClicked(const GelMouseEvent &e);
    void mouseDragged(const GelMouseEvent &e);
    void mouseMoved(const GelMouseEvent &e);
    void mouseEntered(const GelMouseEvent &e);
    void componentResized(const GelMouseEvent &e);

    // Where the current drag started; none outside a drag.
    std::optional<QPoint> getOrigin() const { return origin; }

    // The text of the landmark cursor in the font that fits it into width
    // pixels: bold "arial" of 10 pixels, one pixel smaller while the text is
    // wider, down to 1 pixel, where a text still too wide is elided.
    struct LandmarkLabel {
        QFont font;
        QString text;
    };
    static LandmarkLabel fitLandmarkLabel(const QString &text, int width);
    // The landmark cursor's picture for a text: a small black cross at the
    // hot spot (2, 2) and the text in blue.
    static QImage landmarkCursorImage(const QString &text);
    static QCursor landmarkCursor(const QString &text);
    // The eraser cursor from "/icons/eraser32.gif", made once; none (and a
    // line on standard error) when the picture cannot be read.
    static std::optional<QCursor> eraserCursor();
    // The cursor a mode shows on the view; none leaves the cursor as it is.
    std::optional<QCursor> cursorForMode(int m) const;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void addLandmark(expGelPanel &view, const QPoint &p);
    void deleteLandmark(expGelPanel &view, const QPoint &p);
    void requestRegression(expGelPanel &view);
    // The protein of the smallest selected row of the window's protein
    // list, read through the list's sorted view; null when none.
    ProteinPtr selectedProtein() const;
    bool proteinListEmpty() const;

    GUIMaster *master;
    RegressionBean &RegBean;
    RegressionRequest reg_panel;
    QPointer<Statusbar> statusbar;
    int mode = ADDSPOTS;
    QPointer<QLineEdit> rcph;
    QPointer<QLineEdit> rcMW;
    std::optional<QPoint> origin;
    std::vector<ProteinPtr> list;
    std::optional<QCursor> cursor_zoomin;
    std::optional<QCursor> cursor_zoomout;
    std::optional<QCursor> cursor_zoom;
    QCursor cursor_default = QCursor(Qt::ArrowCursor);
    QTransform transformMatrix;

    GelMouseTranslator translator;
};

} // namespace pelnora
