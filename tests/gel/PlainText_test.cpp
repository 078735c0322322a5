#include "common/ShownText.h"
#include "gel/PlainText.h"
#include "gel/ProteinMenuItems.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace pelnora;

TEST(PlainText, RichFormReadsBackAsTheTextItself)
{
    QStringList texts = hostileNames();
    texts << QString() << QStringLiteral("plain") << QStringLiteral("  lead and trail  ")
          << QStringLiteral("a\n\nb") << QStringLiteral("&amp;");
    for (const QString &t : texts) {
        SCOPED_TRACE(t.toStdString());
        EXPECT_EQ(shownText(richTextOfPlain(t), Qt::RichText), t);
        EXPECT_EQ(shownText(plainToolTip(t)), t);
    }
    // A tool tip that Qt shows as plain text anyway is the text itself.
    for (const char *t : {"Outer membrane protein A", "a & b", "1 < 2", "50% of <x"})
        EXPECT_EQ(plainToolTip(QString::fromUtf8(t)), QString::fromUtf8(t)) << t;
}

TEST(PlainText, InfoFieldsShowHostileNamesAsWritten)
{
    QLineEdit name, shortname, iep, mass, organism;
    const ProteinInfoFields fields{&name, &shortname, &iep, &mass, &organism};
    for (const QString &hostile : hostileNames()) {
        SCOPED_TRACE(hostile.toStdString());
        auto p = std::make_shared<Protein>(hostile, QStringLiteral("MKV"));
        p->setShortName(hostile);
        p->setOrganism(hostile);
        fields.show(p);
        EXPECT_EQ(name.text(), p->getName());
        EXPECT_EQ(shownText(name.toolTip()), p->getName());
        EXPECT_EQ(shortname.text(), p->getShortName());
        EXPECT_EQ(organism.text(), p->getOrganism());
    }
    fields.show(nullptr);
    EXPECT_TRUE(name.toolTip().isEmpty());
}
