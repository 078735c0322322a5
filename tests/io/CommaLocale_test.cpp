// Files the program writes and reads again hold their numbers in one form
// in every locale: the settings document is the same in a comma-decimal
// environment, and reads back there.

#include "common/CommaLocale.h"
#include "io/ProteinGelSettings.h"

#include <gtest/gtest.h>

using namespace pelnora;

TEST(IoCommaLocale, SettingsDocumentIsTheSameInEveryLocale)
{
    GelSetting g = GelSetting::getInstance();
    g.setpH1(3.5f);
    g.setMW2(123456.5f);
    g.setCorrection(0.125f);
    const ProteinGelSettings s("/data/in", "/data/out", g);
    const QByteArray plain = s.toXML();
    ASSERT_TRUE(plain.contains("ph1=\"3.5\"")) << plain.constData();
    ASSERT_TRUE(plain.contains("MW2=\"123456.5\"")) << plain.constData();

    const test::GermanDefaultLocale german;
    const test::CommaNumericCLocale cLocale; // where installed
    EXPECT_EQ(s.toXML(), plain);
    const std::optional<GelSetting> back = ProteinGelSettings::fromXML(plain).getGelsetting();
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, g);
}
