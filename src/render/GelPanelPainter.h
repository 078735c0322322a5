#pragma once
// The gel panel's picture without its widgets: the layout of the gel with the
// pH axis above it and the MW axis to its left, and the painting of that
// picture (or of the gel alone) at any size into an image. The gel panel
// widget lays itself out with the same cells; image export paints through it.

#include "model/ColorMap.h"
#include "model/Protein.h"
#include "render/AxisScale.h"
#include "render/GelPainter.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <vector>

namespace pelnora
{

// Insets around the cells of the panel (pixels).
constexpr int GEL_PANEL_INSET = 10;

// Where the parts of a gel panel of a given size go.
struct GelPanelCells {
    QRect gel;
    QRect phAxis;
    QRect mwAxis;
};

// The cells of a panel of the given size whose MW axis prefers mwAxisWidth
// pixels across and whose pH axis prefers phAxisHeight pixels down: the
// axes take their preferred room plus a small share of the spare space,
// the gel the rest, with GEL_PANEL_INSET around them.
GelPanelCells layoutGelPanel(const QSize &panel, int mwAxisWidth, int phAxisHeight);
// The size a panel prefers when nothing asks for more.
QSize preferredGelPanelSize(int mwAxisWidth, int phAxisHeight);

// Everything a picture of a gel panel shows, copied from the live panel.
struct GelPanelPicture {
    // The gel's ranges: pH left and right, MW (daltons) at the bottom and at
    // the top edge, running-time correction.
    float ph1 = 3.0f;
    float ph2 = 10.0f;
    float mass1 = 2000.0f;
    float mass2 = 300000.0f;
    float correction = 1.0f;
    GelLook look;
    std::vector<ProteinPtr> proteins;
    // The panel's axes (their fonts, titles and tick settings).
    AxisScale phAxis;
    kDaAxisScale mwAxis;
    // The panel's own background around the gel and the axes.
    QColor background = QColor(Qt::white);
    // A black border of one pixel around the gel.
    bool lineBorder = true;
    // The colour bar right of the gel; none when barMap is null or barWidth is 0.
    ColorMapPtr barMap;
    int barWidth = 0;
};

// Paints the gel alone over the whole image: background, spots, names,
// marks and the border. The image must be Format_RGB32 or
// Format_ARGB32_Premultiplied.
void paintGelPicture(QImage &image, const GelPanelPicture &picture);
// Paints the whole panel over the image: its background, the gel, both axes
// and, when it has one, the colour bar at the right. Fonts are measured on
// the image.
void paintGelPanelPicture(QImage &image, const GelPanelPicture &picture);

} // namespace pelnora
