#include "render/GelPanelPainter.h"

#include "render/ColorBarPainter.h"
#include "render/GelRange.h"

#include <QPainter>
#include <QPen>
#include <algorithm>

namespace pelnora
{

namespace
{

// Size a gel without a size of its own asks for: a one-pixel border plus the
// gaps of a plain panel.
constexpr int kGelPreferred = 12;
// Weights of the axis cells against the gel cell when the panel has space to spare.
constexpr double kAxisWeight = 0.1;
constexpr double kGelWeight = 10.0;

// Paints the gel of picture into cell of image (clipped to the image).
void paintGelCell(QImage &image, const QRect &cell, const GelPanelPicture &p)
{
    const QRect r = cell.intersected(image.rect());
    if (r.isEmpty())
        return;
    // A view onto the cell's pixels: the spots stay inside the gel as they
    // do on screen, and no second image of the gel's size is needed.
    uchar *bits = image.bits();
    const qsizetype bpl = image.bytesPerLine();
    const int depth = image.depth() / 8;
    QImage view(bits + static_cast<qsizetype>(r.y()) * bpl + static_cast<qsizetype>(r.x()) * depth,
                r.width(), r.height(), bpl, image.format());
    view.fill(p.look.gel_color.rgb());

    GelRange range;
    range.setGelSize(cell.size());
    range.setGel(p.mass1, p.mass2, p.ph1, p.ph2);
    range.setCorrection(p.correction);

    GelPainter painter;
    std::vector<GelPainter::DrawnSpot> drawn;
    painter.paintSpots(view, cell.topLeft() - r.topLeft(), range, p.proteins, p.look, &drawn);
    QPainter g(&view);
    g.translate(cell.topLeft() - r.topLeft());
    GelPainter::paintMarks(g, drawn, p.look);
    if (p.lineBorder) {
        g.setRenderHint(QPainter::Antialiasing, false);
        g.setPen(QPen(Qt::black, 0));
        g.setBrush(Qt::NoBrush);
        g.drawRect(QRect(0, 0, cell.width() - 1, cell.height() - 1));
    }
}

} // namespace

GelPanelCells layoutGelPanel(const QSize &panel, int mwAxisWidth, int phAxisHeight)
{
    const int W = panel.width();
    const int H = panel.height();
    // Column 0 holds the MW axis, column 1 the gel; row 0 the pH axis, row 1
    // the gel. Spare space goes to the cells by their weights.
    const int prefCol0 = GEL_PANEL_INSET + mwAxisWidth;
    const int prefCol1 = kGelPreferred + GEL_PANEL_INSET;
    const int prefRow0 = GEL_PANEL_INSET + phAxisHeight;
    const int prefRow1 = kGelPreferred + GEL_PANEL_INSET;
    const double share = kAxisWeight / (kAxisWeight + kGelWeight);
    const int col0 = prefCol0 + static_cast<int>((W - prefCol0 - prefCol1) * share);
    const int row0 = prefRow0 + static_cast<int>((H - prefRow0 - prefRow1) * share);
    const int col1 = W - col0;
    const int row1 = H - row0;
    GelPanelCells c;
    c.gel =
        QRect(col0, row0, std::max(0, col1 - GEL_PANEL_INSET), std::max(0, row1 - GEL_PANEL_INSET));
    c.phAxis = QRect(col0, GEL_PANEL_INSET, std::max(0, col1 - GEL_PANEL_INSET),
                     std::max(0, row0 - GEL_PANEL_INSET));
    c.mwAxis = QRect(GEL_PANEL_INSET, row0, std::max(0, col0 - GEL_PANEL_INSET),
                     std::max(0, row1 - GEL_PANEL_INSET));
    return c;
}

QSize preferredGelPanelSize(int mwAxisWidth, int phAxisHeight)
{
    return QSize(GEL_PANEL_INSET + mwAxisWidth + kGelPreferred + GEL_PANEL_INSET,
                 GEL_PANEL_INSET + phAxisHeight + kGelPreferred + GEL_PANEL_INSET);
}

void paintGelPicture(QImage &image, const GelPanelPicture &picture)
{
    if (image.isNull())
        return;
    paintGelCell(image, image.rect(), picture);
}

void paintGelPanelPicture(QImage &image, const GelPanelPicture &picture)
{
    if (image.isNull())
        return;
    image.fill(picture.background.rgb());

    AxisScale phAxis = picture.phAxis;
    kDaAxisScale mwAxis = picture.mwAxis;
    const int mwWidth =
        mwAxis.preferredSize(AxisMetrics::of(mwAxis.axisFont(), &image), QSize()).width();
    const int phHeight =
        phAxis.preferredSize(AxisMetrics::of(phAxis.axisFont(), &image), QSize()).height();

    const bool withBar = picture.barMap && picture.barWidth > 0;
    const int barWidth = withBar ? std::min(picture.barWidth, image.width()) : 0;
    const GelPanelCells cells =
        layoutGelPanel(QSize(image.width() - barWidth, image.height()), mwWidth, phHeight);

    paintGelCell(image, cells.gel, picture);

    // The axes follow the gel's ranges as the gel keeps them on screen.
    phAxis.autoTick(picture.ph1, picture.ph2);
    if (picture.correction > 0.0f) {
        GelRange range;
        range.setGelSize(cells.gel.size());
        range.setGel(picture.mass1, picture.mass2, picture.ph1, picture.ph2);
        range.setCorrection(picture.correction);
        mwAxis.autoTick(range.getMass(0), range.getMass(cells.gel.height()));
    }

    QPainter g(&image);
    g.setPen(Qt::black);
    phAxis.paintComponent(g, cells.phAxis);
    mwAxis.paintComponent(g, cells.mwAxis);
    if (withBar)
        paintColorBar(
            g, QRect(image.width() - barWidth, cells.gel.top(), barWidth, cells.gel.height()),
            picture.barMap.get());
}

} // namespace pelnora
