/*
 * Checks how input is cut into lines, both from a file and from text in memory. readLine() gives
 * whole lines without their line ends and throws on one that is too long, while readPiece() hands
 * such a line out in parts. Both return false at the end of the input, which ends the loops here.
 */
#include "io/LineReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace pelnora;

namespace {

// Copies each line into a string, because a string_view does not own its characters.
std::vector<std::string> linesOf(LineReader &reader)
{
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.readLine(line))
        lines.emplace_back(line);
    return lines;
}

} // namespace

// The file reader reads in blocks: lines longer than a block, and line ends
// that fall on a block boundary, give the same lines as the text reader.
TEST(LineReader, FileBlocksGiveTheSameLinesAsText)
{
    const std::string longLine(200000, 'm');
    // After 65535 letters the CR is byte 65536 and the LF opens the next 64 KiB, yet both must
    // count as one line end. In "\n\r\n\rx" the LF, the CR LF and the CR each end an empty line,
    // which makes three before "x".
    struct Case {
        const char *what;
        QByteArray text;
        std::vector<std::string> lines;
    } cases[] = {
        {"line longer than a block", QByteArray::fromStdString("ID x\n" + longLine + "\nend"),
         {"ID x", longLine, "end"}},
        {"CR LF split at a block boundary",
         QByteArray::fromStdString(std::string(65535, 'a') + "\r\nb\r\n"),
         {std::string(65535, 'a'), "b"}},
        {"lone CR at a block boundary",
         QByteArray::fromStdString(std::string(65535, 'a') + "\rb"),
         {std::string(65535, 'a'), "b"}},
        {"empty lines and no final line end", QByteArray("\n\r\n\rx"), {"", "", "", "x"}},
        {"empty text", QByteArray(), {}},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        const QString path = dir.filePath(QStringLiteral("lines.txt"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text);
        f.close();
        LineReader fromFile(path);
        LineReader fromText(c.text);
        EXPECT_EQ(linesOf(fromFile), c.lines) << c.what;
        EXPECT_EQ(linesOf(fromText), c.lines) << c.what;
    }
}

// Lines up to the limit come whole; a longer one comes in pieces of the
// limit, and readLine refuses it with the file and the line number.
TEST(LineReader, LongLinesComeInPiecesOrAreRefused)
{
    const size_t max = static_cast<size_t>(LineReader::MAX_LINE_LENGTH);
    // The flag is true while more of the same line follows and false on its last piece.
    struct Piece {
        size_t length;
        bool continues;
    };
    // A full piece does not by itself mean that more follows: a line of max letters, or the second
    // half of 2 * max, has the flag false. 2 * max + 5 letters give max, max and 5.
    const struct {
        const char *what;
        std::string text;
        std::vector<Piece> pieces;
    } cases[] = {
        {"exactly the limit", std::string(max, 'a') + "\nb", {{max, false}, {1, false}}},
        {"twice the limit and a bit",
         "x\n" + std::string(2 * max + 5, 'a') + "\r\nb",
         {{1, false}, {max, true}, {max, true}, {5, false}, {1, false}}},
        {"ends right after a full piece", std::string(max + 1, 'a'), {{max, true}, {1, false}}},
        {"no line end at all", std::string(2 * max, 'a'), {{max, true}, {max, false}}},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.txt"));
    for (const auto &c : cases) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text.data(), qint64(c.text.size()));
        f.close();
        LineReader reader(path);
        std::vector<Piece> got;
        std::string_view piece;
        bool continues = false;
        while (reader.readPiece(piece, continues))
            got.push_back({piece.size(), continues});
        // Both vectors are indexed together below, so their sizes must match first.
        ASSERT_EQ(got.size(), c.pieces.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].length, c.pieces[i].length) << c.what << " " << i;
            EXPECT_EQ(got[i].continues, c.pieces[i].continues) << c.what << " " << i;
        }
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("first\nsecond\n");
    f.write(QByteArray(qsizetype(max) + 1, 'z'));
    f.close();
    LineReader reader(path);
    std::string_view line;
    ASSERT_TRUE(reader.readLine(line));
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(reader.lineNumber(), 2);
    try {
        reader.readLine(line);
        // Reached only if readLine() did not throw.
        ADD_FAILURE() << "a line beyond the limit is refused";
    } catch (const SourceReadError &e) {
        EXPECT_EQ(std::string(e.what()),
                  (path + QStringLiteral(": line 3 is longer than %1 bytes").arg(max)).toStdString());
    }
}
