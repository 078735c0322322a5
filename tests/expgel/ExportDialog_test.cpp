// The overlay export: sizes in pixels and millimetres, the picture with and
// without axes, the output name, the overwrite question, full disks, size
// bounds and both formats.
#include "ExpGelTestSupport.h"

#include "base/AtomicFile.h"
#include "base/Prompter.h"
#include "expgel/ExportDialog.h"
#include "render/AxisScale.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

using namespace pelnora;
using namespace pelnora::testing;

namespace
{

// A white gel with a red block at image pixels (600..619, 450..469), which a
// 500 x 400 view at magnification 1 does not show.
QImage markedGel()
{
    QImage img = whiteGel();
    QPainter g(&img);
    g.fillRect(QRect(600, 450, 20, 20), Qt::red);
    return img;
}

// A missing file and an empty one both give an empty array, so callers compare with content that
// is known not to be empty.
QByteArray contents(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The order of the members matters: the dialog receives a pointer to the view, so the view must be
// built before it and destroyed after it. The scripted prompter comes earlier still and is in
// place while both exist.
struct ExportFixture {
    ExportFixture() : view(markedGel()), dialog(nullptr, QStringLiteral("Export"), true, &view.view)
    {
    }
    QString file(const QString &name) const { return dir.filePath(name); }
    // Exports with the given fields; returns the boxes shown.
    QList<ScriptedPrompter::Shown> exportAs(const QString &base, const QString &w, const QString &h,
                                            bool axes)
    {
        // Boxes of earlier exports are dropped, so the returned list belongs to this call alone.
        // An empty list means that the export asked nothing and reported no error.
        prompter->shown.clear();
        dialog.path->setText(base);
        dialog.gel_x->setText(w);
        dialog.gel_y->setText(h);
        dialog.draw_axis->setChecked(axes);
        // Called directly rather than through a click; the export has finished when it returns,
        // and the scripted prompter answers instead of a user.
        dialog.Export_Button_actionPerformed();
        return prompter->shown;
    }

    QTemporaryDir dir;
    ScopedScriptedPrompter prompter;
    ViewFixture view;
    ExportDialog dialog;
};

} // namespace

TEST(OverlayExport, OpensWithTheViewsSizeAndTheDefaultRanges)
{
    ExportFixture f;
    EXPECT_EQ(f.dialog.windowTitle(), QStringLiteral("Export"));
    EXPECT_TRUE(f.dialog.isModal());
    EXPECT_EQ(f.dialog.gel_x->text(), QStringLiteral("500"));
    EXPECT_EQ(f.dialog.gel_y->text(), QStringLiteral("400"));
    // The blank at the end belongs to the entry's text, so a comparison with "Pixel" would fail.
    EXPECT_EQ(f.dialog.unit->currentText(), QStringLiteral("Pixel "));
    // The resolution matters only for millimetres and stays locked while the unit is pixels.
    EXPECT_FALSE(f.dialog.resolution->isEnabled());
    EXPECT_EQ(f.dialog.image_type->currentText(), QStringLiteral("Png"));
    EXPECT_TRUE(f.dialog.draw_axis->isChecked());
    EXPECT_TRUE(f.dialog.path->text().isEmpty());
    EXPECT_EQ(f.dialog.getImageType(), ExportDialog::PNG);
    EXPECT_EQ(f.dialog.getExtension(), QStringLiteral(".png"));
    EXPECT_FLOAT_EQ(f.dialog.getPh1(), 3.0f);
    EXPECT_FLOAT_EQ(f.dialog.getPh2(), 10.0f);
    EXPECT_FLOAT_EQ(f.dialog.getMw1(), 2000.0f);
    EXPECT_FLOAT_EQ(f.dialog.getMw2(), 200000.0f);
    f.dialog.setpH(4.0f, 9.0f);
    f.dialog.setMW(5000.0f, 90000.0f);
    EXPECT_FLOAT_EQ(f.dialog.getPh2(), 9.0f);
    EXPECT_FLOAT_EQ(f.dialog.getMw1(), 5000.0f);
}

TEST(OverlayExport, MillimetresAtAResolutionAreComputedInSixtyFourBits)
{
    EXPECT_EQ(ExportDialog::pixels(300, 100), 1181);
    EXPECT_EQ(ExportDialog::pixels(300, 50), 591);
    // 600 x 10 000 000 is beyond 32 bits.
    EXPECT_EQ(ExportDialog::pixels(600, 10'000'000), 236'220'472);

    ExportFixture f;
    f.dialog.unit->setCurrentText(QStringLiteral("mm"));
    EXPECT_TRUE(f.dialog.resolution->isEnabled());
    f.dialog.resolution->setText(QStringLiteral("300"));
    const QString base = f.file(QStringLiteral("mm"));
    EXPECT_TRUE(f.exportAs(base, QStringLiteral("100"), QStringLiteral("50"), false).isEmpty());
    EXPECT_EQ(f.dialog.getResX(), 1181);
    EXPECT_EQ(f.dialog.getResY(), 591);
    EXPECT_EQ(f.dialog.getDpi(), 300);
    const QImage written(base + QStringLiteral(".png"));
    EXPECT_EQ(written.size(), QSize(1181, 591));
    EXPECT_EQ(qRound(written.dotsPerMeterX() * 0.0254), 300) << "the file says its resolution";
    EXPECT_EQ(f.dialog.result(), QDialog::Accepted);
}

TEST(OverlayExport, ALargerPictureShowsMoreOfTheGelAtTheSameMagnification)
{
    ExportFixture f;
    const QString base = f.file(QStringLiteral("large"));
    ASSERT_TRUE(f.exportAs(base, QStringLiteral("700"), QStringLiteral("500"), false).isEmpty());
    const QImage shot(base + QStringLiteral(".png"));
    ASSERT_EQ(shot.size(), QSize(700, 500));
    // With magnification 1 and no axes a picture pixel is the gel pixel of the same position. This
    // one lies in the red block outside the 500 x 400 view, so it is red only if more of the gel
    // is drawn instead of the view being scaled up.
    EXPECT_EQ(QColor(shot.pixel(610, 460)), QColor(Qt::red));
    EXPECT_EQ(QColor(shot.pixel(100, 100)), QColor(Qt::white));
    // The view keeps its size.
    EXPECT_EQ(f.view.view.size(), QSize(500, 400));
}

TEST(OverlayExport, AxesFrameThePictureWithMarginsAndTheViewStartsInsideTheFrame)
{
    ExportFixture f;
    f.view.view.paintSpots(true);
    f.view.view.setSpots(fiveLandmarks());
    f.dialog.setpH(3.0f, 10.0f);
    f.dialog.setMW(10000.0f, 100000.0f);
    const QString base = f.file(QStringLiteral("axes"));
    ASSERT_TRUE(f.exportAs(base, QStringLiteral("400"), QStringLiteral("300"), true).isEmpty());
    const QImage shot(base + QStringLiteral(".png"));
    ASSERT_FALSE(shot.isNull());
    // The canvas is the 400 x 300 view plus 20 pixels each way plus a band for the labels. The
    // band depends on the font, so the test recovers its width w2 and height h1 from the finished
    // picture.
    const int w2 = shot.width() - 420;
    const int h1 = shot.height() - 320;
    EXPECT_GT(w2, 20);
    EXPECT_GT(h1, 15);
    // The margin, the frame, and the view's own picture inside it.
    EXPECT_EQ(QColor(shot.pixel(0, 0)), QColor(Qt::white));
    EXPECT_EQ(QColor(shot.pixel(w2 + 10, h1 + 10)), QColor(Qt::black));
    // The frame lies outside the view's picture: its first line is at offset 10, the view fills 11
    // to 410, and its last line is at 10 + 401 = 411. Downwards it is the same with 300 and 301.
    EXPECT_EQ(QColor(shot.pixel(w2 + 10 + 401, h1 + 10 + 301)), QColor(Qt::black));
    EXPECT_EQ(QColor(shot.pixel(w2 + 10 + 200, h1 + 10)), QColor(Qt::black));
    QImage view(400, 300, QImage::Format_RGB32);
    {
        QPainter g(&view);
        // The comparison is exact to the pixel, so the reference needs the same render hint and
        // the same size as the exported view.
        g.setRenderHint(QPainter::Antialiasing, true);
        f.view.view.paintView(g, view.size());
    }
    // Both sides must be in the same format, because images of different formats do not compare
    // equal; the loaded PNG is converted for that.
    EXPECT_EQ(shot.copy(w2 + 11, h1 + 11, 400, 300).convertToFormat(QImage::Format_RGB32), view);
    // Tick labels left of the frame and above it: something dark there.
    auto darkIn = [&](const QRect &r) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (qGray(shot.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    // The two searched areas stop short of the frame. The left one ends at column w2 + 9 and the
    // upper one at row h1 + 8, while the frame starts at w2 + 10 and h1 + 10, so its black lines
    // cannot pass for labels.
    EXPECT_TRUE(darkIn(QRect(10, h1 + 10, w2, 300)));
    EXPECT_TRUE(darkIn(QRect(w2 + 10, 10, 400, h1 - 1)));

    // The label band's height is passed before its width, the reverse of the order of the view's
    // own width and height.
    const ExportDialog::AxisLayout l = ExportDialog::axisLayout(400, 300, h1, w2);
    EXPECT_EQ(l.canvas, shot.size());
    EXPECT_EQ(l.view.topLeft(), QPoint(w2 + 11, h1 + 11));
}

TEST(OverlayExport, RangesThatAreNoNumbersStillExport)
{
    ExportFixture f;
    // Every ordering comparison with NaN is false, so tick loops and range checks cannot count on
    // one to stop them. The export must still end, without a box, and write a readable picture.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    f.dialog.setpH(nan, nan);
    f.dialog.setMW(nan, nan);
    const QString base = f.file(QStringLiteral("nan"));
    EXPECT_TRUE(f.exportAs(base, QStringLiteral("300"), QStringLiteral("200"), true).isEmpty());
    EXPECT_FALSE(QImage(base + QStringLiteral(".png")).isNull());
}

TEST(OverlayExport, ChooseCutsOnlyTheFileNamesExtension)
{
    ExportFixture f;
    struct Case {
        const char *chosen;
        const char *path;
    };
    // Only a dot in the last path component starts an extension, and only the last such dot
    // counts. "run.1" is a directory and stays whole, while "spots.old.png" loses ".png" and keeps
    // ".old".
    const Case cases[] = {{"/data/run.1/gel", "/data/run.1/gel"},
                          {"/data/spots.old.png", "/data/spots.old"},
                          {"/data/plain", "/data/plain"}};
    for (const Case &c : cases) {
        f.prompter->shown.clear();
        f.prompter->files = {QLatin1String(c.chosen)};
        f.dialog.FileChooser_Button_actionPerformed();
        ASSERT_EQ(f.prompter->shown.size(), 1);
        EXPECT_EQ(f.prompter->shown[0].kind, QStringLiteral("file"));
        EXPECT_EQ(f.dialog.path->text(), QLatin1String(c.path)) << c.chosen;
    }
    // No new name is scripted for this call, and the field must still hold the path from the last
    // case.
    f.dialog.FileChooser_Button_actionPerformed();
    EXPECT_EQ(f.dialog.path->text(), QStringLiteral("/data/plain"));
}

TEST(OverlayExport, OnlyNoKeepsAnExistingFileAndAFullDiskKeepsTheOldOne)
{
    ExportFixture f;
    const QString base = f.file(QStringLiteral("old"));
    const QString name = base + QStringLiteral(".png");
    ASSERT_TRUE(writeFileAtomically(name, QByteArray("old picture")));

    // No ends the export after the one question: the old bytes remain and the dialog is not
    // accepted.
    f.prompter->answers = {Prompter::Answer::No};
    QList<ScriptedPrompter::Shown> shown =
        f.exportAs(base, QStringLiteral("50"), QStringLiteral("40"), false);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, QStringLiteral("Overwrite existing file ?"));
    EXPECT_EQ(shown[0].title, QStringLiteral("Warning"));
    EXPECT_EQ(shown[0].icon, Prompter::Icon::Warning);
    EXPECT_EQ(contents(name), QByteArray("old picture"));
    EXPECT_NE(f.dialog.result(), QDialog::Accepted);

    f.prompter->answers = {Prompter::Answer::Yes};
    {
        // The limit covers the export only. The question comes first and the error second, so the
        // list holds two boxes, and the old picture must survive although overwriting was agreed
        // to.
        ScopedWriteLimit full(100);
        shown = f.exportAs(base, QStringLiteral("50"), QStringLiteral("40"), false);
    }
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].text, QStringLiteral("Error saving Image !"));
    EXPECT_EQ(shown[1].title, QStringLiteral("Error"));
    EXPECT_EQ(contents(name), QByteArray("old picture"));
    EXPECT_NE(f.dialog.result(), QDialog::Accepted);

    // Closing the question goes on.
    f.prompter->answers = {Prompter::Answer::Closed};
    shown = f.exportAs(base, QStringLiteral("50"), QStringLiteral("40"), false);
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(QImage(name).size(), QSize(50, 40));
    EXPECT_EQ(f.dialog.result(), QDialog::Accepted);
}

TEST(OverlayExport, SizesThatCannotBeMadeWriteNothing)
{
    ExportFixture f;
    struct Case {
        const char *w, *h;
        bool axes;
        const char *message;
    };
    // The first two fail while the fields are read, the others when the picture is made. 100000 x
    // 100000 is 10 000 000 000 pixels, more than 32 bits can count, and 2147483647 is the largest
    // 32-bit int, so adding the axis margins to it would overflow.
    const Case cases[] = {{"", "40", false, "Wrong image dimension"},
                          {"4x", "40", false, "Wrong number format"},
                          {"0", "40", false, "Error saving Image !"},
                          {"-5", "40", true, "Error saving Image !"},
                          {"100000", "100000", false, "Error saving Image !"},
                          {"2147483647", "1", true, "Error saving Image !"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.w) + " x " + c.h);
        // All cases share one name. Since none may write the file, no overwrite question appears
        // and the error stays the only box.
        const QString base = f.file(QStringLiteral("bad"));
        const QList<ScriptedPrompter::Shown> shown =
            f.exportAs(base, QLatin1String(c.w), QLatin1String(c.h), c.axes);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].text, QLatin1String(c.message));
        EXPECT_EQ(shown[0].title, QStringLiteral("Error"));
        EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral(".png")));
    }
    // Millimetres that saturate the pixel count.
    f.dialog.unit->setCurrentText(QStringLiteral("mm"));
    // 2 000 000 000 dots per inch times as many millimetres, over 25.4, is about 1.6e17 pixels.
    // The product of 4e18 still fits into 64 bits, but the result is far beyond an int.
    f.dialog.resolution->setText(QStringLiteral("2000000000"));
    const QList<ScriptedPrompter::Shown> shown = f.exportAs(
        f.file(QStringLiteral("huge")), QStringLiteral("2000000000"), QStringLiteral("1"), false);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, QStringLiteral("Error saving Image !"));
    // An empty resolution in millimetres has its own message, unlike the empty width in pixels
    // above. value(0) yields an empty box if none was shown, so the comparison fails cleanly
    // instead of reading past the list.
    f.dialog.resolution->clear();
    EXPECT_EQ(
        f.exportAs(f.file(QStringLiteral("huge")), QStringLiteral("1"), QStringLiteral("1"), false)
            .value(0)
            .text,
        QStringLiteral("You must enter the image size and resolution"));
}

TEST(OverlayExport, EachFormatWritesOneStreamOfItsKindUnderItsExtension)
{
    ExportFixture f;
    struct Case {
        const char *type;
        const char *ext;
        const char *format;
    };
    const Case cases[] = {{"Jpg", ".jpg", "jpeg"}, {"Png", ".png", "png"}};
    for (const Case &c : cases) {
        f.dialog.image_type->setCurrentText(QLatin1String(c.type));
        const QString base = f.file(QLatin1String(c.type));
        ASSERT_TRUE(f.exportAs(base, QStringLiteral("60"), QStringLiteral("40"), true).isEmpty());
        const QString name = base + QLatin1String(c.ext);
        QImageReader reader(name);
        EXPECT_EQ(reader.format(), QByteArray(c.format)) << c.type;
        EXPECT_FALSE(reader.read().isNull());
        // The base name differs for each format, so a file with the other extension could only
        // come from this same export.
        const QString other =
            base + (QLatin1String(c.ext) == QLatin1String(".png") ? ".jpg" : ".png");
        EXPECT_FALSE(QFileInfo::exists(other));
    }
    // Checks the raw signatures, independently of the image reader: a PNG stream starts with 0x89
    // and "PNG", a JPEG stream with FF D8.
    EXPECT_TRUE(contents(f.file(QStringLiteral("Png.png"))).startsWith("\x89PNG"));
    EXPECT_TRUE(contents(f.file(QStringLiteral("Jpg.jpg"))).startsWith("\xFF\xD8"));
}

TEST(OverlayExport, CancelClosesWithoutWriting)
{
    ExportFixture f;
    f.dialog.path->setText(f.file(QStringLiteral("never")));
    f.dialog.Cancel_Button->click();
    EXPECT_EQ(f.dialog.result(), QDialog::Rejected);
    // The temporary folder belongs to this fixture alone, so a picture written under either
    // extension would show up here.
    EXPECT_TRUE(QDir(f.dir.path()).isEmpty());
}
