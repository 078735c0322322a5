#pragma once
// Number semantics the program's texts and pixel positions rely on: Java-style
// float-to-int conversion, pixel rounding, the shortest round-trip text form of
// floats and doubles, and decimal patterns such as "0.00" with half-even
// rounding of the exact binary value. Qt's own number formatting rounds ties
// half-up and groups thousands, so it must not be used for these texts.

#include <QLocale>
#include <QString>
#include <cstdint>

namespace pelnora::javanum {

// (int) cast of a float or double: NaN -> 0, values beyond the range saturate
// at INT_MIN / INT_MAX, everything else truncates toward zero.
int toInt(double v) noexcept;
// (long) cast, same rules on 64 bits.
std::int64_t toLong(double v) noexcept;
// Pixel position of a coordinate: floor(v + 0.5), converted as toInt.
int roundPixel(double v) noexcept;
// Math.round(float): floor(v + 0.5) as int (NaN -> 0, saturating).
int round(float v) noexcept;

// Float.toString / Double.toString: "6.0", "-1.0", "1.0E-4", "1.23456792E8",
// "NaN", "Infinity", "-Infinity", shortest digits that read back exactly.
QString floatToString(float v);
QString doubleToString(double v);

// DecimalFormat(pattern).format(v) for the patterns the program uses:
// an integer part of '0' / '#' digits and an optional fraction of '0'
// (mandatory) and '#' (optional) digits, e.g. "0.00", "0.0000", "0", "#.##".
// Rounding is HALF_EVEN on the exact binary value; the decimal sign comes
// from the locale (default: QLocale()), no digit grouping. Negative values
// that round to zero keep their sign ("-0.00"), as DecimalFormat does.
QString format(double v, const QString &pattern, const QLocale &locale = QLocale());

// Double.parseDouble / Float.parseFloat of user text: leading and trailing
// blanks allowed, '.' as decimal sign, optional exponent, "NaN", "Infinity".
// Returns false (and leaves *out alone) when the text is not a number.
bool parseDouble(const QString &text, double *out);
bool parseFloat(const QString &text, float *out);
// Integer.parseInt: optional sign, decimal digits only, range checked.
bool parseInt(const QString &text, int *out);

} // namespace pelnora::javanum
