#pragma once
// The plain arithmetic of the experimental gel view: its image-to-screen
// transform, its scroll bars, zoom steps and rectangles, the landmark hit
// test and the selection circle with its error ranges. Screen coordinates
// are those of the view; image coordinates are pixels of the unzoomed image.

#include "model/Spot.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QTransform>

namespace pelnora::gelview
{

// Bounds of one zoom step's factor.
constexpr double ZOOM_MIN = 0.01;
constexpr double ZOOM_MAX = 100.0;
// The step of a click in the zoom-in and zoom-out modes.
constexpr float ZOOM_STEP = 1.5f;
// A landmark is hit when the click is closer than this on both axes.
constexpr int HIT_DISTANCE = 5;
// Half the length of a landmark's cross, and where its name starts.
constexpr int CROSS_HALF = 5;
constexpr int NAME_OFFSET = 8;
// Unit increment of the scroll bars in zoomed pixels.
constexpr int SCROLL_UNIT = 5;

// The transform that puts image point (x, y) at the view's top-left corner
// at the given magnifications: q maps to (magX * (q.x - x), magY * (q.y - y)).
QTransform imagePosTransform(int x, int y, double magX, double magY);

// One scroll bar: maximum = hidden + block (the end of the range including
// the visible amount), block increment = visible amount; the value runs
// from 0 to hidden, the number of zoomed pixels hidden to the left (or top).
struct ScrollBarSetup {
    int maximum = 0;
    int block = 0;
    int visible = 0;
    bool enabled = false;
    int hidden = 0;
    int valueMax() const { return hidden; }
};

struct ScrollBars {
    int ratio = 1;
    ScrollBarSetup horizontal;
    ScrollBarSetup vertical;
};

// The scroll bars of a zoomed image of size preferred in a view of size
// view. The ratio of zoomed width to view width (at least 1, and 1 while the
// view has no width yet) divides the hidden amount into block increments on
// both bars. Sums are taken in 64 bits and end at the largest int.
ScrollBars scrollBarsFor(const QSize &preferred, const QSize &view);

// The factor of one zoom step to the screen rectangle r in a view of size
// view: the smaller of the two size ratios, kept within ZOOM_MIN..ZOOM_MAX.
double zoomStep(const QSize &view, const QRect &r);

// The rectangles a click at p asks to zoom to in a view of size view:
// zooming in by ZOOM_STEP keeps the image point under p where it is,
// zooming out keeps the point at the view's top-left corner.
QRect zoomInRect(const QPoint &p, const QSize &view);
QRect zoomOutRect(const QPoint &p, const QSize &view);

// The rectangle of a drag from origin to pointer with a width and height of
// 0 or more, whichever way the drag went.
QRect dragRectangle(const QPoint &origin, const QPoint &pointer);

// The first of spots whose screen point (through matrix) lies closer than
// HIT_DISTANCE to p on both axes; -1 when none does.
int landmarkHit(const QList<Spot> &spots, const QTransform &matrix, const QPoint &p);

// The selection circle around a screen point with the calibration's
// confidence and prediction extents there, in screen pixels: cu and cl to the
// right and left (pI), mu and ml downwards and upwards (MW); pu, pl, qu, ql
// the same for the prediction band.
struct SelectionCircle {
    QPoint centre;
    int radius = 0;
    double cu = 0, cl = 0, mu = 0, ml = 0;
    double pu = 0, pl = 0, qu = 0, ql = 0;
    // Proteins inside the circle.
    int count = 0;

    // Bounding boxes of the confidence and the prediction ellipse.
    QRectF confidenceBox() const;
    QRectF predictionBox() const;
    // Red when the circle does not cover the confidence range, orange when
    // it covers that but not the prediction range, else green (also when
    // the extents are not numbers).
    QColor colour() const;
    // Baseline start of the count label, up and to the right of the circle.
    QPoint labelPosition() const;
};

// The band values of one axis at a point, in image pixels.
struct BandValues {
    double confUp = 0, confLo = 0, predUp = 0, predLo = 0;
};

// The circle of radius r around screen point p, whose image point is
// image, at magnification mag, with the pI band values (image columns) and
// the MW band values (image rows) there.
SelectionCircle selectionCircle(const QPoint &p, int r, const QPointF &image, double mag,
                                const BandValues &pi, const BandValues &mw, int count);

} // namespace pelnora::gelview
