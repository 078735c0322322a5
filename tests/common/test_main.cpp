#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every test process gets a temporary folder of its own, so checks for
    // leftover scratch files never see those of tests running beside it.
    QTemporaryDir privateTemp(QDir::tempPath() + QStringLiteral("/pelnora-test-XXXXXX"));
    if (privateTemp.isValid())
        qputenv("TMPDIR", QFile::encodeName(privateTemp.path()));
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // The expected texts are written with English number symbols; tests of
    // another locale's symbols name that locale themselves. Pinning the
    // default keeps the suite's outcome the same under any LANG.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The application object takes the C library's locale from the
    // environment. The system's error texts the messages quote are expected in
    // English; the number categories stay as the environment says, so that a
    // comma-decimal environment shows where the program's texts would follow it.
    std::setlocale(LC_MESSAGES, "C");
    return RUN_ALL_TESTS();
}
