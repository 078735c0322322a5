#pragma once
// Number semantics the program's texts and pixel positions rely on: saturating
// float-to-int conversion with NaN as 0, pixel rounding, the shortest
// round-trip text form of floats and doubles, and decimal patterns such as
// "0.00" with half-even rounding of the exact binary value. Qt's own number
// formatting rounds ties half-up and groups thousands, so it must not be used
// for these texts.

#include <QLocale>
#include <QString>
#include <cstdint>

namespace pelnora::numtext {

// Float or double to int: NaN -> 0, values beyond the range saturate at
// INT_MIN / INT_MAX, everything else truncates toward zero.
int toInt(double v) noexcept;
// The same on 64 bits.
std::int64_t toLong(double v) noexcept;
// Pixel position of a coordinate: floor(v + 0.5), converted as toInt.
int roundPixel(double v) noexcept;
// Nearest int of a float: floor(v + 0.5) (NaN -> 0, saturating).
int round(float v) noexcept;

// Text of a float or double: "6.0", "-1.0", "1.0E-4", "1.23456792E8", "NaN",
// "Infinity", "-Infinity"; the shortest digits that read back exactly, plain
// from 0.001 up to below 10^7, otherwise with an exponent.
QString floatToString(float v);
QString doubleToString(double v);

// v written with a decimal pattern as the program uses them: an integer part
// of '0' / '#' digits and an optional fraction of '0' (always shown) and '#'
// (shown when not zero) digits, e.g. "0.00", "0.0000", "0", "#.##". Rounding
// is half-even on the exact binary value; the decimal sign comes from the
// locale (default: QLocale()), no digit grouping. Negative values that round
// to zero keep their sign ("-0.00").
QString format(double v, const QString &pattern, const QLocale &locale = QLocale());

// A number typed by the user: leading and trailing blanks (characters up to
// U+0020) allowed, '.' as decimal sign, optional sign, exponent and one of
// the suffixes f, F, d, D, "NaN", "Infinity"; too large reads as infinity. Returns false (and leaves *out
// alone) when the text is not a number.
bool parseDouble(const QString &text, double *out);
bool parseFloat(const QString &text, float *out);
// An int typed by the user: optional sign, decimal digits only, range checked.
bool parseInt(const QString &text, int *out);
// The text without the characters up to U+0020 (control characters and the
// blank) at both ends, as the parsers above trim it.
QString trimControl(const QString &text);

} // namespace pelnora::numtext
