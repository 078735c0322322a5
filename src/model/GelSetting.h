#pragma once
// The persisted appearance and ranges of a gel: a binary block in project
// files and an element of the settings file.

#include "model/ColorMap.h"

#include <QColor>
#include <QSize>
#include <QString>
#include <cstdint>
#include <optional>

namespace pelnora
{

class DataReader;
class DataWriter;

class GelSetting
{
  public:
    // Sane gel sizes; a width or height read from a file outside this range
    // is replaced by the standard one.
    static constexpr int MIN_DIMENSION = 1;
    static constexpr int MAX_DIMENSION = 10000;
    // Size of the block writeSettings writes for the standard setting.
    static constexpr int STANDARD_BLOCK_SIZE = 61;

    // Every field zero or off, no size, colour string "".
    GelSetting();
    // The map's maximum, minimum, colour string and colour count are copied;
    // without a map those fields keep their zero values.
    GelSetting(float mass1, float mass2, float ph1, float ph2, float correction,
               const QColor &gelColor, const QColor &spotColor, const ColorMap *map,
               bool colorMembrane, bool colorSignal, bool AAon, const QSize &size, int spotSize);

    // The standard setting: MW 2000 to 300000, pH 3 to 12, 100 colours "0bgr", 400 x 300.
    static GelSetting getInstance();
    // The gel's alternative standard: pH 3 to 14, 100 colours "rg", 600 x 400.
    static GelSetting getDefaultGelSetting();

    float getpH1() const { return ph1; }
    void setpH1(float v) { ph1 = v; }
    float getpH2() const { return ph2; }
    void setpH2(float v) { ph2 = v; }
    float getMW1() const { return mass1; }
    void setMW1(float v) { mass1 = v; }
    float getMW2() const { return mass2; }
    void setMW2(float v) { mass2 = v; }
    float getCorrection() const { return correction; }
    void setCorrection(float v) { correction = v; }
    // Colours as signed 32-bit ARGB values.
    std::int32_t getGelColor() const { return gel_color; }
    void setGelColor(std::int32_t argb) { gel_color = argb; }
    std::int32_t getSpotColor() const { return spot_color; }
    void setSpotColor(std::int32_t argb) { spot_color = argb; }
    int getSpotSize() const { return spot_size; }
    void setSpotSize(int v) { spot_size = v; }
    bool hasSize() const { return size.has_value(); }
    // The gel size; 0 x 0 when none is set.
    QSize getSize() const { return size.value_or(QSize(0, 0)); }
    void setSize(const QSize &s) { size = s; }
    double getWidth() const { return getSize().width(); }
    double getHeight() const { return getSize().height(); }
    // Create the size (0 x 0) when missing and change one dimension; a
    // fraction rounds up.
    void setWidth(double w);
    void setHeight(double h);
    float getMax() const { return max; }
    void setMax(float v) { max = v; }
    float getMin() const { return min; }
    void setMin(float v) { min = v; }
    int getMaxColors() const { return max_colors; }
    void setMaxColors(int v) { max_colors = v; }
    QString getColorString() const { return color_range; }
    void setColorString(const QString &s) { color_range = s; }
    bool getColorMembraneStatus() const { return color_membrane; }
    void setColorMembraneStatus(bool on) { color_membrane = on; }
    bool getColorSignalStatus() const { return color_signal; }
    void setColorSignalStatus(bool on) { color_signal = on; }
    bool getAAStatus() const { return AAon; }
    void setAAStatus(bool on) { AAon = on; }

    // A new colour map over min..max, or none when the colour string is
    // empty, the colour count below 1 or the map cannot be built.
    ColorMapPtr getMap() const;

    // Replaces a missing size, or a width or height outside
    // MIN_DIMENSION..MAX_DIMENSION, by the standard one.
    void limitSize();

    // The binary block: big-endian, no length prefix or version. Stream
    // errors throw FormatError; a colour string longer than 65535
    // characters cannot be written and throws too.
    void writeSettings(DataWriter &out) const;
    // Reads the block into this record (unchanged when the block is cut
    // short); the size is checked by limitSize().
    void readSettings(DataReader &in);

    bool operator==(const GelSetting &) const = default;

  private:
    float correction = 0.0f;
    std::int32_t gel_color = 0;
    std::int32_t spot_color = 0;
    float mass1 = 0.0f;
    float mass2 = 0.0f;
    float ph1 = 0.0f;
    float ph2 = 0.0f;
    std::optional<QSize> size;
    int spot_size = 0;
    float max = 0.0f;
    float min = 0.0f;
    int max_colors = 0;
    QString color_range;
    bool color_membrane = false;
    bool color_signal = false;
    bool AAon = false;
};

} // namespace pelnora
