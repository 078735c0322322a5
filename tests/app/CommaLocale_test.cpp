// The main window's info panel in a comma-decimal default locale: pI and MW
// (kDa) with two decimals and the locale's decimal sign.

#include "app/ProteinGel.h"
#include "base/Prompter.h"
#include "common/CommaLocale.h"
#include "model/Protein.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace pelnora;

TEST(AppCommaLocale, InfoPanelUsesTheDecimalComma)
{
    const test::GermanDefaultLocale german;
    QTemporaryDir dir; // the window's session file stays in here
    ASSERT_TRUE(dir.isValid());
    const QString oldDir = QDir::currentPath();
    QDir::setCurrent(dir.path());
    ScopedScriptedPrompter prompter;
    ProteinGel::setTerminator([](int) {});
    {
        ProteinGel window;
        auto p = std::make_shared<Protein>(QStringLiteral("Long protein name"),
                                           QStringLiteral("lpn"), QStringLiteral("Bug"),
                                           QStringLiteral("mkk"), 6.125f, 23456.0f, 0,
                                           QStringLiteral("P1"));
        window.setProteinInfo(p);
        EXPECT_EQ(window.pinfo_iep->text(), "6,12"); // half-even
        EXPECT_EQ(window.pinfo_mass->text(), "23,46");
    }
    ProteinGel::setTerminator(nullptr);
    QDir::setCurrent(oldDir);
}
