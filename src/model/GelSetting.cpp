#include "model/GelSetting.h"

#include "base/BinaryIO.h"
#include "base/NumberText.h"
#include "model/GelDefaults.h"

#include <cmath>
#include <exception>

namespace pelnora
{

namespace
{

// Shared by getInstance() and limitSize(); the 600 x 400 of getDefaultGelSetting() is never the
// fallback.
constexpr int kStandardWidth = 400;
constexpr int kStandardHeight = 300;

// Keeps the bit pattern, so opaque black, 0xFF000000, becomes -16777216.
std::int32_t argb(const QColor &c)
{
    return static_cast<std::int32_t>(c.rgba());
}

// Judges one dimension by itself: 20000 x 500 becomes 400 x 500, not 400 x 300.
int checkedDimension(int value, int fallback)
{
    return value >= GelSetting::MIN_DIMENSION && value <= GelSetting::MAX_DIMENSION ? value
                                                                                    : fallback;
}

} // namespace

GelSetting::GelSetting() = default;

GelSetting::GelSetting(float m1, float m2, float p1, float p2, float corr, const QColor &gelColor,
                       const QColor &spotColor, const ColorMap *map, bool colorMembrane,
                       bool colorSignal, bool aa, const QSize &s, int spotSize)
    : correction(corr), gel_color(argb(gelColor)), spot_color(argb(spotColor)), mass1(m1),
      mass2(m2), ph1(p1), ph2(p2), size(s), spot_size(spotSize), color_membrane(colorMembrane),
      color_signal(colorSignal), AAon(aa)
{
    if (map) {
        max = map->getMax();
        min = map->getMin();
        color_range = map->getColorString();
        max_colors = map->getMaxColors();
    }
}

GelSetting GelSetting::getInstance()
{
    // A local map is enough, as the constructor keeps no pointer to it.
    const ColorMap map(QStringLiteral("0bgr"), 100);
    return GelSetting(geldefaults::MW_MIN, geldefaults::MW_MAX, geldefaults::PH_MIN, 12.0f, 1.0f, QColor(0xec, 0xe9, 0xb2),
                      QColor(Qt::black), &map, false, false, true,
                      QSize(kStandardWidth, kStandardHeight), 5);
}

GelSetting GelSetting::getDefaultGelSetting()
{
    const ColorMap map(QStringLiteral("rg"), 100);
    return GelSetting(geldefaults::MW_MIN, geldefaults::MW_MAX, geldefaults::PH_MIN,
                      geldefaults::PH_MAX, 1.0f, QColor(0xec, 0xe9, 0xb2),
                      QColor(Qt::black), &map, false, false, true, QSize(600, 400), 5);
}

void GelSetting::setWidth(double w)
{
    QSize s = getSize();
    s.setWidth(numtext::toInt(std::ceil(w)));
    size = s;
}

void GelSetting::setHeight(double h)
{
    QSize s = getSize();
    s.setHeight(numtext::toInt(std::ceil(h)));
    size = s;
}

ColorMapPtr GelSetting::getMap() const
{
    if (color_range.isEmpty() || max_colors < 1)
        return nullptr;
    // The colour string may come from a file, so a failure to build the map becomes null instead
    // of reaching the caller.
    try {
        auto map = std::make_shared<ColorMap>(color_range, max_colors);
        map->setRange(min, max);
        return map;
    } catch (const std::exception &) {
        return nullptr;
    }
}

void GelSetting::limitSize()
{
    const QSize s = getSize();
    size = QSize(checkedDimension(s.width(), kStandardWidth),
                 checkedDimension(s.height(), kStandardHeight));
}

void GelSetting::writeSettings(DataWriter &out) const
{
    // Checked before the first write, so an overlong string leaves no partial block in the stream.
    if (color_range.size() > 0xFFFF)
        throw FormatError("colour string too long");
    out.writeFloat(ph1);
    out.writeFloat(ph2);
    out.writeFloat(mass1);
    out.writeFloat(mass2);
    out.writeFloat(max);
    out.writeFloat(min);
    out.writeFloat(correction);
    out.writeInt32(gel_color);
    out.writeInt32(spot_color);
    out.writeInt32(spot_size);
    out.writeInt32(max_colors);
    // The casts keep the 16 bits: 40000 is written as -25536 and readUInt16() gives 40000 again.
    out.writeInt16(static_cast<std::int16_t>(static_cast<std::uint16_t>(color_range.size())));
    QByteArray bytes;
    bytes.reserve(color_range.size());
    // One byte per character keeps the data in step with the count; characters up to U+00FF
    // survive the Latin-1 reading.
    for (QChar ch : color_range)
        bytes.append(static_cast<char>(ch.unicode() & 0xFF));
    out.writeBytes(bytes);
    // A missing size is written as 0 x 0 and comes back as 400 x 300.
    const QSize s = getSize();
    out.writeInt32(s.width());
    out.writeInt32(s.height());
    out.writeBool(color_membrane);
    out.writeBool(color_signal);
    out.writeBool(AAon);
}

void GelSetting::readSettings(DataReader &in)
{
    // Read into a copy so that a truncated block leaves this record unchanged.
    GelSetting r;
    r.ph1 = in.readFloat();
    r.ph2 = in.readFloat();
    r.mass1 = in.readFloat();
    r.mass2 = in.readFloat();
    r.max = in.readFloat();
    r.min = in.readFloat();
    r.correction = in.readFloat();
    r.gel_color = in.readInt32();
    r.spot_color = in.readInt32();
    r.spot_size = in.readInt32();
    r.max_colors = in.readInt32();
    const int n = in.readUInt16();
    r.color_range = QString::fromLatin1(in.readBytes(n));
    const int w = in.readInt32();
    const int h = in.readInt32();
    r.size = QSize(w, h);
    r.color_membrane = in.readBool();
    r.color_signal = in.readBool();
    r.AAon = in.readBool();
    r.limitSize();
    *this = r;
}

} // namespace pelnora
