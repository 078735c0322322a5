// The spreadsheet writer, checked by reading its files back with xlrd.

#include "base/AtomicFile.h"
#include "common/ReadFile.h"
#include "common/XlsReadBack.h"
#include "io/xls/GroupExports.h"
#include "io/xls/XlsWorkbook.h"
#include "model/Protein.h"

#include <QFile>
#include <QSet>
#include <QtEndian>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace pelnora;

namespace {

// GoogleTest builds a new fixture for each test, so each has its own temporary directory, which is
// removed when the fixture is destroyed.
class XlsTest : public ::testing::Test {
  protected:
    // A fatal failure in SetUp keeps the test body from running without a usable directory.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Saves the book and reads it back.
    XlsSheetContent roundTrip(const XlsWorkbook &book, const QString &name = "book.xls")
    {
        const QString file = dir.filePath(name);
        QString error;
        // ASSERT macros need a function that returns void, so a failure is only recorded here.
        // Callers test c.ok before they index the rows.
        EXPECT_TRUE(book.save(file, &error)) << error.toStdString();
        XlsSheetContent c = readXls(file);
        EXPECT_TRUE(c.ok) << c.error.toStdString();
        return c;
    }

    QTemporaryDir dir;
};

// A text of n characters made from the pattern.
QString repeated(const QString &pattern, int n)
{
    // Whole patterns are appended until the text is long enough, then the surplus is cut: MKV with
    // n = 7 grows to 9 characters and ends as MKVMKVM. The pattern must not be empty, or the loop
    // would not end for a positive n. Lengths count UTF-16 units.
    QString s;
    while (s.size() < n)
        s += pattern;
    s.truncate(n);
    return s;
}

} // namespace

TEST_F(XlsTest, CellsReadBackWithTheirKindsValuesAndStyles)
{
    XlsWorkbook book("cells");
    book.setText(0, 0, "heading", XlsWorkbook::Style::Heading);
    book.setText(0, 1, QString::fromUtf8("Müller"), XlsWorkbook::Style::Heading);
    // α and ≥ lie outside Latin-1, unlike the ü above, so this text needs two bytes per character.
    book.setText(1, 0, QString::fromUtf8("α-helix ≥ 2"));
    // An empty text is still a text cell and not a blank one.
    book.setText(1, 1, "");
    // The float is widened, so the cell holds the double nearest to nothing but 5.23f itself; the
    // expected value is built the same way.
    book.setNumber(1, 2, static_cast<double>(5.23f));
    book.setNumber(1, 3, -1);
    book.setNumber(1, 4, 1.0e300);
    // A number cell cannot show NaN or infinity, so these become error cells: NaN gives errorNum,
    // and both infinities give errorDiv0.
    book.setNumber(2, 0, std::numeric_limits<double>::quiet_NaN());
    book.setNumber(2, 1, std::numeric_limits<double>::infinity());
    book.setNumber(2, 2, -std::numeric_limits<double>::infinity());
    // A later value replaces the earlier one.
    book.setText(2, 3, "first");
    // The replacement also changes the kind of the cell, from text to number.
    book.setNumber(2, 3, 7);

    const XlsSheetContent c = roundTrip(book);
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.sheets, QStringList{"cells"});
    ASSERT_EQ(c.rows.size(), 3u);
    // A row reads back only as long as its last cell, so the rows differ in length.
    ASSERT_EQ(c.rows[0].size(), 2u);
    ASSERT_EQ(c.rows[1].size(), 5u);

    struct Expected {
        int row, column;
        const char *kind;
        QVariant value;
        bool bold;
    };
    const Expected cells[] = {
        {0, 0, "text", "heading", true},
        {0, 1, "text", QString::fromUtf8("Müller"), true},
        {1, 0, "text", QString::fromUtf8("α-helix ≥ 2"), false},
        {1, 1, "text", "", false},
        {1, 2, "number", static_cast<double>(5.23f), false},
        {1, 3, "number", -1.0, false},
        {1, 4, "number", 1.0e300, false},
        {2, 0, "error", int(XlsWorkbook::errorNum), false},
        {2, 1, "error", int(XlsWorkbook::errorDiv0), false},
        {2, 2, "error", int(XlsWorkbook::errorDiv0), false},
        {2, 3, "number", 7.0, false},
    };
    // The kind is checked first and then selects how the value is compared. Numbers must match
    // exactly, since the file stores them as doubles.
    for (const Expected &e : cells) {
        const XlsCell &cell = c.rows[e.row][e.column];
        EXPECT_EQ(cell.kind, QLatin1String(e.kind)) << e.row << "," << e.column;
        if (cell.kind == QLatin1String("number")) {
            EXPECT_EQ(cell.value.toDouble(), e.value.toDouble()) << e.row << "," << e.column;
        } else if (cell.kind == QLatin1String("error")) {
            EXPECT_EQ(cell.value.toInt(), e.value.toInt()) << e.row << "," << e.column;
        } else if (cell.kind == QLatin1String("text")) {
            EXPECT_EQ(cell.value.toString(), e.value.toString()) << e.row << "," << e.column;
        }
        if (cell.kind != QLatin1String("empty")) {
            EXPECT_EQ(cell.bold, e.bold) << e.row << "," << e.column;
        }
    }
}

TEST_F(XlsTest, LongAndManyTextsSpanContinueRecords)
{
    // Texts longer than one record, in one and two bytes per character, a
    // text at the cell limit, texts repeated (shared) and enough texts for
    // several index buckets.
    XlsWorkbook book("long");
    // A BIFF8 record body holds at most 8224 bytes. The 9000 Greek characters take 18000 bytes and
    // so reach into a third record, while Ä and ö belong to Latin-1 and need one byte each.
    const QStringList texts = {repeated("MKVLAAGIIG", 8000),
                               repeated(QString::fromUtf8("αβγ"), 9000),
                               repeated("ACDEFGHIKLMNPQRSTVWY", 20000),
                               repeated(QString::fromUtf8("Äö"), 4111),
                               repeated("W", XlsWorkbook::maxTextLength),
                               repeated(QString::fromUtf8("Ωx"), XlsWorkbook::maxTextLength)};
    for (int i = 0; i < texts.size(); ++i) {
        book.setText(i, 0, texts[i]);
        book.setText(i, 1, texts[i]);
    }
    const int many = 3000;
    // Distinct texts, so that sharing cannot shrink the table. They also fix the sheet at 3000
    // rows, although the long texts fill only the first six.
    for (int i = 0; i < many; ++i)
        book.setText(i, 2, QStringLiteral("protein %1").arg(i));

    const XlsSheetContent c = roundTrip(book);
    ASSERT_TRUE(c.ok);
    ASSERT_EQ(c.rows.size(), std::size_t(many));
    for (int i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(c.rows[i][0].value.toString(), texts[i]) << i;
        EXPECT_EQ(c.rows[i][1].value.toString(), texts[i]) << i;
    }
    // Fatal, so one shifted string does not print thousands of follow-up failures.
    for (int i = 0; i < many; ++i)
        ASSERT_EQ(c.rows[i][2].value.toString(), QStringLiteral("protein %1").arg(i)) << i;
}

TEST_F(XlsTest, SharedStringIndexPointsAtItsStrings)
{
    // Spreadsheet programs find strings through the index record (EXTSST):
    // every bucket names the stream position of a string's header and its
    // offset inside the SST or CONTINUE record that holds it.
    XlsWorkbook book("index");
    // The lengths of all texts written. A bucket that points at a string header must find one of
    // these there.
    QSet<int> lengths;
    const int count = 2500;
    for (int i = 0; i < count; ++i) {
        // Odd rows use two bytes per character and even rows one. The row number at the end makes
        // each text unique: row 701 has 8 pattern characters plus 701, 11 in all. The table
        // therefore holds exactly count strings.
        const QString t =
            repeated(i % 2 ? QString::fromUtf8("Ωq") : QString("MK"), 7 + i % 700) +
            QString::number(i);
        book.setText(i, 0, t);
        lengths.insert(int(t.size()));
    }
    const QByteArray s = book.workbookStream();
    // Offsets are not checked here, so the caller must keep them inside the stream. BIFF numbers
    // are little-endian.
    auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(s.constData() + at); };
    auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(s.constData() + at); };
    qsizetype pos = 0, ext = -1;
    // Walks from record to record: two bytes of type, two bytes of body length, then the body.
    // Stepping by 4 plus the length keeps pos on a header, so a 0x00FF inside a body is not taken
    // for the index.
    while (pos + 4 <= s.size() && ext < 0) {
        if (u16(pos) == 0x00FF)
            ext = pos;
        pos += 4 + u16(pos + 2);
    }
    ASSERT_GE(ext, 0);
    const int bodyLength = u16(ext + 2);
    const int perBucket = u16(ext + 4);
    // The body starts with the two-byte number of strings per bucket; each bucket after it takes
    // eight bytes.
    const int buckets = (bodyLength - 2) / 8;
    EXPECT_GE(perBucket, 8);
    // The division rounds up, since the last bucket may be partly filled: 2500 strings at 8 per
    // bucket need 313 buckets.
    EXPECT_EQ(buckets, (count + perBucket - 1) / perBucket);
    for (int b = 0; b < buckets; ++b) {
        // The buckets start at ext + 6, after the record header and the bucket size. Each holds a
        // four-byte stream position and then a two-byte offset.
        const quint32 at = u32(ext + 6 + 8 * b);
        const quint16 offset = u16(ext + 10 + 8 * b);
        // The offset counts from the start of the record header, so subtracting it from the
        // position must land on the header of an SST (0x00FC) or CONTINUE (0x003C) record.
        const qsizetype record = qsizetype(at) - offset;
        ASSERT_TRUE(u16(record) == 0x00FC || u16(record) == 0x003C) << b;
        // A string header takes three bytes, the character count and the flags, and must not be
        // split. It therefore has to end within the four header bytes plus the body.
        EXPECT_LE(offset + 3, 4 + u16(record + 2)) << b;
        EXPECT_TRUE(lengths.contains(u16(at))) << b;
        // The flag byte is 0 for one byte per character and 1 for two. Higher bits would announce
        // formatting or phonetic data, which is not expected here.
        EXPECT_LE(quint8(s.at(at + 2)), 1) << b;
    }
    // The first string follows the record header and the two counts.
    EXPECT_EQ(u16(ext + 10), 12);
}

TEST_F(XlsTest, TheLastRowAndColumnHoldAndBeyondIsRefused)
{
    XlsWorkbook book("edges");
    // Rows and columns count from 0, so the last valid ones are the limits minus 1. This single
    // cell makes the reader return the full number of rows.
    book.setNumber(XlsWorkbook::maxRows - 1, 0, 1);
    book.setText(0, XlsWorkbook::maxColumns - 1, "last column");
    const XlsSheetContent c = roundTrip(book);
    ASSERT_TRUE(c.ok);
    ASSERT_EQ(c.rows.size(), std::size_t(XlsWorkbook::maxRows));
    EXPECT_EQ(c.rows.back()[0].value.toDouble(), 1.0);
    EXPECT_EQ(c.rows[0].back().value.toString(), "last column");

    struct Bad {
        int row, column, length;
    };
    // Each case breaks one limit by a single step: one past the last row or column, one below
    // zero, or one character too many.
    for (const Bad b : {Bad{XlsWorkbook::maxRows, 0, 1}, Bad{-1, 0, 1},
                        Bad{0, XlsWorkbook::maxColumns, 1}, Bad{0, -1, 1},
                        Bad{0, 0, XlsWorkbook::maxTextLength + 1}}) {
        EXPECT_THROW(book.setText(b.row, b.column, QString(b.length, QLatin1Char('x'))),
                     XlsLimitError)
            << b.row << "," << b.column << "," << b.length;
        // The overlong text is aimed at a valid cell, so its position gives setNumber nothing to
        // refuse.
        if (b.length == 1) {
            EXPECT_THROW(book.setNumber(b.row, b.column, 1), XlsLimitError);
        }
    }
}

TEST_F(XlsTest, SheetNamesAreMadeValid)
{
    struct Case {
        QString raw, valid;
    };
    // Forbidden characters, control characters and quotes at the ends each become an underscore.
    // Names are cut at 31 characters: the membrane name is exactly that long, so its variant
    // ending in 2 loses its last two characters and both get the same sheet name.
    const Case cases[] = {
        {"Pelnora - secretome", "Pelnora - secretome"},
        {"a:b/c\\d?e*f[g]h", "a_b_c_d_e_f_g_h"},
        {"tab\there", "tab_here"},
        {"'quoted'", "_quoted_"},
        {"Pelnora - membrane sub proteome", "Pelnora - membrane sub proteome"},
        {"Pelnora - membrane sub proteome 2", "Pelnora - membrane sub proteome"},
        {QString::fromUtf8("Pelnora - Größe"), QString::fromUtf8("Pelnora - Größe")},
        {"", "Sheet1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(XlsWorkbook::validSheetName(c.raw), c.valid) << c.raw.toStdString();

    // A spreadsheet reader accepts the name and reads it as written.
    XlsWorkbook book(QString::fromUtf8("Pelnora - [α]: a/b?"));
    const XlsSheetContent c = roundTrip(book);
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.sheets, QStringList{QString::fromUtf8("Pelnora - _α__ a_b_")});
}

TEST_F(XlsTest, FileIsACompoundDocumentAndAFullDiskKeepsTheOldFile)
{
    XlsWorkbook book("disk");
    book.setText(0, 0, repeated("MKV", 30000));
    const QString file = dir.filePath("kept.xls");
    QString error;
    ASSERT_TRUE(book.save(file, &error)) << error.toStdString();
    const QByteArray before = readFile(file);
    // These eight bytes are the signature of a compound document, the container of the xls format.
    EXPECT_TRUE(before.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")));

    XlsWorkbook other("other");
    other.setText(0, 0, repeated("W", 30000));
    {
        // With a limit of 1000 a text of 30000 characters cannot be written, so save() has to
        // fail. The block ends the life of the limit before the old file is read again.
        ScopedWriteLimit full(1000);
        EXPECT_FALSE(other.save(file, &error));
    }
    // The message begins with the path, so the user can tell which file could not be written.
    EXPECT_TRUE(error.startsWith(file)) << error.toStdString();
    EXPECT_EQ(readFile(file), before);
}

TEST_F(XlsTest, GroupSheetHasTheHeadingsAndOneRowPerProtein)
{
    // The sequence is given in mixed case; the sheet shows it in upper case.
    auto a = std::make_shared<Protein>("Chaperone DnaK", "dnaK", "E. coli", "mkviGIDLGT", 4.83f,
                                       69115.0f, std::int16_t(0), "P0A6Y8");
    a->setCleavagePosition(3, 0.75f);
    a->setCleavedIEP(5.1f);
    a->setCleavedMW(68800.5f);
    // Never predicted: the stored -1 values; without names the display name.
    auto b = std::make_shared<Protein>("", "", "", "mk", std::numeric_limits<float>::quiet_NaN(),
                                       800.0f, std::int16_t(-1), "Q9");
    b->setDataSource(Protein::DATABASE_SWISSPROT);

    const XlsWorkbook book = groupSpreadsheet("Group: 1/2", {a, b});
    // The group name follows a fixed prefix, and the colon and the slash are replaced as in any
    // sheet name.
    EXPECT_EQ(book.sheetName(), "Pelnora - Group_ 1_2");
    const XlsSheetContent c = roundTrip(book);
    ASSERT_TRUE(c.ok);
    ASSERT_EQ(c.rows.size(), 3u);
    const QStringList headings = groupSpreadsheetHeadings();
    EXPECT_EQ(headings, (QStringList{"Acc-No", "Short name", "Name", "pI", "MW",
                                     "pI of mature protein", "MW of mature protein",
                                     "Cleavage position", "Cleavage probability",
                                     "Number of membrane helices", "AA-sequence"}));
    ASSERT_EQ(c.rows[0].size(), 11u);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(c.rows[0][i].value.toString(), headings[i]);
        EXPECT_TRUE(c.rows[0][i].bold);
        EXPECT_FALSE(c.rows[1][i].bold);
    }
    // Floats are widened to double before comparing, because 5.1f and 5.1 are different doubles.
    const QVariantList first = {"P0A6Y8", "dnaK", "Chaperone DnaK", double(4.83f),
                                double(69115.0f), double(5.1f), double(68800.5f), 3.0,
                                double(0.75f), 0.0, "MKVIGIDLGT"};
    // The two empty entries, name and pI, are placeholders: these cells are blank and an error, so
    // they are checked on their own below.
    const QVariantList second = {"Q9", "SWP/TrEMBL:Q9", QVariant(), QVariant(), 800.0, -1.0,
                                 -1.0, 0.0, -1.0, -1.0, "MK"};
    for (int i = 0; i < 11; ++i) {
        const XlsCell &x = c.rows[1][i];
        // The type of the expected value also decides which kind of cell is required.
        if (first[i].typeId() == QMetaType::QString) {
            EXPECT_EQ(x.kind, "text") << i;
            EXPECT_EQ(x.value.toString(), first[i].toString()) << i;
        } else {
            EXPECT_EQ(x.kind, "number") << i;
            EXPECT_EQ(x.value.toDouble(), first[i].toDouble()) << i;
        }
    }
    EXPECT_EQ(c.rows[2][2].kind, "empty"); // no name: a blank cell
    EXPECT_EQ(c.rows[2][3].kind, "error"); // a NaN pI
    for (int i : {0, 1, 10})
        EXPECT_EQ(c.rows[2][i].value.toString(), second[i].toString()) << i;
    for (int i = 4; i < 10; ++i)
        EXPECT_EQ(c.rows[2][i].value.toDouble(), second[i].toDouble()) << i;
}

TEST_F(XlsTest, GroupSheetLimits)
{
    // An empty group: the heading row only.
    const XlsSheetContent empty = roundTrip(groupSpreadsheet("empty", {}));
    ASSERT_TRUE(empty.ok);
    ASSERT_EQ(empty.rows.size(), 1u);

    std::vector<ProteinPtr> proteins;
    // The heading takes the first row, so one protein fewer than maxRows fills the sheet exactly.
    // The next one must be refused rather than dropped.
    for (int i = 0; i < XlsWorkbook::maxRows - 1; ++i)
        proteins.push_back(std::make_shared<Protein>());
    EXPECT_NO_THROW(groupSpreadsheet("full", proteins));
    proteins.push_back(std::make_shared<Protein>());
    EXPECT_THROW(groupSpreadsheet("too many", proteins), XlsLimitError);

    // A sequence longer than a cell can hold makes the export throw instead of being cut without
    // notice.
    auto titin = std::make_shared<Protein>("titin", "ttn", repeated("mkvl", 34350));
    EXPECT_THROW(groupSpreadsheet("long", {titin}), XlsLimitError);
}

TEST_F(XlsTest, SpreadsheetProgramReadsTheGroupSheet)
{
    if (sofficeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed; the conversion check is skipped";
    // The pI of 4.5 and the whole-number mass are exact as floats, so they print in the CSV
    // without rounding digits.
    auto a = std::make_shared<Protein>("Chaperone DnaK", "dnaK", "E. coli", "mkvigidlgt", 4.5f,
                                       69115.0f, std::int16_t(2), "P0A6Y8");
    const QString file = dir.filePath("group.xls");
    ASSERT_TRUE(groupSpreadsheet("g", {a}).save(file));
    const QByteArray csv = sofficeCsv(file, dir.path());
    ASSERT_FALSE(csv.isEmpty());
    // Trimming first removes the final line end, which would otherwise give a third, empty line.
    // Trimming each line again drops a carriage return.
    const QList<QByteArray> lines = csv.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].trimmed(),
              "Acc-No,Short name,Name,pI,MW,pI of mature protein,MW of mature protein,"
              "Cleavage position,Cleavage probability,Number of membrane helices,AA-sequence");
    EXPECT_EQ(lines[1].trimmed(), "P0A6Y8,dnaK,Chaperone DnaK,4.5,69115,-1,-1,0,-1,2,MKVIGIDLGT");
}

TEST(GroupFasta, TwoLinesPerProteinWithNullForAbsentTexts)
{
    auto a = std::make_shared<Protein>("Chaperone DnaK", "dnaK", "E. coli", "MKVIGIDLGT", 4.8f,
                                       69115.0f, std::int16_t(0), "P0A6Y8");
    auto b = std::make_shared<Protein>();
    b->setShortName("orf7");
    // The blank and the line break must disappear, so that the sequence stays on its single output
    // line as mkvl.
    b->setAAsequence("mk v\nl");
    struct Case {
        std::vector<ProteinPtr> proteins;
        QString text;
    };
    // The header has the order short name, name, accession number, with null for an absent text.
    // Proteins keep the order of the list, and an empty list gives an empty text.
    const Case cases[] = {
        {{}, ""},
        {{a}, ">dnaK|Chaperone DnaK|P0A6Y8\nmkvigidlgt\n"},
        {{b, a}, ">orf7|null|null\nmkvl\n>dnaK|Chaperone DnaK|P0A6Y8\nmkvigidlgt\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(groupFasta(c.proteins), c.text);
}
