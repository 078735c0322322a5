#include "base/NumberText.h"
#include "io/ProteinGelSettings.h"

#include <QFile>
#include "common/FileSizeLimit.h"
#include <QTemporaryDir>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace pelnora;

namespace {
QString floatText(float v) { return numtext::floatToString(v); }
} // namespace

TEST(ProteinGelSettings, WritesTheDocumentInItsFixedForm)
{
    GelSetting g = GelSetting::getInstance();
    g.setGelColor(static_cast<std::int32_t>(0xFFECE9B2u)); // RGB 236, 233, 178, opaque
    ProteinGelSettings s("/data/in", "", g);
    s.setLaf("Plastic XP");
    const QString xml = QString::fromUtf8(s.toXML());
    const QString expected = QStringLiteral(
        "<protein-gel-settings><gelsetting AAStatus=\"%1\" width=\"%2\" height=\"%3\" "
        "ph1=\"%4\" ph2=\"%5\" color-signal-status=\"false\" MW2=\"%6\" MW1=\"%7\" min=\"%8\" "
        "gel-color=\"-1250894\" spot-size=\"%9\" spot-color=\"%10\" correction=\"%11\" "
        "max=\"%12\" color-membrane-status=\"false\" max-colors=\"%13\">"
        "<color-string>%14</color-string></gelsetting><rcout></rcout><rcin>/data/in</rcin>"
        "<laf>Plastic XP</laf></protein-gel-settings>\n");
    const QString body = xml.mid(xml.indexOf("<protein-gel-settings"));
    EXPECT_EQ(body.toStdString(),
              expected.arg(g.getAAStatus() ? "true" : "false")
                  .arg("400.0")
                  .arg("300.0")
                  .arg("3.0")
                  .arg("12.0")
                  .arg("300000.0")
                  .arg("2000.0")
                  .arg(floatText(g.getMin()))
                  .arg(g.getSpotSize())
                  .arg(g.getSpotColor())
                  .arg(floatText(g.getCorrection()))
                  .arg(floatText(g.getMax()))
                  .arg(g.getMaxColors())
                  .arg(g.getColorString())
                  .toStdString());
}

TEST(ProteinGelSettings, RoundTripThroughTheFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("pnr.conf");
    GelSetting g = GelSetting::getDefaultGelSetting();
    g.setColorSignalStatus(true);
    g.setGelColor(-5);
    g.setpH1(3.3f);
    ProteinGelSettings s("", "/out", g);
    s.setLaf("org.example.UnknownStyle");
    EXPECT_TRUE(s.writeXML(file));
    const ProteinGelSettings r = ProteinGelSettings::readXML(file);
    ASSERT_TRUE(r.getGelsetting().has_value());
    EXPECT_EQ(*r.getGelsetting(), g); // the colouring flags come back as stored
    EXPECT_EQ(r.getRcin(), std::optional<QString>(""));
    EXPECT_EQ(r.getRcout(), std::optional<QString>("/out"));
    EXPECT_EQ(r.getLaf(), std::optional<QString>("org.example.UnknownStyle"));
}

TEST(ProteinGelSettings, MissingOrBrokenFilesAreErrors)
{
    QTemporaryDir dir;
    // The temporary folder is still empty, so there is no file to open.
    EXPECT_THROW(ProteinGelSettings::readXML(dir.filePath("pnr.conf")), SettingsFileError);
    struct Case {
        const char *what;
        const char *xml;
    } cases[] = {
        {"not XML", "no settings here"},
        {"other root", "<settings/>"},
        {"truncated", "<protein-gel-settings><rcin>/a</rcin>"},
        {"bad number", "<protein-gel-settings><gelsetting ph1=\"x\"/></protein-gel-settings>"},
        {"bad boolean",
         "<protein-gel-settings><gelsetting AAStatus=\"yes\"/></protein-gel-settings>"},
    };
    // The cases go from no XML at all to well-formed XML with one attribute value of the wrong
    // type.
    for (const auto &c : cases)
        EXPECT_THROW(ProteinGelSettings::fromXML(c.xml), SettingsFileError) << c.what;
    // Missing elements read as missing fields.
    const auto partial = ProteinGelSettings::fromXML("<protein-gel-settings><rcin>/a</rcin>"
                                                     "</protein-gel-settings>");
    EXPECT_FALSE(partial.getGelsetting().has_value());
    EXPECT_FALSE(partial.getRcout().has_value());
    EXPECT_EQ(partial.getRcin(), std::optional<QString>("/a"));
}

TEST(ProteinGelSettings, AFailedWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("pnr.conf");
    ProteinGelSettings small("", "", GelSetting::getInstance());
    ASSERT_TRUE(small.writeXML(file));
    QFile before(file);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray old = before.readAll();
    before.close();

    ProteinGelSettings big(QString(20000, QLatin1Char('x')), "", GelSetting::getInstance());
    {
        // The limit lies 100 bytes above the size of the old document, while the new input folder
        // alone has 20000 characters, so the new document can't fit. The block confines the limit
        // to this one write.
        FileSizeLimit limit(static_cast<rlim_t>(old.size() + 100));
        EXPECT_THROW(big.writeXML(file), SettingsFileError);
    }

    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), old);
}

// Only a regular file of a settings file's size is read: a link to a
// device (such as /dev/zero, which never ends), a FIFO without a writer, a
// folder or an oversized file is an error at once (the program then starts
// with its defaults).
TEST(ProteinGelSettings, OnlyARegularFileOfSettingsSizeIsRead)
{
    QTemporaryDir dir;
    // /dev/null, which a faulty reader reads safely: it ends at once.
    const QString device = dir.filePath("device.conf");
    ASSERT_TRUE(QFile::link("/dev/null", device));
    const QString fifo = dir.filePath("fifo.conf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString big = dir.filePath("big.conf");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray doc = ProteinGelSettings("", "", GelSetting::getInstance()).toXML();
        f.write(doc.left(doc.indexOf("<rcin>") + 6) + QByteArray(ProteinGelSettings::MAX_FILE_SIZE, 'x') +
                doc.mid(doc.indexOf("</rcin>")));
    }
    const struct {
        const char *what;
        QString file;
        std::string message;
    } cases[] = {
        {"link to a device", device, device.toStdString() + ": not a regular file"},
        {"FIFO", fifo, fifo.toStdString() + ": not a regular file"},
        {"folder", dir.path(), dir.path().toStdString() + ": not a regular file"},
        {"oversized", big, big.toStdString() + ": larger than 1048576 bytes, not a settings file"},
    };
    for (const auto &c : cases) {
        auto read = std::async(std::launch::async, [&] {
            try {
                ProteinGelSettings::readXML(c.file);
                return std::string("read");
            } catch (const SettingsFileError &e) {
                return std::string(e.what());
            }
        });
        if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << c.what << " blocks the start";
            // Lets a reader waiting for a writer go on.
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
        EXPECT_EQ(read.get(), c.message) << c.what;
    }
}
