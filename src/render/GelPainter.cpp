#include "render/GelPainter.h"

#include "base/NumberText.h"
#include "render/SpotPaint.h"

#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

namespace pelnora
{

namespace
{

// x * a / 255 per channel of a premultiplied pixel.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a)
{
    // Works on two channels at a time, each with 16 bits of room: here bits 0-7 and 16-23, below
    // the other two. Adding the product's own high byte and 0x80 before the shift divides by 255
    // with rounding: 200 * 128 = 25600, plus 100 and 128 is 25828, and the shift by 8 gives 100.
    std::uint32_t t = (x & 0xff00ffu) * a;
    t = (t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8;
    t &= 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u);
    // This pair was shifted down for the product, so its result already stands in the right bytes
    // and needs only the mask.
    x &= 0xff00ff00u;
    return x | t;
}

float clampOpacity(float v)
{
    // The negated test sends NaN to 0 together with the negative values.
    if (!(v >= 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

float lnf(float v)
{
    return static_cast<float>(std::log(static_cast<double>(v)));
}

} // namespace

// Where the spots of one paint go.
class GelPainter::Sink
{
  public:
    virtual ~Sink() = default;
    // A stamp with its top-left corner at (x, y) in gel pixels.
    virtual void stamp(const QImage &image, int x, int y) = 0;
    // A hint that a stamp at (x, y) follows soon.
    virtual void prefetch(const QImage &, int, int) {}
    // A spot too large to stamp.
    virtual void ellipse(const QRect &box, const QColor &color, float opacity, int radius,
                         const QPoint &centre, bool aa) = 0;
    virtual void text(const QString &s, const QPoint &baseline, const QColor &color,
                      const QFont &font, bool aa) = 0;
};

namespace
{

void drawLargeEllipse(QPainter &g, const QRect &box, const QColor &color, float opacity, int radius,
                      const QPoint &centre, bool aa)
{
    g.save();
    g.setRenderHint(QPainter::Antialiasing, aa);
    g.setPen(Qt::NoPen);
    g.setOpacity(opacity);
    // A negative radius means a flat disc in the given colour. Otherwise the spot is a black fade,
    // opaque in the centre and gone at the radius, and the colour plays no part.
    if (radius < 0) {
        g.setBrush(color);
    } else {
        // A fade needs some extent, so radius 0 is drawn as 1.
        QRadialGradient fade(centre, radius > 0 ? radius : 1);
        fade.setColorAt(0.0, QColor(0, 0, 0, 255));
        fade.setColorAt(1.0, QColor(0, 0, 0, 0));
        g.setBrush(fade);
    }
    g.drawEllipse(QRectF(box));
    g.restore();
}

void drawName(QPainter &g, const QString &s, const QPoint &baseline, const QColor &color,
              const QFont &font, bool aa)
{
    // Hints, pen and font stay changed afterwards; the sinks save and restore a caller's painter
    // around the whole paint, so nothing is saved for each name.
    g.setRenderHint(QPainter::Antialiasing, aa);
    g.setRenderHint(QPainter::TextAntialiasing, aa);
    g.setPen(color);
    g.setFont(font);
    g.drawText(baseline, s);
}

} // namespace

// Composes stamps straight into the bits of a premultiplied or RGB32 image.
class GelPainter::ImageSink : public GelPainter::Sink
{
  public:
    // With external set, names and large spots go through that painter,
    // which is already active on img with the translation offset.
    ImageSink(QImage &img, const QPoint &off, QPainter *external = nullptr)
        : image(img), offset(off),
          bits(reinterpret_cast<std::uint32_t *>(const_cast<uchar *>(img.constBits()))),
          stride(static_cast<int>(img.bytesPerLine() / 4)), w(img.width()), h(img.height()),
          ext(external)
    {
        // Paired with the restore in the destructor, so the caller gets its painter back unchanged
        // once the sink goes out of scope.
        if (ext) {
            ext->save();
            ext->setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
    ~ImageSink() override
    {
        if (ext)
            ext->restore();
    }

    void stamp(const QImage &s, int x, int y) override
    {
        // From gel pixels to pixels of the image; the clipping below works in the latter.
        x += offset.x();
        y += offset.y();
        const int sw = s.width();
        const int sh = s.height();
        // The part of the stamp that lies on the image. A stamp 10 wide at x = -3 draws its
        // columns 3 to 9; at x = 95 on an image 100 wide it draws columns 0 to 4. The raw writes
        // below have no other bounds check.
        const int x0 = std::max(0, -x);
        const int y0 = std::max(0, -y);
        const int x1 = std::min(sw, w - x);
        const int y1 = std::min(sh, h - y);
        if (x0 >= x1 || y0 >= y1)
            return;
        const auto *src = reinterpret_cast<const std::uint32_t *>(s.constBits());
        const int sstride = static_cast<int>(s.bytesPerLine() / 4);
        for (int j = y0; j < y1; ++j) {
            const std::uint32_t *sp = src + j * sstride;
            std::uint32_t *dp = bits + (y + j) * stride + x;
            // Branch-free source-over so the loop vectorises; alpha 255 and
            // 0 give the source and the destination exactly.
            for (int i = x0; i < x1; ++i) {
                // The stamp is premultiplied, so its colour is added as it is and only the
                // destination is scaled. Black at alpha 128 over a channel of 200 leaves 200 * 127
                // / 255, which is 100.
                const std::uint32_t c = sp[i];
                dp[i] = c + byteMul(dp[i], 255 - (c >> 24));
            }
        }
    }

    void prefetch(const QImage &s, int x, int y) override
    {
        x += offset.x();
        y += offset.y();
        // Only the first column of each row is hinted, so a stamp starting outside the image is
        // left out instead of forming an address beyond the row.
        if (x < 0 || x >= w)
            return;
        const int y0 = std::max(0, y);
        const int y1 = std::min(h, y + s.height());
        for (int j = y0; j < y1; ++j)
            __builtin_prefetch(bits + j * stride + x, 1);
    }

    void ellipse(const QRect &box, const QColor &color, float opacity, int radius,
                 const QPoint &centre, bool aa) override
    {
        drawLargeEllipse(painter(), box, color, opacity, radius, centre, aa);
    }

    void text(const QString &s, const QPoint &baseline, const QColor &color, const QFont &font,
              bool aa) override
    {
        drawName(painter(), s, baseline, color, font, aa);
    }

  private:
    // The raster engine writes at once into the same bits the stamps use.
    QPainter &painter()
    {
        // A second painter cannot be active on the same image, so the caller's is used when there
        // is one.
        if (ext)
            return *ext;
        // Begun at the first name or large spot and then kept until the sink ends; a paint made of
        // stamps alone never starts it.
        if (!g.isActive()) {
            g.begin(&image);
            g.translate(offset);
        }
        return g;
    }

    QImage &image;
    QPoint offset;
    // Taken once, through constBits, which does not detach. The image must therefore own its data
    // before the sink is built and must not be reallocated while the sink lives.
    std::uint32_t *bits;
    // Row length in 32-bit pixels, not bytes.
    int stride;
    int w;
    int h;
    // Not owned; null means that the sink's own painter g is used.
    QPainter *ext;
    QPainter g;
};

// Draws stamps through any painter.
class GelPainter::PainterSink : public GelPainter::Sink
{
  public:
    explicit PainterSink(QPainter &painter) : g(painter)
    {
        // The restore in the destructor undoes this and whatever the names changed in between.
        g.save();
        g.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    ~PainterSink() override { g.restore(); }

    void stamp(const QImage &s, int x, int y) override { g.drawImage(QPoint(x, y), s); }

    void ellipse(const QRect &box, const QColor &color, float opacity, int radius,
                 const QPoint &centre, bool aa) override
    {
        drawLargeEllipse(g, box, color, opacity, radius, centre, aa);
    }

    void text(const QString &s, const QPoint &baseline, const QColor &color, const QFont &font,
              bool aa) override
    {
        drawName(g, s, baseline, color, font, aa);
    }

  private:
    QPainter &g;
};

std::size_t GelPainter::StampKeyHash::operator()(const StampKey &k) const noexcept
{
    std::size_t hsh = k.argb;
    hsh = hsh * 1000003u ^ static_cast<std::size_t>(k.size);
    // Adding 1 turns the -1 of a flat spot into 0, so it does not become a huge unsigned number.
    // All four fields compared in a key go into the hash.
    hsh = hsh * 1000003u ^ static_cast<std::size_t>(k.radius + 1);
    hsh = hsh * 1000003u ^ static_cast<std::size_t>(k.aa);
    return hsh;
}

GelPainter::GelPainter() = default;
GelPainter::~GelPainter() = default;

void GelPainter::clearStamps()
{
    stamps.clear();
    // The pointer leads into the cache just emptied, so it must go with it. The remembered colour
    // and opacity may stay, because the shortcuts in stamp() first ask for a last stamp.
    lastStamp = nullptr;
    lastKey = StampKey{0, -1, 0, false};
}

QColor GelPainter::spotColor(const Protein &p, const GelLook &look)
{
    // The colourings are tried in a fixed order: membrane helices, signal peptide, codon usage,
    // then the protein's own colour. The first one switched on decides, even when it ends in the
    // plain spot colour.
    const ColorMap *map = look.map.get();
    if (look.colorMembrane) {
        const float h = static_cast<float>(p.getTMhelices());
        // A count below the map's minimum, or a missing map, gives the plain spot colour; the
        // signal peptide branch below follows the same rule.
        if (map && h >= map->getMin())
            return map->getColor(h);
        return look.spot_color;
    }
    if (look.colorSignal) {
        const float prob = p.getCleavageProbability();
        if (map && prob >= map->getMin())
            return map->getColor(prob);
        return look.spot_color;
    }
    // Here the value goes to the map as it is, with no test against the minimum.
    if (look.colorCodonUsage)
        return map ? map->getColor(p.getSignal()) : look.spot_color;
    return p.color.isValid() ? p.color : look.spot_color;
}

float GelPainter::sizeFactor(float value, float min, float max, std::int16_t sizemethod,
                             std::int16_t basesize)
{
    // f is the place of the value between the extremes, 0 at min and 1 at max. For 0.5 between 0.2
    // and 0.8 it is 0.5; with a base of 4 the result is then 2 by default, 1 for SQUARE and about
    // 6.6 for EXPONENTIAL.
    const float f = (value - min) / (max - min);
    const float base = static_cast<float>(basesize);
    switch (sizemethod) {
    case GelLook::SQUARE:
        return base * f * f;
    case GelLook::EXPONENTIAL:
        return base * static_cast<float>(std::exp(static_cast<double>(f)));
    default:
        return base * f;
    }
}

float GelPainter::signalVisualisationFactor(const Protein &p, const GelLook &look)
{
    // The extremes belong to the Protein class and not to one protein, so the sizes of different
    // spots can be compared.
    return sizeFactor(p.getSignal(), Protein::getMinSignal(), Protein::getMaxSignal(),
                      look.sizemethod, look.basesize);
}

float GelPainter::signalVisualisationFactor(const QString &key, const Protein &p,
                                            const GelLook &look)
{
    return sizeFactor(p.getSignal(key), Protein::getMinSignal(key), Protein::getMaxSignal(key),
                      look.sizemethod, look.basesize);
}

float GelPainter::plotIEP(const Protein &p)
{
    // Makes the same choice between cleaved and whole protein as placeSpot, so the value agrees
    // with where the spot is drawn; plotMass does so for the mass.
    return p.isCleaved() ? p.getCleavedIEP() : p.getIEP();
}

float GelPainter::plotMass(const Protein &p)
{
    return p.isCleaved() ? p.getCleavedMW() : p.getMass();
}

namespace
{

// The visible pI and MW bounds of a range, each ordered. An axis whose
// bounds are not both numbers (a calibration without an inverse) limits
// nothing.
struct Bounds {
    float pLo, pHi, mLo, mHi;
    bool pLimits, mLimits;

    bool contains(float iep, float mw) const
    {
        // A NaN value fails these comparisons, so such a protein is hidden on an axis that limits
        // and let through on one that does not.
        if (pLimits && !(iep >= pLo && iep <= pHi))
            return false;
        return !mLimits || (mw >= mLo && mw <= mHi);
    }
};

Bounds boundsOf(GelRange &range)
{
    // Reads pI at the left and right edges and mass at the top and bottom; their order depends on
    // the calibration.
    const QSize size = range.getGelSize();
    const float pLeft = range.getPh(0);
    const float pRight = range.getPh(size.width());
    const float mTop = range.getMass(0);
    const float mBottom = range.getMass(size.height());
    // Both MW bounds are ordered too, so a reversed MW axis still shows its spots.
    return Bounds{pLeft < pRight ? pLeft : pRight,
                  pLeft < pRight ? pRight : pLeft,
                  mBottom < mTop ? mBottom : mTop,
                  mBottom < mTop ? mTop : mBottom,
                  !std::isnan(pLeft) && !std::isnan(pRight),
                  !std::isnan(mTop) && !std::isnan(mBottom)};
}

// The drawn position of p, or none.
std::optional<QPoint> placeSpot(GelRange &range, PositionCalculator &calc, const Bounds &b,
                                float correction, const Protein &p)
{
    const bool cleaved = p.isCleaved();
    const float iep = cleaved ? p.getCleavedIEP() : p.getIEP();
    const float mw = cleaved ? p.getCleavedMW() : p.getMass();
    if (!p.isVisible())
        return std::nullopt;
    if (!b.contains(iep, mw))
        return std::nullopt;
    const QPoint pos = calc.getPosition(iep, lnf(mw));
    const int y = numtext::toInt(static_cast<float>(pos.y()) * correction);
    return range.transformSpot(pos.x(), y);
}

} // namespace

std::optional<QPoint> GelPainter::spotPosition(GelRange &range, const Protein &p)
{
    const std::shared_ptr<PositionCalculator> calc = range.getPositionCalculator();
    if (!calc)
        return std::nullopt;
    // Computed anew for each call here; the paint loop computes the bounds once and shares them
    // among its spots.
    const Bounds b = boundsOf(range);
    return placeSpot(range, *calc, b, range.getCorrection(), p);
}

int GelPainter::radialAlpha(int dx, int dy, int radius)
{
    // The paint is centred on the origin, so dx and dy are distances from the spot's centre.
    return SpotPaint(0, 0, radius).createContext().alphaAt(dx, dy);
}

const GelPainter::Stamp *GelPainter::stamp(const QColor &color, float opacity, int size, int radius,
                                           bool aa)
{
    if (size <= 0)
        return nullptr;
    // Most spots share the look of the one before.
    const QRgb rgba = color.rgba();
    if (lastStamp && rgba == lastRgba && opacity == lastOpacity && size == lastKey.size &&
        radius == lastKey.radius && aa == lastKey.aa)
        return lastStamp;
    lastRgba = rgba;
    lastOpacity = opacity;
    const int alpha = numtext::toInt(color.alphaF() * opacity * 255.0f + 0.5f);
    const QColor c = radius < 0 ? QColor(color.red(), color.green(), color.blue(), alpha)
                                : QColor(0, 0, 0, alpha);
    const StampKey key{c.rgba(), size, radius, aa};
    if (lastStamp && key == lastKey)
        return lastStamp;
    auto it = stamps.find(key);
    if (it == stamps.end()) {
        Stamp s;
        s.image = QImage(size, size, QImage::Format_ARGB32_Premultiplied);
        s.image.fill(Qt::transparent);
        {
            QPainter g(&s.image);
            g.setRenderHint(QPainter::Antialiasing, aa);
            g.setPen(Qt::NoPen);
            g.setBrush(radius < 0 ? c : QColor(255, 255, 255));
            g.drawEllipse(QRectF(0, 0, size, size));
        }
        if (radius >= 0) {
            // Coverage of the circle times the radial fade, as premultiplied black.
            for (int j = 0; j < size; ++j) {
                auto *line = reinterpret_cast<std::uint32_t *>(s.image.scanLine(j));
                for (int i = 0; i < size; ++i) {
                    const int cover = static_cast<int>(line[i] >> 24);
                    const int fade = radialAlpha(i - size / 2, j - size / 2, radius);
                    const int a = (cover * fade * alpha + 255 * 255 / 2) / (255 * 255);
                    line[i] = static_cast<std::uint32_t>(std::clamp(a, 0, 255)) << 24;
                }
            }
        }
        it = stamps.emplace(key, std::move(s)).first;
    }
    lastKey = key;
    lastStamp = &it->second;
    return lastStamp;
}

void GelPainter::paintSpotsTo(Sink &sink, GelRange &range, const std::vector<ProteinPtr> &proteins,
                              const GelLook &look, std::vector<DrawnSpot> *drawn)
{
    const std::shared_ptr<PositionCalculator> calc = range.getPositionCalculator();
    if (!calc)
        return;
    const bool caiSizing =
        look.arrayData && (Protein::getMaxSignal() != -1.0f || Protein::getMinSignal() != -1.0f);
    const Bounds bounds = boundsOf(range);
    const float correction = range.getCorrection();
    const float opacity = look.spot_transparency >= 0.0f && look.spot_transparency < 1.0f
                              ? look.spot_transparency
                              : 1.0f;
    const bool aa = look.AAon;

    // The spots are first collected in order, then drawn with the stamps a
    // few spots ahead prefetched: the random writes into a large image are
    // bound by memory, not by arithmetic.
    ops.clear();
    extras.clear();
    auto put = [&](const QPoint &centre, int d, const QColor &color, float alpha, int radius) {
        if (d <= 0)
            return;
        const QRect box(centre.x() - d / 2, centre.y() - d / 2, d, d);
        if (d > MAX_STAMP_SIZE) {
            extras.push_back(Extra{box, color, alpha, radius, centre, QString()});
            ops.push_back(Op{nullptr, 0, 0, static_cast<int>(extras.size()) - 1});
            return;
        }
        if (const Stamp *s = stamp(color, alpha, d, radius, aa))
            ops.push_back(Op{&s->image, box.x(), box.y(), -1});
    };

    if (drawn)
        drawn->reserve(drawn->size() + proteins.size());
    for (const ProteinPtr &pp : proteins) {
        if (!pp)
            continue;
        const Protein &p = *pp;
        const std::optional<QPoint> placed = placeSpot(range, *calc, bounds, correction, p);
        if (!placed)
            continue;
        const QPoint pos = *placed;

        // Only a protein with a CAI is sized by it; one without (-1, or an
        // undefined value) keeps the size of the rules below.
        const float cai = p.getSignal();
        if (caiSizing && cai != -1.0f && !std::isnan(cai)) {
            const int d = numtext::roundPixel(static_cast<double>(
                static_cast<float>(look.spot_size) * signalVisualisationFactor(p, look)));
            put(pos, d, spotColor(p, look), opacity, look.specialSpots ? d : -1);
        } else if (look.enableE1 || look.enableE2) {
            if (look.enableE1) {
                const int d = numtext::roundPixel(static_cast<double>(
                    static_cast<float>(look.spot_size) *
                    signalVisualisationFactor(QStringLiteral("Array Experiment 1"), p, look)));
                put(pos, d, look.spotcolor_e1, clampOpacity(look.transparency_e1), -1);
            }
            if (look.enableE2) {
                const int d = numtext::roundPixel(static_cast<double>(
                    static_cast<float>(look.spot_size) *
                    signalVisualisationFactor(QStringLiteral("Array Experiment 2"), p, look)));
                put(pos, d, look.spotcolor_e2, clampOpacity(look.transparency_e2), -1);
            }
        } else {
            put(pos, look.spot_size, spotColor(p, look), opacity,
                look.specialSpots ? look.spot_size / 2 : -1);
        }

        if (p.isPaintText()) {
            extras.push_back(Extra{QRect(), QColor(), 0.0f, -2,
                                   QPoint(pos.x() + look.spot_size / 2 + 3, pos.y()),
                                   p.getShortName()});
            ops.push_back(Op{nullptr, 0, 0, static_cast<int>(extras.size()) - 1});
        }
        if (drawn)
            drawn->push_back(DrawnSpot{&p, pos});
    }

    constexpr std::size_t kAhead = 8;
    const std::size_t n = ops.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kAhead < n && ops[i + kAhead].image)
            sink.prefetch(*ops[i + kAhead].image, ops[i + kAhead].x, ops[i + kAhead].y);
        const Op &op = ops[i];
        if (op.image) {
            sink.stamp(*op.image, op.x, op.y);
            continue;
        }
        const Extra &e = extras[static_cast<std::size_t>(op.extra)];
        if (e.radius == -2)
            sink.text(e.text, e.centre, look.textColor, look.font, aa);
        else
            sink.ellipse(e.box, e.color, e.alpha, e.radius, e.centre, aa);
    }
    ops.clear();
    extras.clear();
}

void GelPainter::paintSpots(QImage &image, const QPoint &offset, GelRange &range,
                            const std::vector<ProteinPtr> &proteins, const GelLook &look,
                            std::vector<DrawnSpot> *drawn)
{
    if (image.isNull())
        return;
    // Only these two formats hold pixels the sink can blend as they are. Others go through a
    // painter below, where the same format test leads to the slower sink.
    if (image.format() == QImage::Format_ARGB32_Premultiplied ||
        image.format() == QImage::Format_RGB32) {
        image.bits(); // detach before writing through the bits
        ImageSink sink(image, offset);
        paintSpotsTo(sink, range, proteins, look, drawn);
        return;
    }
    QPainter g(&image);
    g.translate(offset);
    paintSpots(g, range, proteins, look, drawn);
}

void GelPainter::paintSpots(QPainter &g, GelRange &range, const std::vector<ProteinPtr> &proteins,
                            const GelLook &look, std::vector<DrawnSpot> *drawn)
{
    // Straight into the bits when g paints unscaled and unclipped on a fitting image.
    QPaintDevice *device = g.device();
    // The combined transform includes any window and viewport mapping, so it gives the true place
    // on the device.
    const QTransform t = g.combinedTransform();
    // Writing the bits directly bypasses the painter, so each setting it would have applied must
    // have no effect: no clip, no scaling or rotation, whole-pixel offsets, full opacity and plain
    // source-over.
    if (device && device->devType() == QInternal::Image && !g.hasClipping() &&
        t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) &&
        t.dy() == std::floor(t.dy()) && g.opacity() == 1.0 &&
        g.compositionMode() == QPainter::CompositionMode_SourceOver) {
        auto *image = static_cast<QImage *>(device);
        if ((image->format() == QImage::Format_ARGB32_Premultiplied ||
             image->format() == QImage::Format_RGB32) &&
            image->devicePixelRatio() == 1.0) {
            // The stamps need the offset spelled out, while names and large spots go through g,
            // which already carries it.
            ImageSink sink(*image, QPoint(static_cast<int>(t.dx()), static_cast<int>(t.dy())), &g);
            paintSpotsTo(sink, range, proteins, look, drawn);
            return;
        }
    }
    PainterSink sink(g);
    paintSpotsTo(sink, range, proteins, look, drawn);
}

void GelPainter::paintMarks(QPainter &g, const std::vector<DrawnSpot> &drawn, const GelLook &look)
{
    bool any = false;
    for (const DrawnSpot &s : drawn) {
        if (!s.protein->isMarked)
            continue;
        // The painter is set up at the first marked protein, so a list without marks leaves it
        // untouched.
        if (!any) {
            g.save();
            g.setRenderHint(QPainter::Antialiasing, look.AAon);
            QPen pen(look.textColor);
            pen.setWidthF(2.0);
            g.setPen(pen);
            g.setBrush(Qt::NoBrush);
            any = true;
        }
        // A ring 14 pixels wide centred on the spot, whatever the spot's own size.
        g.drawEllipse(QRectF(s.pos.x() - 7, s.pos.y() - 7, 14, 14));
    }
    if (any)
        g.restore();
}

QImage GelPainter::render(GelRange &range, const std::vector<ProteinPtr> &proteins,
                          const GelLook &look)
{
    const QSize size = range.getGelSize();
    if (size.width() <= 0 || size.height() <= 0)
        return QImage();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // rgb() drops any transparency of the gel colour, so the background is opaque.
    image.fill(look.gel_color.rgb());
    std::vector<DrawnSpot> drawn;
    paintSpots(image, QPoint(0, 0), range, proteins, look, &drawn);
    // Started only after the spots are done, because the spot sink may have had its own painter on
    // this image.
    QPainter g(&image);
    paintMarks(g, drawn, look);
    return image;
}

void GelPainter::paint(QPainter &g, const QRect &target, GelRange &range,
                       const std::vector<ProteinPtr> &proteins, const GelLook &look)
{
    const QImage image = render(range, proteins, look);
    if (image.isNull())
        return;
    // Equal sizes copy pixel for pixel; otherwise the finished picture is scaled to the target,
    // spots and names included.
    if (target.size() == image.size())
        g.drawImage(target.topLeft(), image);
    else
        g.drawImage(target, image);
}

} // namespace pelnora
