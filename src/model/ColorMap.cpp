#include "model/ColorMap.h"

#include "base/NumberText.h"

#include <QPainter>
#include <cmath>
#include <stdexcept>

namespace pelnora
{

bool ColorMap::keyColor(QChar letter, std::array<int, 3> *rgb)
{
    switch (letter.toLower().unicode()) {
    case 'r':
        *rgb = {255, 0, 0};
        return true;
    case 'g':
        *rgb = {0, 255, 0};
        return true;
    case 'b':
        *rgb = {0, 0, 255};
        return true;
    case 'y':
        *rgb = {255, 255, 0};
        return true;
    case 'c':
        *rgb = {0, 255, 255};
        return true;
    case 'm':
        *rgb = {255, 0, 255};
        return true;
    case '0':
        *rgb = {0, 0, 0};
        return true;
    case '1':
        *rgb = {255, 255, 255};
        return true;
    default:
        return false;
    }
}

ColorMap::ColorMap(const QString &letters, int colourCount)
    : max_colors(colourCount), range_string(letters)
{
    if (letters.size() < 2)
        throw std::invalid_argument("a colour map needs at least two key colours");
    if (colourCount < 1 || colourCount > MAX_TABLE_SIZE)
        throw std::invalid_argument("colour count out of range");
    interval_count = static_cast<int>(letters.size()) - 1;
    interval_size = max_colors / interval_count;
    setup_interval_rgb();

    table.resize(static_cast<std::size_t>(max_colors));
    for (int i = 0; i < interval_count; ++i) {
        const int start = i * interval_size;
        const int end = (i == interval_count - 1) ? max_colors : (i + 1) * interval_size;
        const int n = end - start;
        if (n <= 0)
            continue;
        const auto &from = interval_rgb[static_cast<std::size_t>(i)];
        const auto &to = interval_rgb[static_cast<std::size_t>(i) + 1];
        std::array<float, 3> step{};
        for (int c = 0; c < 3; ++c)
            step[c] = from[c] == to[c]
                          ? 0.0f
                          : static_cast<float>(to[c] - from[c]) / static_cast<float>(n);
        for (int k = 0; k < n; ++k) {
            int rgb[3];
            for (int c = 0; c < 3; ++c)
                rgb[c] =
                    numtext::toInt(static_cast<float>(from[c]) + static_cast<float>(k) * step[c]);
            table[static_cast<std::size_t>(start + k)] = QColor(rgb[0], rgb[1], rgb[2]);
        }
    }
}

void ColorMap::setup_interval_rgb()
{
    interval_rgb.clear();
    for (QChar ch : range_string) {
        std::array<int, 3> rgb{};
        // The exception leaves through the constructor, so no map with an unknown letter comes
        // into being.
        if (!keyColor(ch, &rgb))
            throw std::invalid_argument("unknown key colour letter");
        interval_rgb.push_back(rgb);
    }
}

void ColorMap::setRange(float newMin, float newMax)
{
    min = newMin;
    max = newMax;
}

QColor ColorMap::getColorElement(int i) const
{
    if (i < 0)
        i = 0;
    if (i >= size())
        i = size() - 1;
    return table[static_cast<std::size_t>(i)];
}

QColor ColorMap::getColor(float value) const
{
    if (max <= value)
        return table.back();
    if (min > value)
        return table.front();
    const float scaled = (value - min) * static_cast<float>(max_colors) / std::fabs(max - min);
    // Rounding can carry a value just below max onto the table size.
    return getColorElement(numtext::toInt(scaled));
}

void ColorMap::displaySpectrum(QPainter &g, int x, int y, int width, int height) const
{
    // The grid has as many columns as the whole part of the square root. Ten colours give 3
    // columns, and entry 9 starts a fourth row.
    const int k = static_cast<int>(std::sqrt(static_cast<double>(max_colors)));
    if (k <= 0)
        return;
    const int cw = width / k - 2;
    const int ch = height / k - 2;
    // A rectangle too small for cells of at least one pixel draws nothing.
    if (cw <= 0 || ch <= 0)
        return;
    for (int i = 0; i < max_colors; ++i)
        g.fillRect(x + (i % k) * cw, y + (i / k) * ch, cw, ch, table[static_cast<std::size_t>(i)]);
}

void ColorMap::displaySpectrum(QPainter &g, int width, int height) const
{
    displaySpectrum(g, 0, 0, width, height);
}

} // namespace pelnora
