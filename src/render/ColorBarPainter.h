#pragma once
// Painting of a colour map's vertical legend without a widget: the map's
// colours from the bottom (first colour) to the top (last colour), with its
// maximum at the top and its minimum at the bottom.

#include "model/ColorMap.h"

#include <QRect>

class QPainter;

namespace pelnora
{

// Draws the bar of map into target with the painter's current font; no map
// draws nothing. Used by the ColorBar widget and for off-screen images.
void paintColorBar(QPainter &g, const QRect &target, const ColorMap *map);
// Row r (0 = bottom) of a bar of height rows over a table of entries colours.
int colorBarRowIndex(int r, int height, int entries);

} // namespace pelnora
