#pragma once
// The vertical legend of a colour map: the map's colours from the bottom
// (first colour) to the top (last colour), with its maximum and minimum.

#include "model/ColorMap.h"
#include "render/ColorBarPainter.h"

#include <QSize>
#include <QWidget>

class QPainter;

namespace pelnora
{

class ColorBar : public QWidget
{
    Q_OBJECT

  public:
    static constexpr int PREFERRED_WIDTH = 60;

    explicit ColorBar(ColorMapPtr map, QWidget *parent = nullptr);

    void setColorMap(ColorMapPtr map);
    ColorMapPtr getColorMap() const { return map; }
    // Sets the map's range to (its current minimum, max).
    void setColorMapMaximum(float max);

    QSize getPreferredSize() const { return size_; }
    void setPreferredSize(const QSize &size);
    QSize sizeHint() const override { return size_; }

    // Draws the bar of map into target with the painter's current font; no
    // map draws nothing. Used for the widget and for off-screen images.
    static void paintBar(QPainter &g, const QRect &target, const ColorMap *map)
    {
        paintColorBar(g, target, map);
    }
    // Row r (0 = bottom) of a bar of height rows over a table of entries colours.
    static int rowColorIndex(int r, int height, int entries)
    {
        return colorBarRowIndex(r, height, entries);
    }

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    ColorMapPtr map;
    QSize size_;
};

} // namespace pelnora
