#pragma once
// Field-by-field comparison of two protein records in tests: every stored
// field of the record (and of an extProtein), compared exactly.

#include "model/Protein.h"
#include "model/extProtein.h"

#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>

inline void expectSameFloat(float a, float b, const char *what)
{
    if (std::isnan(a) || std::isnan(b)) {
        EXPECT_TRUE(std::isnan(a) && std::isnan(b)) << what;
    } else {
        EXPECT_EQ(a, b) << what;
    }
}

inline void expectSameProtein(const pelnora::Protein &a, const pelnora::Protein &b)
{
    const std::string who = a.getShortName().toStdString();
    SCOPED_TRACE(who);
    EXPECT_EQ(a.getID(), b.getID());
    EXPECT_EQ(a.getName(), b.getName());
    EXPECT_EQ(a.getStoredShortName(), b.getStoredShortName());
    EXPECT_EQ(a.getAccNo(), b.getAccNo());
    EXPECT_EQ(a.getOrganism(), b.getOrganism());
    EXPECT_EQ(a.getLocusTag(), b.getLocusTag());
    EXPECT_EQ(a.getAAsequence(), b.getAAsequence());
    expectSameFloat(a.getIEP(), b.getIEP(), "iep");
    expectSameFloat(a.getMass(), b.getMass(), "mass");
    expectSameFloat(a.getCleavedIEP(), b.getCleavedIEP(), "ciep");
    expectSameFloat(a.getCleavedMW(), b.getCleavedMW(), "cmass");
    EXPECT_EQ(a.getCleavagePosition(), b.getCleavagePosition());
    expectSameFloat(a.getCleavageProbability(), b.getCleavageProbability(), "cleavpp");
    EXPECT_EQ(a.color.isValid(), b.color.isValid());
    if (a.color.isValid() && b.color.isValid()) {
        EXPECT_EQ(a.color.rgba(), b.color.rgba());
    }
    EXPECT_EQ(a.getStartCDS(), b.getStartCDS());
    EXPECT_EQ(a.getStopCDS(), b.getStopCDS());
    EXPECT_EQ(a.isComplement(), b.isComplement());
    EXPECT_EQ(a.getSignalTable(), b.getSignalTable());
    EXPECT_EQ(a.getTMhelices(), b.getTMhelices());
    EXPECT_EQ(a.getDataSource(), b.getDataSource());
    EXPECT_EQ(a.isMarked, b.isMarked);
    EXPECT_EQ(a.isPaintText(), b.isPaintText());
    EXPECT_EQ(a.getUseCleavedIEPWW(), b.getUseCleavedIEPWW());
    EXPECT_EQ(a.isCleaved(), b.isCleaved());
    const auto *ea = dynamic_cast<const pelnora::extProtein *>(&a);
    const auto *eb = dynamic_cast<const pelnora::extProtein *>(&b);
    ASSERT_EQ(ea != nullptr, eb != nullptr) << "record type";
    if (ea) {
        EXPECT_EQ(ea->getCodingRegions(), eb->getCodingRegions());
        EXPECT_EQ(ea->getDNASequence(), eb->getDNASequence());
        EXPECT_EQ(ea->getOrganismGroup(), eb->getOrganismGroup());
    }
}
