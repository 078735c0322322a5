#include "render/SpotPaint.h"

#include "base/NumberText.h"

#include <algorithm>
#include <cmath>

namespace pelnora
{

int SpotPaintContext::alphaAt(int px, int py) const
{
    const double dx = px - mx;
    const double dy = py - my;
    double d = std::sqrt(dx * dx + dy * dy);
    if (d == 0.0)
        d = 1.0;
    const double r = std::min(d / radius, 1.0);
    return std::clamp(numtext::toInt((1.0 - r) * 255.0), 0, 255);
}

QImage SpotPaintContext::getRaster(int x, int y, int w, int h) const
{
    if (w <= 0 || h <= 0)
        return QImage();
    QImage raster(w, h, QImage::Format_ARGB32);
    for (int j = 0; j < h; ++j) {
        auto *line = reinterpret_cast<QRgb *>(raster.scanLine(j));
        for (int i = 0; i < w; ++i)
            line[i] = qRgba(0, 0, 0, alphaAt(x + i, y + j));
    }
    return raster;
}

} // namespace pelnora
