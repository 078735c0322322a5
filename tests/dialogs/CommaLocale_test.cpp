// The protein details in a comma-decimal default locale: pI and MW are
// written with the locale's decimal sign, the cleavage probability in the
// round-trip float text, which is the same everywhere.

#include "common/CommaLocale.h"
#include "dialogs/ProteinInfoDialog.h"
#include "model/Protein.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace pelnora;

TEST(DialogsCommaLocale, ProteinDetailsUseTheDecimalCommaForPiAndMw)
{
    const test::GermanDefaultLocale german;
    auto p = std::make_shared<Protein>("Outer membrane protein A", "ompA", "Escherichia coli",
                                       "MKKLLPAAAGLLLAAQPAMA", 5.987f, 12345.678f,
                                       std::int16_t(2), "P0A910");
    p->setCleavagePosition(23, 0.875f);
    p->setCleavedIEP(5.5551f);
    p->setCleavedMW(9876.5f);
    QWidget owner;
    ProteinInfoDialog d(&owner, p->getShortName(), false, p);
    EXPECT_EQ(d.pinfo_iep->text(), "5,99");
    EXPECT_EQ(d.pinfo_mass->text(), "12,35");
    EXPECT_EQ(d.pinfo_ciep->text(), "5,56");
    EXPECT_EQ(d.pinfo_cmass->text(), "9,88");
    EXPECT_EQ(d.pinfo_clprob->text(), "0.875");
    EXPECT_EQ(d.pinfo_clpos->text(), "23");
}
