// The glib-based container library comes before any Qt header, so that Qt's
// keyword macros cannot clash with names in its headers.
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-output-memory.h>

#include "io/xls/XlsWorkbook.h"

#include "base/AtomicFile.h"

#include <QHash>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace pelnora {

namespace {

// Record types.
constexpr quint16 BOF = 0x0809;
constexpr quint16 END_OF_FILE = 0x000A;
constexpr quint16 PRECISION = 0x000E;
constexpr quint16 DATEMODE = 0x0022;
constexpr quint16 FONT = 0x0031;
constexpr quint16 WINDOW1 = 0x003D;
constexpr quint16 CODEPAGE = 0x0042;
constexpr quint16 CONTINUE = 0x003C;
constexpr quint16 BOUNDSHEET = 0x0085;
constexpr quint16 XF = 0x00E0;
constexpr quint16 SST = 0x00FC;
constexpr quint16 LABELSST = 0x00FD;
constexpr quint16 EXTSST = 0x00FF;
constexpr quint16 DIMENSIONS = 0x0200;
constexpr quint16 NUMBER = 0x0203;
constexpr quint16 BOOLERR = 0x0205;
constexpr quint16 WINDOW2 = 0x023E;
constexpr quint16 STYLE = 0x0293;

// The largest record body; longer data goes on in CONTINUE records.
constexpr int maxRecordBody = 8224;

// Cell formats: 15 style formats, then the plain cell format and the
// heading's, which uses the bold font. Font index 4 does not exist in the
// format, so the fifth font record is font 5.
constexpr quint16 normalXf = 15;
constexpr quint16 headingXf = 16;
constexpr quint16 boldFont = 5;

// Streams in an OLE2 container below this size go to its small-block area;
// the workbook stream is padded to stay out of it, as spreadsheet programs
// expect.
constexpr qsizetype minWorkbookStream = 4096;

// Little-endian record bodies.
class Body {
  public:
    Body &u8(quint8 v)
    {
        data.append(static_cast<char>(v));
        return *this;
    }
    Body &u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        data.append(b, 2);
        return *this;
    }
    Body &u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        data.append(b, 4);
        return *this;
    }
    Body &f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        char b[8];
        qToLittleEndian(bits, b);
        data.append(b, 8);
        return *this;
    }
    qsizetype size() const { return data.size(); }
    void clear() { data.clear(); }

    QByteArray data;
};

void appendRecord(QByteArray &stream, quint16 type, const QByteArray &body)
{
    Body head;
    head.u16(type).u16(static_cast<quint16>(body.size()));
    stream.append(head.data);
    stream.append(body);
}

// Whether the text needs two bytes per character (any character above 0xFF).
bool isWide(const QString &s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() > 0xFF; });
}

// n characters of s from position from: one byte each, or UTF-16LE.
void appendChars(Body &b, const QString &s, qsizetype from, qsizetype n, bool wide)
{
    for (qsizetype i = from; i < from + n; ++i) {
        if (wide)
            b.u16(s.at(i).unicode());
        else
            b.u8(static_cast<quint8>(s.at(i).unicode()));
    }
}

// A text with an 8-bit length, as in font and sheet names.
void appendShortString(Body &b, const QString &s)
{
    const bool wide = isWide(s);
    b.u8(static_cast<quint8>(s.size())).u8(wide ? 1 : 0);
    appendChars(b, s, 0, s.size(), wide);
}

QByteArray bof(quint16 substream)
{
    Body b;
    b.u16(0x0600).u16(substream).u16(0x0DBB).u16(0x07CC).u32(0).u32(6);
    return b.data;
}

QByteArray font(bool bold)
{
    Body b;
    b.u16(200)                  // 10 points, in twentieths of a point
        .u16(bold ? 1 : 0)      // bold (repeating the weight); not italic, not struck out
        .u16(0x7FFF)            // automatic colour
        .u16(bold ? 700 : 400)  // weight
        .u16(0)                 // no super- or subscript
        .u8(0)                  // not underlined
        .u8(2)                  // swiss family
        .u8(0)                  // character set
        .u8(0);
    appendShortString(b, QStringLiteral("Arial"));
    return b.data;
}

// A cell format: style formats stand for themselves (parent 0xFFF), cell
// formats refer to the style format 0.
QByteArray xf(quint16 fontIndex, bool styleXf, quint8 usedAttributes)
{
    Body b;
    b.u16(fontIndex)
        .u16(0)                            // number format "General"
        .u16(styleXf ? 0xFFF5 : 0x0001)    // locked; style flag and parent
        .u8(0x20)                          // aligned at the bottom
        .u8(0)                             // no rotation
        .u8(0)                             // no indent
        .u8(usedAttributes)
        .u32(0)                            // no borders
        .u32(0)                            // no pattern
        .u16(0x20C0);                      // automatic pattern colours
    return b.data;
}

// Shared strings in SST and CONTINUE records, then their index (EXTSST).
// A string's length and flags never split across records; its characters
// may, and each CONTINUE that goes on with them starts with the flags byte.
void appendSharedStrings(QByteArray &stream, const std::vector<QString> &strings, quint32 uses)
{
    const int count = static_cast<int>(strings.size());
    const int perBucket = std::max(8, (count + 127) / 128);
    struct Bucket {
        quint32 streamPos;
        quint16 recordOffset;
    };
    std::vector<Bucket> buckets;

    Body rec;
    quint16 type = SST;
    qsizetype recordStart = stream.size();
    auto flush = [&] {
        appendRecord(stream, type, rec.data);
        rec.clear();
        type = CONTINUE;
        recordStart = stream.size();
    };

    rec.u32(uses).u32(static_cast<quint32>(count));
    for (int i = 0; i < count; ++i) {
        const QString &s = strings[static_cast<std::size_t>(i)];
        const bool wide = isWide(s);
        const int unit = wide ? 2 : 1;
        const qsizetype n = s.size();
        if (rec.size() + 3 + (n > 0 ? unit : 0) > maxRecordBody)
            flush();
        if (i % perBucket == 0)
            buckets.push_back({static_cast<quint32>(recordStart + 4 + rec.size()),
                               static_cast<quint16>(4 + rec.size())});
        rec.u16(static_cast<quint16>(n)).u8(wide ? 1 : 0);
        qsizetype done = 0;
        while (done < n) {
            const qsizetype room = (maxRecordBody - rec.size()) / unit;
            if (room == 0) {
                flush();
                rec.u8(wide ? 1 : 0);
                continue;
            }
            const qsizetype take = std::min(room, n - done);
            appendChars(rec, s, done, take, wide);
            done += take;
        }
    }
    flush();

    Body ext;
    ext.u16(static_cast<quint16>(perBucket));
    for (const Bucket &b : buckets)
        ext.u32(b.streamPos).u16(b.recordOffset).u16(0);
    appendRecord(stream, EXTSST, ext.data);
}

QByteArray cellHead(int row, int column, quint16 xfIndex)
{
    Body b;
    b.u16(static_cast<quint16>(row)).u16(static_cast<quint16>(column)).u16(xfIndex);
    return b.data;
}

} // namespace

XlsWorkbook::XlsWorkbook(const QString &sheetName) : name(validSheetName(sheetName)) {}

QString XlsWorkbook::validSheetName(const QString &raw)
{
    QString s = raw.left(maxSheetNameLength);
    for (QChar &c : s) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || u == ':' || u == '\\' || u == '/' || u == '?' || u == '*' ||
            u == '[' || u == ']')
            c = QLatin1Char('_');
    }
    if (s.startsWith(QLatin1Char('\'')))
        s[0] = QLatin1Char('_');
    if (s.endsWith(QLatin1Char('\'')))
        s[s.size() - 1] = QLatin1Char('_');
    if (s.isEmpty())
        s = QStringLiteral("Sheet1");
    return s;
}

void XlsWorkbook::checkPosition(int row, int column) const
{
    if (row < 0 || row >= maxRows)
        throw XlsLimitError("row " + std::to_string(row + 1) + " is outside the " +
                            std::to_string(maxRows) + " rows a spreadsheet holds");
    if (column < 0 || column >= maxColumns)
        throw XlsLimitError("column " + std::to_string(column + 1) + " is outside the " +
                            std::to_string(maxColumns) + " columns a spreadsheet holds");
}

void XlsWorkbook::setText(int row, int column, const QString &text, Style style)
{
    checkPosition(row, column);
    if (text.size() > maxTextLength)
        throw XlsLimitError("the text of row " + std::to_string(row + 1) + ", column " +
                            std::to_string(column + 1) + " has " + std::to_string(text.size()) +
                            " characters, more than the " + std::to_string(maxTextLength) +
                            " a spreadsheet cell holds");
    Cell c;
    c.kind = Cell::Kind::Text;
    c.text = text;
    c.style = style;
    cells[{row, column}] = std::move(c);
}

void XlsWorkbook::setNumber(int row, int column, double value, Style style)
{
    checkPosition(row, column);
    Cell c;
    c.kind = Cell::Kind::Number;
    c.number = value;
    c.style = style;
    cells[{row, column}] = std::move(c);
}

QByteArray XlsWorkbook::workbookStream() const
{
    std::vector<QString> strings;
    QHash<QString, quint32> stringIndex;
    quint32 uses = 0;
    for (const auto &[pos, cell] : cells) {
        if (cell.kind != Cell::Kind::Text)
            continue;
        ++uses;
        if (!stringIndex.contains(cell.text)) {
            stringIndex.insert(cell.text, static_cast<quint32>(strings.size()));
            strings.push_back(cell.text);
        }
    }

    QByteArray s;
    // Workbook globals.
    appendRecord(s, BOF, bof(0x0005));
    appendRecord(s, CODEPAGE, Body().u16(0x04B0).data); // UTF-16
    appendRecord(s, WINDOW1,
                 Body().u16(0).u16(0).u16(0x4000).u16(0x2000).u16(0x0038).u16(0).u16(0).u16(1)
                     .u16(600).data);
    appendRecord(s, DATEMODE, Body().u16(0).data);
    appendRecord(s, PRECISION, Body().u16(1).data);
    for (int i = 0; i < 4; ++i)
        appendRecord(s, FONT, font(false));
    appendRecord(s, FONT, font(true));
    appendRecord(s, XF, xf(0, true, 0x00));
    for (int i = 1; i < 15; ++i)
        appendRecord(s, XF, xf(0, true, 0xF4));
    appendRecord(s, XF, xf(0, false, 0x00));
    appendRecord(s, XF, xf(boldFont, false, 0x08));
    appendRecord(s, STYLE, Body().u16(0x8000).u8(0).u8(0xFF).data); // built-in "Normal"
    const qsizetype sheetPosField = s.size() + 4;
    {
        Body b;
        b.u32(0).u8(0).u8(0); // position (set below), visible, worksheet
        appendShortString(b, name);
        appendRecord(s, BOUNDSHEET, b.data);
    }
    appendSharedStrings(s, strings, uses);
    appendRecord(s, END_OF_FILE, QByteArray());

    // The sheet.
    qToLittleEndian(static_cast<quint32>(s.size()), s.data() + sheetPosField);
    appendRecord(s, BOF, bof(0x0010));
    {
        int firstRow = 0, lastRow = -1, firstCol = 0, lastCol = -1;
        bool any = false;
        for (const auto &[pos, cell] : cells) {
            if (!any) {
                firstRow = lastRow = pos.first;
                firstCol = lastCol = pos.second;
                any = true;
            }
            firstRow = std::min(firstRow, pos.first);
            lastRow = std::max(lastRow, pos.first);
            firstCol = std::min(firstCol, pos.second);
            lastCol = std::max(lastCol, pos.second);
        }
        appendRecord(s, DIMENSIONS,
                     Body()
                         .u32(static_cast<quint32>(firstRow))
                         .u32(static_cast<quint32>(lastRow + 1))
                         .u16(static_cast<quint16>(firstCol))
                         .u16(static_cast<quint16>(lastCol + 1))
                         .u16(0)
                         .data);
    }
    for (const auto &[pos, cell] : cells) {
        const quint16 xfIndex = cell.style == Style::Heading ? headingXf : normalXf;
        Body b;
        b.data = cellHead(pos.first, pos.second, xfIndex);
        if (cell.kind == Cell::Kind::Text) {
            b.u32(stringIndex.value(cell.text));
            appendRecord(s, LABELSST, b.data);
        } else if (std::isfinite(cell.number)) {
            b.f64(cell.number);
            appendRecord(s, NUMBER, b.data);
        } else {
            b.u8(std::isnan(cell.number) ? errorNum : errorDiv0).u8(1);
            appendRecord(s, BOOLERR, b.data);
        }
    }
    // Grid lines, headers and zeros shown; the sheet selected and active.
    appendRecord(s, WINDOW2,
                 Body().u16(0x06B6).u16(0).u16(0).u16(0x40).u16(0).u16(0).u16(0).u32(0).data);
    appendRecord(s, END_OF_FILE, QByteArray());

    if (s.size() < minWorkbookStream)
        s.append(QByteArray(minWorkbookStream - s.size(), '\0'));
    return s;
}

QByteArray XlsWorkbook::fileBytes(QString *error) const
{
    const QByteArray stream = workbookStream();
    auto fail = [error](GsfOutput *out, const char *step) {
        if (error) {
            const GError *e = out ? gsf_output_error(out) : nullptr;
            *error = QString::fromLatin1(step) +
                     (e && e->message ? QStringLiteral(": ") + QString::fromUtf8(e->message)
                                      : QString());
        }
        return QByteArray();
    };

    GsfOutput *memory = gsf_output_memory_new();
    if (!memory)
        return fail(nullptr, "cannot create the document in memory");
    GsfOutfile *document = gsf_outfile_msole_new(memory);
    if (!document) {
        g_object_unref(memory);
        return fail(nullptr, "cannot create the compound document");
    }
    GsfOutput *workbook = gsf_outfile_new_child(document, "Workbook", FALSE);
    bool ok = workbook != nullptr;
    if (ok) {
        ok = gsf_output_write(workbook, static_cast<size_t>(stream.size()),
                              reinterpret_cast<const guint8 *>(stream.constData()));
        ok = gsf_output_close(workbook) && ok;
    }
    ok = gsf_output_close(GSF_OUTPUT(document)) && ok;
    QByteArray bytes;
    if (ok) {
        const guint8 *data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory));
        const gsf_off_t size = gsf_output_size(memory);
        if (data && size > 0)
            bytes = QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
        else
            ok = false;
    }
    if (!ok)
        fail(workbook ? workbook : GSF_OUTPUT(document), "cannot write the compound document");
    if (workbook)
        g_object_unref(workbook);
    g_object_unref(document);
    if (!gsf_output_is_closed(memory))
        gsf_output_close(memory);
    g_object_unref(memory);
    return bytes;
}

bool XlsWorkbook::save(const QString &path, QString *error) const
{
    QString reason;
    const QByteArray bytes = fileBytes(&reason);
    if (bytes.isEmpty()) {
        if (error)
            *error = path + QStringLiteral(": ") + reason;
        return false;
    }
    return writeFileAtomically(path, bytes, error);
}

} // namespace pelnora
