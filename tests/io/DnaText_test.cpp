#include "io/DnaText.h"

#include <gtest/gtest.h>

#include <string>

using namespace pelnora;

// The count of the bases of a line is what appending them keeps, for the
// lines of a sequence section and anything else a file may hold.
TEST(DnaText, CountedBasesAreThoseAppended)
{
    const struct {
        std::string line;
        std::string bases;
    } cases[] = {
        {"", ""},
        {"     atggcgtaac ccgggtttaa agctagctag        30", "atggcgtaacccgggtttaaagctagctag"},
        {"acgtacgtacgtacgtacgt", "acgtacgtacgtacgtacgt"}, // whole words of eight
        {"12345 67890\t\v\f\r ", ""},
        {"NNNNnnnn-*acgt 0 9 x", "NNNNnnnn-*acgtx"},
        {std::string("ac\0gt", 5), std::string("ac\0gt", 5)},
        {"\xc3\xa9t\xff", "\xc3\xa9t\xff"},
    };
    for (const auto &c : cases) {
        std::string out = "kept";
        dnatext::appendBases(out, c.line);
        EXPECT_EQ(out, "kept" + c.bases) << c.line;
        EXPECT_EQ(dnatext::countBases(c.line), c.bases.size()) << c.line;
    }
}
