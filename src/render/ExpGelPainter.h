#pragma once
// Painting of the experimental gel view, free of any widget: the scanned
// image through the view's transform, the landmark crosses with their
// names, the selection circle with the calibration's error ranges, and the
// rubber band. The virtual gel over the image is painted by GelPainter
// through the overlay's mapping.

#include "model/Spot.h"
#include "render/ExpGelGeometry.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QTransform>

class QPainter;

namespace pelnora::gelview
{

// Fills size black, then draws image through matrix. Only the pixels of the
// view are computed, whatever the image's size and the magnification.
void paintImage(QPainter &g, const QImage &image, const QTransform &matrix, const QSize &size);

// In blue, for each spot in order: a cross of CROSS_HALF pixels to each side
// of its screen point and its protein's short name with the baseline start
// NAME_OFFSET pixels right of it.
void paintLandmarks(QPainter &g, const QList<Spot> &spots, const QTransform &matrix,
                    const QFont &font);

// The selection circle: with showErrorRange the confidence ellipse (red)
// and the prediction ellipse (green) outlines, then the disc in its colour
// and its blue outline at 30 % opacity, then the label "n spots" in a white
// box with a blue border.
void paintSelection(QPainter &g, const SelectionCircle &s, bool showErrorRange, const QFont &font);

// The outline of r (covering r.width() + 1 by r.height() + 1 pixels) with
// every pixel inverted, each pixel once; painting it twice restores the
// picture. Only on raster images.
void paintRubberBand(QPainter &g, const QRect &r);

} // namespace pelnora::gelview
