#pragma once
// Painting of a virtual gel, free of any widget: the spots of a protein list
// (colour and size rules, names, marks) drawn through a gel's range and
// position mapping onto an image or any QPainter. The gel widget, off-screen
// rendering, image export, printing and the experimental-gel overlay all draw
// through it.
//
// Spots are stamped from small pre-rendered images, one per colour, size,
// fill and opacity, and composed straight into premultiplied ARGB32 or RGB32
// images; other paint devices get the same stamps through QPainter.

#include "render/GelRange.h"
#include "model/ColorMap.h"
#include "model/Protein.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QPainter;

namespace pelnora
{

// Everything that decides how the spots of a gel look.
struct GelLook {
    // Spot-size rules.
    static constexpr std::int16_t LINEAR = 0;
    static constexpr std::int16_t SQUARE = 1;
    static constexpr std::int16_t EXPONENTIAL = 2;

    int spot_size = 5;
    QColor spot_color = QColor(Qt::black);
    // Opacity of normal spots; values in [0, 1) switch on blending.
    float spot_transparency = 1.0f;
    QColor textColor = QColor(Qt::red);
    QColor gel_color = QColor(236, 233, 178);
    // The one colour map of all colour modes; none = no colour mode can apply.
    ColorMapPtr map;
    QColor spotcolor_e1 = QColor(Qt::black);
    QColor spotcolor_e2 = QColor(Qt::black);
    float transparency_e1 = 0.5f;
    float transparency_e2 = 0.5f;
    std::int16_t sizemethod = LINEAR;
    std::int16_t basesize = 3;
    bool colorMembrane = false;
    bool colorSignal = false;
    bool colorCodonUsage = false;
    bool specialSpots = false;
    bool arrayData = true;
    bool AAon = true;
    bool enableE1 = false;
    bool enableE2 = false;
    // Font of the protein names.
    QFont font;
};

class GelPainter
{
  public:
    // A spot drawn by the last paint: its protein and its (transformed) centre.
    struct DrawnSpot {
        const Protein *protein;
        QPoint pos;
    };

    // Largest stamp edge; bigger spots are drawn as ellipses through QPainter.
    static constexpr int MAX_STAMP_SIZE = 512;

    GelPainter();
    ~GelPainter();
    GelPainter(const GelPainter &) = delete;
    GelPainter &operator=(const GelPainter &) = delete;

    // The colour rule of a spot: membrane helices, cleavage probability, CAI,
    // then the protein's own colour, else the spot colour.
    static QColor spotColor(const Protein &p, const GelLook &look);
    // Size factor of a signal value over its range by the spot-size rule.
    static float sizeFactor(float value, float min, float max, std::int16_t sizemethod,
                            std::int16_t basesize);
    // The CAI size factor of a protein (class-wide CAI range).
    static float signalVisualisationFactor(const Protein &p, const GelLook &look);
    // The size factor of a named signal of a protein (class-wide range of the key).
    static float signalVisualisationFactor(const QString &key, const Protein &p,
                                           const GelLook &look);
    // The plotted pI and MW of a protein (mature values when cleaved).
    static float plotIEP(const Protein &p);
    static float plotMass(const Protein &p);

    // Where paintSpots draws p through range, or none when p is not drawn
    // (invisible or outside the visible ranges).
    static std::optional<QPoint> spotPosition(GelRange &range, const Protein &p);

    // Alpha of the radial spot fill at distance (dx, dy) from the centre of a
    // spot of the given radius: opaque at the centre, transparent at radius.
    static int radialAlpha(int dx, int dy, int radius);

    // Paints the spots (with names) of proteins into image, whose pixel (0, 0)
    // is the gel's pixel (0, 0) shifted by offset. Positions come from range
    // (its size, visible ranges, calculator, correction and transformSpot).
    // The image is not cleared; it must be Format_ARGB32_Premultiplied or
    // Format_RGB32 for the fast path, other formats go through QPainter.
    // When drawn is given it receives every drawn spot in list order.
    void paintSpots(QImage &image, const QPoint &offset, GelRange &range,
                    const std::vector<ProteinPtr> &proteins, const GelLook &look,
                    std::vector<DrawnSpot> *drawn = nullptr);
    // The same onto any painter, in the painter's coordinates.
    void paintSpots(QPainter &g, GelRange &range, const std::vector<ProteinPtr> &proteins,
                    const GelLook &look, std::vector<DrawnSpot> *drawn = nullptr);

    // The circles around the marked proteins among drawn.
    static void paintMarks(QPainter &g, const std::vector<DrawnSpot> &drawn, const GelLook &look);

    // A complete gel of range's size: background, spots, names and marks,
    // drawn into target (scaled when target's size differs from the range's).
    void paint(QPainter &g, const QRect &target, GelRange &range,
               const std::vector<ProteinPtr> &proteins, const GelLook &look);
    // The same as a new premultiplied image of range's size.
    QImage render(GelRange &range, const std::vector<ProteinPtr> &proteins, const GelLook &look);

    // Drops the pre-rendered stamps.
    void clearStamps();
    std::size_t stampCount() const { return stamps.size(); }

  private:
    struct Stamp {
        QImage image; // premultiplied ARGB32, size x size
    };
    struct StampKey {
        std::uint32_t argb;
        int size;
        int radius; // -1 = flat fill
        bool aa;
        bool operator==(const StampKey &) const = default;
    };
    struct StampKeyHash {
        std::size_t operator()(const StampKey &k) const noexcept;
    };
    class Sink;
    class ImageSink;
    class PainterSink;

    // The stamp of a spot, or null when it is too large to stamp.
    const Stamp *stamp(const QColor &color, float opacity, int size, int radius, bool aa);
    void paintSpotsTo(Sink &sink, GelRange &range, const std::vector<ProteinPtr> &proteins,
                      const GelLook &look, std::vector<DrawnSpot> *drawn);

    // One drawing step of a paint: a stamp, or (image null) extras[extra].
    struct Op {
        const QImage *image;
        int x;
        int y;
        int extra;
    };
    // A spot too large to stamp (radius -1 flat, >= 0 soft) or a name (radius -2).
    struct Extra {
        QRect box;
        QColor color;
        float alpha;
        int radius;
        QPoint centre; // the name's baseline start for a name
        QString text;
    };

    std::vector<Op> ops;
    std::vector<Extra> extras;
    std::unordered_map<StampKey, Stamp, StampKeyHash> stamps;
    StampKey lastKey{0, -1, 0, false};
    const Stamp *lastStamp = nullptr;
    std::uint32_t lastRgba = 0;
    float lastOpacity = 0.0f;
};

} // namespace pelnora
