#include "predict/EmissionRows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

using namespace pelnora::phmm::detail;

namespace {

struct Case {
    int letters, rows, count;
    std::size_t stride; // 0: count
};

// The wide form reads the same values as the plain one, for every residue
// count around its 32 at a time (the masked tail), tables of 1 to 32 letters
// and output rows spaced wider than the residues; it writes nothing outside
// the rows' residues.
TEST(EmissionRows, WideFormReadsWhatThePlainFormReads)
{
    const Case cases[] = {{26, 22, 85, 0},  {26, 22, 68, 0}, {26, 1, 1, 0},  {26, 3, 31, 40},
                          {26, 3, 32, 32},  {26, 3, 33, 70}, {32, 4, 95, 0}, {1, 2, 17, 0},
                          {7, 5, 64, 100}, {26, 22, 0, 0}};
    std::mt19937 random(7);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.letters << " letters, " << c.rows << " rows, "
                                        << c.count << " residues");
        std::vector<std::int16_t> table(std::size_t(c.letters * c.rows));
        for (std::int16_t &v : table)
            v = std::int16_t(int(random() % 65536) - 32768);
        std::vector<std::uint16_t> residue(std::size_t(c.count));
        for (std::uint16_t &r : residue)
            r = std::uint16_t(random() % unsigned(c.letters));
        const std::size_t stride = c.stride ? c.stride : std::size_t(c.count);
        const std::size_t size = stride * std::size_t(c.rows) + 64;
        std::vector<std::int16_t> plain(size, 12345), wide(size, 12345);
        const EmissionRows rows{table.data(), c.letters, c.rows};
        readOutRowsPlain(rows, residue.data(), c.count, plain.data(), stride);
        for (int j = 0; j < c.rows; ++j)
            for (int p = 0; p < c.count; ++p)
                ASSERT_EQ(plain[std::size_t(j) * stride + std::size_t(p)],
                          table[std::size_t(j * c.letters) + residue[std::size_t(p)]]);
        if (!readOutRowsWide(rows, residue.data(), c.count, wide.data(), stride))
            GTEST_SKIP() << "no AVX-512 here";
        EXPECT_EQ(wide, plain);
    }
}

TEST(EmissionRows, WideFormRefusesTablesOfMoreThan32Letters)
{
    std::vector<std::int16_t> table(33, 1);
    const std::uint16_t residue[1] = {32};
    std::int16_t out[1] = {0};
    EXPECT_FALSE(readOutRowsWide({table.data(), 33, 1}, residue, 1, out, 1));
    EXPECT_EQ(out[0], 0);
    readOutRows({table.data(), 33, 1}, residue, 1, out, 1);
    EXPECT_EQ(out[0], 1);
}

} // namespace
