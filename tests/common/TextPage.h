#pragma once
// A letter-sized page (72 dpi) that keeps the texts drawn on it, in order,
// with their fonts and positions on the page, and counts the images.

#include <QFont>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPointF>
#include <QStringList>

#include <vector>

namespace pelnora::test {

// The metrics of a letter-sized page at 72 dpi.
inline int letterPageMetric(QPaintDevice::PaintDeviceMetric m)
{
    switch (m) {
    case QPaintDevice::PdmWidth:
        return 612;
    case QPaintDevice::PdmHeight:
        return 792;
    case QPaintDevice::PdmWidthMM:
        return 216;
    case QPaintDevice::PdmHeightMM:
        return 279;
    case QPaintDevice::PdmDepth:
        return 32;
    case QPaintDevice::PdmNumColors:
        return 0x7fffffff;
    case QPaintDevice::PdmDevicePixelRatio:
        return 1;
    case QPaintDevice::PdmDevicePixelRatioScaled:
        return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
    default:
        return 72;
    }
}

class TextEngine : public QPaintEngine
{
  public:
    struct Run {
        QString text;
        QFont font;
        QPointF pos; // on the page
    };

    TextEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { ++images; }
    void drawImage(const QRectF &, const QImage &, const QRectF &,
                   Qt::ImageConversionFlags) override
    {
        ++images;
    }
    void drawPath(const QPainterPath &) override {}
    // Qt's own fallbacks of the two polygon forms call each other.
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF &p, const QTextItem &ti) override
    {
        texts << ti.text();
        runs.push_back(Run{ti.text(), ti.font(), painter()->combinedTransform().map(p)});
    }
    Type type() const override { return QPaintEngine::User; }

    QStringList texts;
    std::vector<Run> runs;
    int images = 0;
};

class TextPage : public QPaintDevice
{
  public:
    QPaintEngine *paintEngine() const override { return &engine; }
    mutable TextEngine engine;

  protected:
    int metric(PaintDeviceMetric m) const override { return letterPageMetric(m); }
};

} // namespace pelnora::test
