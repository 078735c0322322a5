#include "render/ColorBarPainter.h"

#include "base/NumberText.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace pelnora
{

int colorBarRowIndex(int r, int height, int entries)
{
    if (height <= 0 || entries <= 0)
        return 0;
    const float rowsPerColour = static_cast<float>(height) / static_cast<float>(entries);
    const int i = numtext::toInt(static_cast<float>(r) / rowsPerColour);
    return std::clamp(i, 0, entries - 1);
}

void paintColorBar(QPainter &g, const QRect &target, const ColorMap *map)
{
    if (!map)
        return;
    const QString maxLabel = numtext::format(map->getMax(), QStringLiteral("0.00"));
    const QString minLabel = numtext::format(map->getMin(), QStringLiteral("0.00"));
    const QFontMetrics fm(g.font(), g.device());
    const int tw = fm.horizontalAdvance(map->getMin() < map->getMax() ? maxLabel : minLabel);
    const int x0 = target.left() + tw + 5;
    const int right = target.left() + target.width();
    const int h = target.height();
    const int n = map->size();

    g.save();
    for (int r = 0; r < h; ++r) {
        g.setPen(map->getColorElement(colorBarRowIndex(r, h, n)));
        const int y = target.top() + h - r;
        g.drawLine(x0, y, right, y);
    }
    g.setPen(Qt::black);
    g.drawText(target.left(), target.top() + fm.ascent(), maxLabel);
    g.drawText(target.left(), target.top() + h, minLabel);
    g.restore();
}

} // namespace pelnora
