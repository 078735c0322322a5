// pI and MW of real proteins, read from their files as an import reads them.
// The expected values were computed once, outside the program, by
// tools/pimw/pimw_reference.py from the default amino-acid table; run that
// script again only when the table's defaults change.

#include "io/FASTAProteinParser.h"
#include "model/IEPMWCalculator.h"
#include "model/Protein.h"

#include <QFileInfo>
#include <QHash>
#include <gtest/gtest.h>

#include "common/TestData.h"

#include <vector>

using namespace pelnora;

TEST(RealProteinPiMw, MatchTheReferenceValues)
{
    // The amino-acid table is state shared by the whole process, so a test that ran earlier may
    // have changed it. The figures below hold for the defaults only.
    IEPMWCalculator::resetTable();
    // pI and mw are floats written with up to nine significant digits, enough to name one float
    // exactly. That is why the checks below can compare with EXPECT_EQ and need no tolerance.
    const struct Case {
        const char *file;
        const char *header; // start of the FASTA header
        int residues;
        float pI, mw;
    } cases[] = {
        {"fasta/crap.fasta", "sp|ALBU_BOVIN|", 607, 5.74551344f, 69284.9219f},
        {"fasta/crap.fasta", "sp|LYSC_CHICK|", 147, 9.18282509f, 16236.7168f},
        {"fasta/crap.fasta", "sp|CYC_HORSE|", 105, 9.98947334f, 11831.333f},
        {"fasta/crap.fasta", "sp|HBB_HUMAN|", 146, 6.85970688f, 15865.3184f},
        {"fasta/crap.fasta", "sp|CAS1_BOVIN|", 214, 4.77291489f, 24525.9375f},
        {"fasta/crap.fasta", "sp|GFP_AEQVI|", 238, 5.60487938f, 26882.998f},
        {"fasta/crap.fasta", "sp|BGAL_ECOLI|", 1024, 5.10237598f, 116469.094f},
        {"fasta/crap.fasta", "sp|TAU_HUMAN|", 757, 6.23766136f, 78736.1172f},
        {"fasta/wormpep.fa", "ZK637.10 ", 503, 8.26576233f, 55039.1055f},
        {"fasta/NC_000932.faa", "gi|7525080|", 123, 12.0069494f, 13762.6182f},
        {"fasta/predicted_prot.prodigal.faa", "NC_021852_1 ", 174, 4.95938969f, 19900.0078f},
        {"fasta/Staphylococcus.prokka.faa", "YP_005739449.1 ", 10548, 5.68729973f,
         1136600.38f},
    };
    // Parsed lists are kept by file name, since eight of the twelve cases read crap.fasta and it
    // need be parsed only once.
    QHash<QString, std::vector<ProteinPtr>> files;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.header);
        const QString file = QString::fromLatin1(c.file);
        if (!files.contains(file)) {
            FASTAProteinParser parser{QFileInfo(testsupport::testDataFile(file))};
            parser.start();
            files.insert(file, parser.getList());
        }
        ProteinPtr found;
        // The first name with the given start wins. The closing bar or blank in the header
        // matters: "ZK637.10 " cannot match a longer identifier such as ZK637.100.
        for (const ProteinPtr &p : files.value(file))
            if (p->getName().startsWith(QString::fromLatin1(c.header))) {
                found = p;
                break;
            }
        ASSERT_TRUE(found);
        const QString seq = found->getAAsequence();
        // The length is checked first, so a wrongly read sequence is reported as such and not as a
        // wrong pI or mass.
        ASSERT_EQ(seq.size(), c.residues);
        EXPECT_EQ(found->getIEP(), c.pI);
        EXPECT_EQ(found->getMass(), c.mw);
        // The static functions must give the very same floats as the values stored in the protein.
        // The sequence is put in upper case for them because the parser delivers lower case.
        EXPECT_EQ(IEPMWCalculator::calcPi(seq.toUpper()), c.pI);
        EXPECT_EQ(IEPMWCalculator::calcMass(seq.toUpper()), c.mw);
    }
}
