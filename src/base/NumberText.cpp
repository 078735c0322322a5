#include "base/NumberText.h"

#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace pelnora::numtext {

int toInt(double v) noexcept
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<int>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

std::int64_t toLong(double v) noexcept
{
    if (std::isnan(v))
        return 0;
    if (v >= 9223372036854775807.0)
        return std::numeric_limits<std::int64_t>::max();
    if (v <= -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

int roundPixel(double v) noexcept { return toInt(std::floor(v + 0.5)); }

int round(float v) noexcept { return toInt(std::floor(static_cast<double>(v) + 0.5)); }

namespace {

// Shortest round-trip digits and decimal exponent of a finite non-zero value:
// value = 0.d1d2d3... * 10^(exp10 + 1), i.e. d1.d2d3... * 10^exp10.
template <typename T> void shortestDigits(T v, std::string &digits, int &exp10)
{
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string s(buf, res.ptr);
    // s looks like "-1.2345e+08" or "5e-324"
    std::size_t pos = 0;
    if (s[pos] == '-')
        ++pos;
    std::size_t e = s.find('e');
    digits.clear();
    for (std::size_t i = pos; i < e; ++i)
        if (s[i] != '.')
            digits += s[i];
    exp10 = std::stoi(s.substr(e + 1));
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    if (digits.size() == 1) {
        // The text always shows two significant digits (d.d); of those, the
        // one closest to the exact value is taken (4.9E-324, not 5.0E-324).
        char two[64];
        const auto end = std::to_chars(two, two + sizeof two - 1, static_cast<double>(v),
                                       std::chars_format::scientific, 1);
        *end.ptr = '\0';
        digits.assign({two[0], two[2]});
        exp10 = std::atoi(two + 4);
        if (digits[1] == '0')
            digits.pop_back();
    }
}

template <typename T> QString shortestText(T v)
{
    if (std::isnan(v))
        return QStringLiteral("NaN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    std::string out;
    if (std::signbit(v))
        out += '-';
    if (v == 0) {
        out += "0.0";
        return QString::fromLatin1(out);
    }
    std::string digits;
    int exp10 = 0;
    shortestDigits(std::fabs(v), digits, exp10);
    const double a = std::fabs(static_cast<double>(v));
    if (a >= 1e-3 && a < 1e7) {
        if (exp10 >= 0) {
            const std::size_t intDigits = static_cast<std::size_t>(exp10) + 1;
            for (std::size_t k = 0; k < intDigits; ++k)
                out += k < digits.size() ? digits[k] : '0';
            out += '.';
            if (digits.size() > intDigits)
                out.append(digits, intDigits, std::string::npos);
            else
                out += '0';
        } else {
            out += "0.";
            out += std::string(-exp10 - 1, '0');
            out += digits;
        }
    } else {
        out += digits[0];
        out += '.';
        out += digits.size() > 1 ? digits.substr(1) : "0";
        out += 'E';
        out += std::to_string(exp10);
    }
    return QString::fromLatin1(out);
}

struct Pattern {
    int minInt = 1;
    int minFrac = 0;
    int maxFrac = 0;
};

Pattern parsePattern(const QString &pattern)
{
    Pattern p;
    p.minInt = 0;
    const qsizetype dot = pattern.indexOf(QLatin1Char('.'));
    const QString ip = dot < 0 ? pattern : pattern.left(dot);
    const QString fp = dot < 0 ? QString() : pattern.mid(dot + 1);
    for (QChar c : ip)
        if (c == QLatin1Char('0'))
            ++p.minInt;
    for (QChar c : fp) {
        if (c == QLatin1Char('0')) {
            ++p.minFrac;
            ++p.maxFrac;
        } else if (c == QLatin1Char('#')) {
            ++p.maxFrac;
        }
    }
    return p;
}

} // namespace

QString floatToString(float v) { return shortestText(v); }
QString doubleToString(double v) { return shortestText(v); }

QString format(double v, const QString &pattern, const QLocale &locale)
{
    if (std::isnan(v))
        return QStringLiteral("NaN");
    if (std::isinf(v))
        return v > 0 ? QString(QChar(0x221E)) : QStringLiteral("-") + QChar(0x221E);
    const Pattern p = parsePattern(pattern);
    // The exact binary value rounded half-even: a tie goes to the even last
    // digit. to_chars always writes '.', whatever the C library's locale
    // (printf would write the LC_NUMERIC decimal sign, which the program's
    // application object takes from the environment).
    // The digits go to the stack; only a pattern with very many decimals
    // needs more room (the largest double has 309 integer digits).
    char digits[512];
    std::string room;
    char *first = digits, *last = digits + sizeof digits;
    if (std::size_t(330 + p.maxFrac) > sizeof digits) {
        room.resize(std::size_t(330 + p.maxFrac));
        first = room.data();
        last = first + room.size();
    }
    const auto written = std::to_chars(first, last, v, std::chars_format::fixed, p.maxFrac);
    std::string s(first, written.ptr);
    bool negative = false;
    if (!s.empty() && s[0] == '-') {
        negative = true;
        s.erase(0, 1);
    }
    std::string ip = s, fp;
    if (auto d = s.find('.'); d != std::string::npos) {
        ip = s.substr(0, d);
        fp = s.substr(d + 1);
    }
    while (static_cast<int>(fp.size()) > p.minFrac && !fp.empty() && fp.back() == '0')
        fp.pop_back();
    // Leading zeros of the integer part beyond the pattern's minimum go.
    while (ip.size() > 1 && ip[0] == '0' && static_cast<int>(ip.size()) > p.minInt)
        ip.erase(0, 1);
    if (ip == "0" && p.minInt == 0 && !fp.empty())
        ip.clear();
    while (static_cast<int>(ip.size()) < p.minInt)
        ip.insert(ip.begin(), '0');
    QString out;
    if (negative)
        out += QLatin1Char('-');
    out += QString::fromLatin1(ip);
    if (!fp.empty()) {
        out += locale.decimalPoint();
        out += QString::fromLatin1(fp);
    }
    if (out.isEmpty() || out == QLatin1String("-"))
        out += QLatin1Char('0');
    return out;
}

QString trimControl(const QString &text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text.at(b).unicode() <= u' ')
        ++b;
    while (e > b && text.at(e - 1).unicode() <= u' ')
        --e;
    return (b == 0 && e == text.size()) ? text : text.mid(b, e - b);
}

namespace {

// Rough decimal exponent of a plain number text (digits, '.', exponent):
// the power of ten of its first non-zero digit.
int decimalMagnitude(const QByteArray &b)
{
    qsizetype e = b.indexOf('e');
    if (e < 0)
        e = b.indexOf('E');
    const QByteArray mant = e < 0 ? b : b.left(e);
    long long exp = 0;
    if (e >= 0) {
        const QByteArray es = b.mid(e + 1);
        // Clamp absurd exponents; only the sign and rough size matter.
        exp = es.size() > 12 ? (es.startsWith('-') ? -1000000000LL : 1000000000LL) : es.toLongLong();
    }
    qsizetype dot = mant.indexOf('.');
    if (dot < 0)
        dot = mant.size();
    qsizetype first = -1;
    for (qsizetype i = 0; i < mant.size(); ++i)
        if (mant[i] >= '1' && mant[i] <= '9') {
            first = i;
            break;
        }
    if (first < 0)
        return 0;
    const long long pos = first < dot ? dot - first - 1 : -(first - dot);
    const long long m = pos + exp;
    return m > 0 ? 1 : -1;
}

template <typename T> bool parseReal(const QString &text, T *out)
{
    static const QRegularExpression re(QStringLiteral(
        "^([+-]?)(NaN|Infinity|(?:(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?))[fFdD]?$"));
    const QString t = trimControl(text);
    const auto m = re.match(t);
    if (!m.hasMatch())
        return false;
    const bool neg = m.captured(1) == QLatin1String("-");
    const QString body = m.captured(2);
    T v;
    if (body == QLatin1String("NaN")) {
        v = std::numeric_limits<T>::quiet_NaN();
    } else if (body == QLatin1String("Infinity")) {
        v = std::numeric_limits<T>::infinity();
    } else {
        const QByteArray b = body.toLatin1();
        auto res = std::from_chars(b.constData(), b.constData() + b.size(), v);
        if (res.ec == std::errc::result_out_of_range) {
            // Too large reads as infinity, too small as zero.
            v = decimalMagnitude(b) > 0 ? std::numeric_limits<T>::infinity() : T(0);
        } else if (res.ec != std::errc() || res.ptr != b.constData() + b.size()) {
            return false;
        }
    }
    *out = neg ? -v : v;
    return true;
}

} // namespace

bool parseDouble(const QString &text, double *out) { return parseReal(text, out); }
bool parseFloat(const QString &text, float *out) { return parseReal(text, out); }

bool parseInt(const QString &text, int *out)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?\\d+$"));
    if (!re.match(text).hasMatch())
        return false;
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    *out = static_cast<int>(v);
    return true;
}

} // namespace pelnora::numtext
