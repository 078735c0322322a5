#include "io/LineReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace pelnora;

namespace {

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
