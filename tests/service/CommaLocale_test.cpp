// The web-service documents carry their numbers in one form in every
// locale: what a client in a comma-decimal environment sends and reads is
// what any other peer sends and reads.

#include "common/CommaLocale.h"
#include "model/Protein.h"
#include "service/XMLMapping.h"

#include <gtest/gtest.h>

using namespace pelnora;
using namespace pelnora::talvenorxml;

TEST(ServiceCommaLocale, ProteinDocumentIsTheSameInEveryLocale)
{
    auto p = std::make_shared<Protein>();
    p->setShortName(QStringLiteral("a"));
    p->setAAsequence(QStringLiteral("MKV"));
    p->setSignal(-2.5f);
    XMLProteinListTransport list;
    list.setProteinList({p});
    const QByteArray plain = toXML(list);
    ASSERT_TRUE(plain.contains("signal=\"-2.5\"")) << plain.constData();

    const test::GermanDefaultLocale german;
    const test::CommaNumericCLocale cLocale; // where installed
    EXPECT_EQ(toXML(list), plain);
    std::unique_ptr<XMLTransport> back = answerFromXML(plain);
    auto *read = dynamic_cast<XMLProteinListTransport *>(back.get());
    ASSERT_TRUE(read);
    ASSERT_EQ(read->getProteinList().size(), 1u);
    EXPECT_EQ(read->getProteinList().front()->getSignal(), -2.5f);
}
