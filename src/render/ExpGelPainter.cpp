/*
 * Paints the layers of the gel view onto whatever painter it is given, keeping nothing between
 * calls. The image and the landmarks share one image-to-screen matrix, while the selection and the
 * rubber band arrive in screen coordinates already. Apart from the black background fill, painter
 * changes sit between a save and a restore, so the layers can be painted one after another without
 * affecting each other's pen, font or opacity.
 */
#include "render/ExpGelPainter.h"

#include <QFontMetrics>
#include <QLineF>
#include <QPainter>
#include <cmath>
#include <string>

namespace pelnora::gelview
{

namespace
{

bool finite(const QRectF &r)
{
    // Infinite or NaN extents come from a calibration band that is undefined at the point; each
    // ellipse is tested by itself, so one can be drawn without the other.
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
           std::isfinite(r.height());
}

} // namespace

void paintImage(QPainter &g, const QImage &image, const QTransform &matrix, const QSize &size)
{
    g.fillRect(QRect(QPoint(0, 0), size), Qt::black);
    if (image.isNull())
        return;
    g.save();
    // Combined with the painter's present transform instead of replacing it, so a translation set
    // by the caller still holds.
    g.setTransform(matrix, true);
    g.drawImage(QPointF(0, 0), image);
    g.restore();
}

void paintLandmarks(QPainter &g, const QList<Spot> &spots, const QTransform &matrix,
                    const QFont &font)
{
    if (spots.isEmpty())
        return;
    g.save();
    QPen pen(Qt::blue, 1.0);
    pen.setCapStyle(Qt::SquareCap);
    g.setPen(pen);
    g.setFont(font);
    for (const Spot &s : spots) {
        const QPoint t = s.getTransformedPoint(matrix);
        // Through the pixel centres, so the cross covers whole pixels.
        const double cx = t.x() + 0.5;
        const double cy = t.y() + 0.5;
        g.drawLine(QLineF(cx - CROSS_HALF, cy, cx + CROSS_HALF, cy));
        g.drawLine(QLineF(cx, cy - CROSS_HALF, cx, cy + CROSS_HALF));
        // A spot without a protein still gets its cross, only no name.
        if (const ProteinPtr &p = s.getProtein())
            g.drawText(QPoint(t.x() + NAME_OFFSET, t.y()), p->getShortName());
    }
    g.restore();
}

void paintSelection(QPainter &g, const SelectionCircle &s, bool showErrorRange, const QFont &font)
{
    g.save();
    g.setBrush(Qt::NoBrush);
    if (showErrorRange) {
        const QRectF conf = s.confidenceBox();
        const QRectF pred = s.predictionBox();
        if (finite(conf)) {
            g.setPen(QPen(Qt::red, 1.0));
            g.drawEllipse(conf);
        }
        if (finite(pred)) {
            g.setPen(QPen(Qt::green, 1.0));
            g.drawEllipse(pred);
        }
    }
    const QRectF disc(s.centre.x() - s.radius, s.centre.y() - s.radius, 2.0 * s.radius,
                      2.0 * s.radius);
    // The error ellipses above are already drawn at full opacity; only the disc and its outline
    // are see-through.
    g.setOpacity(0.3);
    g.setPen(Qt::NoPen);
    g.setBrush(s.colour());
    g.drawEllipse(disc);
    g.setBrush(Qt::NoBrush);
    g.setPen(QPen(Qt::blue, 1.0));
    g.drawEllipse(disc);
    g.setOpacity(1.0);

    g.setFont(font);
    const QFontMetrics fm(font, g.device());
    const QString text = QString::fromStdString(std::to_string(s.count)) + QStringLiteral(" spots");
    const QPoint at = s.labelPosition();
    const int th = fm.height();
    const int tw = fm.horizontalAdvance(text);
    // The box reaches one font height above the baseline and 6 pixels below it, leaving room for
    // descenders, with 3 pixels of margin on each side of the text.
    const QRect box(at.x() - 3, at.y() - th, tw + 6, th + 6);
    g.setRenderHint(QPainter::Antialiasing, false);
    g.fillRect(box, Qt::white);
    g.setPen(QPen(Qt::blue, 0));
    g.drawRect(box);
    g.drawText(at, text);
    g.restore();
}

void paintRubberBand(QPainter &g, const QRect &r)
{
    const int x = r.x();
    const int y = r.y();
    const int w = r.width();
    const int h = r.height();
    if (w < 0 || h < 0)
        return;
    g.save();
    // Antialiasing would blend edge pixels, and a second painting could then not restore them
    // exactly.
    g.setRenderHint(QPainter::Antialiasing, false);
    g.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const QColor white(Qt::white);
    // Top and bottom rows, then the columns between them, so that no pixel
    // is inverted twice.
    g.fillRect(QRect(x, y, w + 1, 1), white);
    if (h > 0)
        g.fillRect(QRect(x, y + h, w + 1, 1), white);
    // The corners belong to the two rows, so the columns leave them out. With w of 0 both columns
    // coincide and one is drawn; with w and h of 0 a single pixel is inverted.
    if (h > 1) {
        g.fillRect(QRect(x, y + 1, 1, h - 1), white);
        if (w > 0)
            g.fillRect(QRect(x + w, y + 1, 1, h - 1), white);
    }
    g.restore();
}

} // namespace pelnora::gelview
