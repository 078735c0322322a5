/*
 * Checks what extProtein adds to Protein, namely coding regions, DNA text, organism group and CAI,
 * and that its constructors pass their arguments on to the base class.
 */
#include "model/extProtein.h"

#include <gtest/gtest.h>

using namespace pelnora;

TEST(extProtein, CodingRegionsDnaGroupAndCai)
{
    extProtein p;
    EXPECT_TRUE(p.getCodingRegions().empty());
    EXPECT_TRUE(p.getDNASequence().isEmpty());
    EXPECT_EQ(p.getCAI(), -1.0);
    EXPECT_EQ(p.getID(), 0);

    p.addCodingRegion(1, 9, false);
    p.addCodingRegions({CodingArea(20, 30, true), CodingArea(40, 50, false)});
    ASSERT_EQ(p.getCodingRegions().size(), 3u);
    EXPECT_EQ(p.getCodingRegions()[1], CodingArea(20, 30, true));
    EXPECT_EQ(p.getCodingRegions()[2].getStartPos(), 40);
    EXPECT_TRUE(p.getCodingRegions()[1].isComplement());

    p.setOrganismGroup(extProtein::AUTO);
    EXPECT_EQ(p.getOrganismGroup(), 10);
    p.setDNASequence("ATG");
    EXPECT_EQ(p.getDNASequence(), QStringLiteral("ATG"));

    p.setCAI(0.123456789);
    // The CAI is kept as the signal named CAI, which is a float, so the double comes back rounded
    // to float precision.
    EXPECT_EQ(p.getCAI(), static_cast<double>(0.123456789f));
    EXPECT_EQ(p.getSignal("CAI"), 0.123456789f);
    // The coding level replaces the CAI and is scaled by 1000: 0.5 reads back as 500.
    EXPECT_TRUE(p.setCodingLevel(0.5));
    EXPECT_EQ(p.getCAI(), 500.0);
}

TEST(extProtein, ConstructorsForwardToProtein)
{
    // The star, the blank and the digits are dropped and the rest is lower-cased. The plain
    // Protein serves as reference for mass and pI.
    const extProtein a("name", "MKV*LL 12");
    const Protein ref("name", "MKV*LL 12");
    EXPECT_EQ(a.getAAsequence(), QStringLiteral("mkvll"));
    EXPECT_EQ(a.getMass(), ref.getMass());
    EXPECT_EQ(a.getIEP(), ref.getIEP());
    const extProtein b("n", "s", "org", "MKV", 5.5f, 1234.0f, 2, "P1");
    EXPECT_EQ(b.getIEP(), 5.5f);
    EXPECT_EQ(b.getMass(), 1234.0f);
    EXPECT_EQ(b.getTMhelices(), 2);
    EXPECT_EQ(b.getAccNo(), QStringLiteral("P1"));
    EXPECT_EQ(extProtein("x", 6.0f, 100.0f).getAAsequence(), QString());
    EXPECT_EQ(extProtein("x", "y", "MKV").getShortName(), QStringLiteral("y"));
}
