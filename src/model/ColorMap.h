#pragma once
// A colour ramp: a table of N colours interpolated linearly between key
// colours named by letters, laid over a value range min..max.

#include <QColor>
#include <QString>
#include <array>
#include <memory>
#include <vector>

class QPainter;

namespace pelnora
{

class ColorMap
{
  public:
    // Largest table the map accepts; bigger counts come only from damaged data.
    static constexpr int MAX_TABLE_SIZE = 1000000;

    // Builds the table of colourCount colours from the key-colour letters
    // (r g b y c m 0 1, either case); range 0 to 100. Throws
    // std::invalid_argument for an unknown letter, fewer than two letters or
    // a colour count outside 1..MAX_TABLE_SIZE.
    ColorMap(const QString &letters, int colourCount);

    int size() const { return static_cast<int>(table.size()); }
    void setRange(float min, float max);
    float getMin() const { return min; }
    int getMaxColors() const { return max_colors; }
    float getMax() const { return max; }
    QString getColorString() const { return range_string; }

    // Table entry i; a negative i gives the first entry, one beyond the table the last.
    QColor getColorElement(int i) const;
    // The colour of a value: the end colours outside min..max.
    QColor getColor(float value) const;

    // Draws the table as a grid of cells into the rectangle (x, y, width, height).
    void displaySpectrum(QPainter &g, int x, int y, int width, int height) const;
    void displaySpectrum(QPainter &g, int width, int height) const;

    // RGB of a key-colour letter; false when the letter names no colour.
    static bool keyColor(QChar letter, std::array<int, 3> *rgb);

  private:
    void setup_interval_rgb();

    int max_colors = 0;
    QString range_string;
    int interval_count = 0;
    int interval_size = 0;
    std::vector<std::array<int, 3>> interval_rgb;
    float min = 0.0f;
    float max = 100.0f;
    std::vector<QColor> table;
};

using ColorMapPtr = std::shared_ptr<ColorMap>;

} // namespace pelnora
