#include "base/AtomicFile.h"
#include "dialogs/Export_Dialog.h"
#include "gel/scale.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "GelDialogTestSupport.h"

using namespace pelnora;

namespace
{

// A file that cannot be opened gives an empty array, so comparing with a non-empty text also fails
// when the file is missing.
QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ExportDialogTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so no export runs without
        // a folder.
        ASSERT_TRUE(dir.isValid());
        host.add(6.5f, 20000.0f);
        // Tick font 10 and spot size 5, together with the colour bar's width of 60, are the
        // unscaled values from which the expected scaled looks are worked out.
        host.panel->setTickFontSize(10);
        host.panel->setSpotSize(5);
        // The ranges enclose the spots that the tests add, at pI 6.5 and 4.0 and at 20000 and
        // 100000 daltons, so they lie inside the gel.
        host.panel->getGel()->setGel(2000.0f, 300000.0f, 3.0f, 10.0f);
        // Smoothed edges would add blended pixels and blur the spot widths that are counted later.
        host.panel->getGel()->setAntiAlias(false);
    }
    // The QPointer turns null once the dialog is deleted, which lets a test check that a finished
    // export got rid of it. A dialog that is still open at the end of a test has to be deleted
    // there.
    QPointer<Export_Dialog> open()
    {
        auto *d =
            new Export_Dialog(&host.frame, QStringLiteral("Export"), false, host.panel, &host);
        d->show();
        return d;
    }
    // The handler is called explicitly, so it runs even if the unit was already selected. Callers
    // must pass the entry exactly, including the trailing blank of "Pixel ".
    void setUnit(Export_Dialog *d, const QString &u)
    {
        d->unit->setCurrentText(u);
        d->unit_actionPerformed();
    }
    void setType(Export_Dialog *d, const QString &t)
    {
        d->image_type->setCurrentText(t);
        d->image_type_actionPerformed();
    }
    QString file(const QString &name) const { return dir.filePath(name); }

    // Members are destroyed in reverse order: the host with its widgets goes first, while the
    // prompter and the folder still exist.
    QTemporaryDir dir;
    ScopedScriptedPrompter prompter;
    GelDialogHost host;
};

// The pixels of row y that differ from the colour of its first pixel.
int marked(const QImage &image, int y)
{
    // The first pixel stands for the background, so callers have to crop a border away. With a
    // black border pixel in column 0, nearly the whole gel would be counted as marked.
    int n = 0;
    for (int x = 0; x < image.width(); ++x)
        n += image.pixel(x, y) != image.pixel(0, y);
    return n;
}

} // namespace

TEST_F(ExportDialogTest, OpensWithTheGelsSizeInPixels)
{
    QPointer<Export_Dialog> d = open();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Export"));
    EXPECT_EQ(d->parentWidget(), &host.frame);
    EXPECT_EQ(d->gel_x->text(), QString::number(host.gel()->width()));
    EXPECT_EQ(d->gel_y->text(), QString::number(host.gel()->height()));
    ASSERT_EQ(d->unit->count(), 2);
    EXPECT_EQ(d->unit->itemText(0), QStringLiteral("Pixel "));
    EXPECT_EQ(d->unit->itemText(1), QStringLiteral("mm"));
    ASSERT_EQ(d->image_type->count(), 2);
    EXPECT_EQ(d->image_type->itemText(0), QStringLiteral("Png"));
    EXPECT_EQ(d->image_type->itemText(1), QStringLiteral("Jpg"));
    EXPECT_EQ(d->getImageType(), Export_Dialog::PNG);
    EXPECT_EQ(d->getExtension(), QStringLiteral(".png"));
    EXPECT_TRUE(d->draw_axis->isChecked());
    EXPECT_EQ(d->draw_axis->text(), QStringLiteral("Draw axis"));
    EXPECT_TRUE(d->path->text().isEmpty());
    // A size in pixels needs no resolution, so the field is locked until the unit is mm and locked
    // again on the way back.
    EXPECT_FALSE(d->resolution->isEnabled());
    EXPECT_TRUE(d->resolution->isReadOnly());

    setUnit(d, QStringLiteral("mm"));
    EXPECT_TRUE(d->resolution->isEnabled());
    EXPECT_FALSE(d->resolution->isReadOnly());
    setUnit(d, QStringLiteral("Pixel "));
    EXPECT_FALSE(d->resolution->isEnabled());
    EXPECT_TRUE(d->resolution->isReadOnly());

    setType(d, QStringLiteral("Jpg"));
    EXPECT_EQ(d->getImageType(), Export_Dialog::JPG);
    EXPECT_EQ(d->getExtension(), QStringLiteral(".jpg"));
    setType(d, QStringLiteral("Png"));
    EXPECT_EQ(d->getImageType(), Export_Dialog::PNG);
    EXPECT_EQ(d->getExtension(), QStringLiteral(".png"));
    // Nothing was exported, so the dialog did not close itself and is deleted here.
    delete d;
}

TEST_F(ExportDialogTest, LookAboveNinetySixDpiIsScaledUp)
{
    struct Case {
        int dpi;
        Export_Dialog::Look expected;
    };
    // Up to 96 dpi nothing changes, and 0 dpi counts as unscaled too. Above that, font and spots
    // grow by dpi / 96: at 300 dpi the factor is 3.125, so 10 gives 31 and 5 gives 16. The bar
    // follows dpi / 150 in these cases: 60 becomes 77 at 192 dpi, 120 at 300 and 240 at 600.
    const Case cases[] = {
        {0, {10, 5, 60}},     {72, {10, 5, 60}},    {96, {10, 5, 60}},
        {300, {31, 16, 120}}, {600, {63, 31, 240}}, {192, {20, 10, 77}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Export_Dialog::scaledLook(c.dpi, 10, 5, 60), c.expected) << c.dpi;

    // The picture carries the scaled look; the panel keeps its own.
    QPointer<Export_Dialog> d = open();
    host.bar.show();
    // The picture holds its own scaled copies of the look, so the on-screen values can be compared
    // after it was made.
    const GelPanelPicture p = d->picture(300);
    EXPECT_EQ(p.look.spot_size, 16);
    EXPECT_EQ(p.phAxis.getTickFontSize(), 31);
    EXPECT_EQ(p.mwAxis.getTickFontSize(), 31);
    EXPECT_EQ(p.barWidth, 120);
    EXPECT_EQ(p.barMap, host.bar.getColorMap());
    EXPECT_EQ(host.panel->getSpotSize(), 5);
    EXPECT_EQ(host.panel->getTickFontSize(), 10);
    EXPECT_EQ(host.bar.getPreferredSize().width(), 60);
    // A hidden colour bar is not drawn.
    host.bar.hide();
    EXPECT_FALSE(d->picture(300).barMap);
    delete d;
}

TEST_F(ExportDialogTest, ChooseCutsTheLastExtensionAndRemembersTheFolder)
{
    // The dot in the folder name is a trap: a chosen "gel" without an extension must not be cut
    // inside "my.folder".
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("my.folder")));
    struct Case {
        QString rcOut;
        QString expectedFolder;
        QString chosen;
        QString path;
        QString rcAfter;
    };
    const QString d0 = dir.path();
    const QString existingFile = file(QStringLiteral("old.pnr"));
    ASSERT_TRUE(writeFileAtomically(existingFile, QByteArray("x")));
    // Only the part after the last dot of the file name goes, so "spots.old.png" becomes
    // "spots.old". The remembered location may be a folder, a file or a path that does not exist,
    // and afterwards it is the folder of the chosen file.
    const Case cases[] = {
        {d0, d0, QStringLiteral("/data/spots.old.png"), QStringLiteral("/data/spots.old"),
         QStringLiteral("/data")},
        {existingFile, d0, d0 + QStringLiteral("/my.folder/gel"),
         d0 + QStringLiteral("/my.folder/gel"), d0 + QStringLiteral("/my.folder")},
        {QStringLiteral("/no/such/place"), QString(), QStringLiteral("/data/a.b.c"),
         QStringLiteral("/data/a.b"), QStringLiteral("/data")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        prompter->shown.clear();
        host.rcOut = c.rcOut;
        // Scripts the answer of the file chooser, so no real window opens.
        prompter->files = {c.chosen};
        QPointer<Export_Dialog> d = open();
        d->FileChooser_Button_actionPerformed();
        ASSERT_EQ(prompter->shown.size(), 1);
        EXPECT_EQ(prompter->shown[0].kind, QStringLiteral("file"));
        EXPECT_EQ(d->path->text(), c.path);
        EXPECT_EQ(host.rcOut, c.rcAfter);
        delete d;
    }
    // A cancelled chooser changes nothing.
    host.rcOut = d0;
    QPointer<Export_Dialog> d = open();
    // A typed name must survive when the chooser returns no file.
    d->path->setText(QStringLiteral("kept"));
    d->FileChooser_Button_actionPerformed();
    EXPECT_EQ(d->path->text(), QStringLiteral("kept"));
    EXPECT_EQ(host.rcOut, d0);
    delete d;
}

TEST_F(ExportDialogTest, MillimetresAtAResolutionGiveThePixelSize)
{
    QPointer<Export_Dialog> d = open();
    setUnit(d, QStringLiteral("mm"));
    d->gel_x->setText(QStringLiteral("100"));
    d->gel_y->setText(QStringLiteral("50"));
    // Millimetres become pixels as mm * dpi / 25.4, rounded to the nearest: 100 mm at 300 dpi is
    // 1181.1, so 1181, and 50 mm is 590.55, so 591.
    d->resolution->setText(QStringLiteral("300"));
    d->path->setText(file(QStringLiteral("printed")));
    d->Export_Button_actionPerformed();
    EXPECT_TRUE(prompter->shown.isEmpty());
    EXPECT_EQ(QImageReader(file(QStringLiteral("printed.png"))).size(), QSize(1181, 591));
    // The host hears exactly once that the dialog is finished. At this point the dialog is hidden
    // but still exists, which is why its address can be compared.
    EXPECT_EQ(host.removed, QList<QWidget *>{d.data()});
    EXPECT_FALSE(d->isVisible());
    // Deletion is deferred to the event loop, which does not run by itself inside a test, so the
    // pending event is sent by hand.
    deleteClosed();
    EXPECT_TRUE(d.isNull());
    // The look on screen is untouched.
    EXPECT_EQ(host.panel->getSpotSize(), 5);
    EXPECT_EQ(host.panel->getTickFontSize(), 10);
    EXPECT_EQ(host.bar.getPreferredSize().width(), 60);
}

TEST_F(ExportDialogTest, TheFileCarriesTheResolutionItWasMadeAt)
{
    // A picture made for 300 dpi says so, so that it prints 100 mm wide;
    // one sized in pixels says the screen's 96 dpi.
    const struct {
        const char *type, *ext, *unit, *dpi;
        int expected;
    } cases[] = {{"Png", ".png", "mm", "300", 300},
                 {"Jpg", ".jpg", "mm", "300", 300},
                 {"Png", ".png", "mm", "600", 600},
                 {"Png", ".png", "Pixel ", "", 96},
                 {"Jpg", ".jpg", "Pixel ", "", 96}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.unit + " " + c.dpi);
        QPointer<Export_Dialog> d = open();
        setType(d, QLatin1String(c.type));
        setUnit(d, QLatin1String(c.unit));
        d->gel_x->setText(QStringLiteral("20"));
        d->gel_y->setText(QStringLiteral("10"));
        d->resolution->setText(QLatin1String(c.dpi));
        d->path->setText(file(QStringLiteral("dpi")));
        d->Export_Button_actionPerformed();
        EXPECT_TRUE(prompter->shown.isEmpty());
        const QImage image(file(QStringLiteral("dpi") + QLatin1String(c.ext)));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(qRound(image.dotsPerMeterX() * 0.0254), c.expected);
        EXPECT_EQ(qRound(image.dotsPerMeterY() * 0.0254), c.expected);
        deleteClosed();
        QFile::remove(file(QStringLiteral("dpi") + QLatin1String(c.ext)));
    }
}

TEST_F(ExportDialogTest, EachFormatWritesExactlyOneStreamOfItsKind)
{
    struct Case {
        const char *type;
        const char *ext;
        QByteArray head;
        QByteArray tail;
        QByteArray format;
    };
    // Head and tail are the bytes with which a file of that format starts and ends. A wrong
    // encoder fails the first check and a truncated stream the second.
    const Case cases[] = {
        {"Png", ".png", QByteArray("\x89PNG\r\n\x1a\n"), QByteArray("IEND\xae\x42\x60\x82"), "png"},
        {"Jpg", ".jpg", QByteArray("\xff\xd8\xff"), QByteArray("\xff\xd9"), "jpeg"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        QPointer<Export_Dialog> d = open();
        setType(d, QLatin1String(c.type));
        d->gel_x->setText(QStringLiteral("300"));
        d->gel_y->setText(QStringLiteral("200"));
        // The name is given without an extension, and the dialog appends the one of the chosen
        // type. The two cases write different files, so no overwrite question comes up.
        d->path->setText(file(QStringLiteral("gel")));
        d->Export_Button_actionPerformed();
        EXPECT_TRUE(prompter->shown.isEmpty());
        const QString name = file(QStringLiteral("gel") + QLatin1String(c.ext));
        const QByteArray bytes = contents(name);
        EXPECT_TRUE(bytes.startsWith(c.head));
        EXPECT_TRUE(bytes.endsWith(c.tail));
        // A second picture appended to the same file would still pass the head and tail checks,
        // but it would contain the head twice.
        EXPECT_EQ(bytes.count(c.head), 1);
        QImageReader reader(name);
        EXPECT_EQ(reader.format(), c.format);
        const QImage image = reader.read();
        EXPECT_EQ(image.size(), QSize(300, 200));
        deleteClosed();
    }
}

TEST_F(ExportDialogTest, WithoutAxesThePictureIsTheGelAsTheScreenShowsIt)
{
    // A marked protein is included so that its highlighting on screen is compared as well.
    host.add(4.0f, 100000.0f)->isMarked = true;
    host.gel()->repaint();
    // No size is typed in this test: the dialog opens with the gel's size in pixels, so picture
    // and screen can match one to one.
    const QSize size = host.gel()->size();
    QPointer<Export_Dialog> d = open();
    d->draw_axis->setChecked(false);
    d->path->setText(file(QStringLiteral("plain")));
    d->Export_Button_actionPerformed();
    ASSERT_TRUE(prompter->shown.isEmpty());
    // Both images are brought to one pixel format first, so the comparison is about colours and
    // not about how they are stored.
    const QImage exported =
        QImage(file(QStringLiteral("plain.png"))).convertToFormat(QImage::Format_RGB32);
    const QImage screen = host.gel()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(exported.size(), size);
    ASSERT_EQ(screen.size(), size);
    EXPECT_TRUE(exported == screen);
    deleteClosed();
}

TEST_F(ExportDialogTest, WithAxesThePictureHoldsTheWholePanel)
{
    // The panel is laid out at exactly the size that is exported. Positions on screen can then be
    // used as pixel positions in the picture.
    host.container.resize(700, 500);
    host.panel->resize(700, 500);
    host.panel->doLayout();
    QPointer<Export_Dialog> d = open();
    d->gel_x->setText(QStringLiteral("700"));
    d->gel_y->setText(QStringLiteral("500"));
    d->path->setText(file(QStringLiteral("axes")));
    d->Export_Button_actionPerformed();
    ASSERT_TRUE(prompter->shown.isEmpty());
    const QImage image =
        QImage(file(QStringLiteral("axes.png"))).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(700, 500));
    // The gel sits where the panel lays it out, with its border and colour.
    const QRect g = host.gel()->geometry();
    // The left edge is the black border. Three pixels further in, near the top corner and away
    // from the spot, the plain gel colour must show.
    EXPECT_EQ(image.pixel(g.left(), g.center().y()), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(g.left() + 3, g.top() + 3), host.gel()->getGelColor().rgb());
    // Ticks and labels are drawn beside it.
    int ink = 0;
    // Each row of the scale's area is cut out and compared with its own first pixel. Any tick or
    // label pixel adds to the sum, so the test needs no exact drawing.
    const QRect axis = host.panel->getMWScale()->geometry();
    for (int y = axis.top(); y < axis.bottom(); ++y)
        ink += marked(image.copy(axis.left(), y, axis.width(), 1), 0);
    EXPECT_GT(ink, 0);
    deleteClosed();
}

TEST_F(ExportDialogTest, SpotsGrowWithTheResolution)
{
    // Exactly one spot must remain, otherwise two spots in one row would be added up as one width.
    host.visible->clearList();
    host.add(6.5f, 20000.0f);
    int widths[2] = {0, 0};
    const int dpis[2] = {96, 300};
    for (int i = 0; i < 2; ++i) {
        QPointer<Export_Dialog> d = open();
        setUnit(d, QStringLiteral("mm"));
        d->gel_x->setText(QStringLiteral("60"));
        d->gel_y->setText(QStringLiteral("40"));
        d->resolution->setText(QString::number(dpis[i]));
        // Without axes the picture holds just the gel, so ticks and labels cannot be mistaken for
        // the spot.
        d->draw_axis->setChecked(false);
        d->path->setText(file(QStringLiteral("spot%1").arg(i)));
        d->Export_Button_actionPerformed();
        ASSERT_TRUE(prompter->shown.isEmpty());
        const QImage image(file(QStringLiteral("spot%1.png").arg(i)));
        int widest = 0;
        // The outermost rows and columns are the gel's border and are left out. The widest
        // remaining row is the diameter of the spot.
        for (int y = 1; y < image.height() - 1; ++y)
            widest = std::max(widest, marked(image.copy(1, y, image.width() - 2, 1), 0));
        widths[i] = widest;
        deleteClosed();
    }
    // Spot size 5 stays 5 at 96 dpi and becomes 16 at 300 dpi. The limits leave a little room for
    // how a circle is rasterised.
    EXPECT_LE(widths[0], 6);
    EXPECT_GE(widths[1], 14);
    EXPECT_LE(widths[1], 16);
}

TEST_F(ExportDialogTest, SizeErrorsWriteNothingAndKeepTheDialogOpen)
{
    struct Case {
        const char *unit;
        const char *x;
        const char *y;
        const char *dpi;
        const char *message;
    };
    // Missing values, texts that are not whole numbers and sizes that no image can have lead to
    // different messages. 2000000000 still parses as an int, but the picture cannot be made. In
    // the last case the width would be about 1.6e17 pixels, far beyond an int.
    const Case cases[] = {
        {"Pixel ", "", "200", "", "Wrong image dimension"},
        {"Pixel ", "300", "", "", "Wrong image dimension"},
        {"Pixel ", "3.5", "200", "", "Wrong number format"},
        {"Pixel ", "abc", "200", "", "Wrong number format"},
        {"mm", "100", "50", "", "You must enter the image size and resolution"},
        {"mm", "", "50", "300", "You must enter the image size and resolution"},
        {"mm", "100", "50", "high", "Wrong number format"},
        {"Pixel ", "0", "200", "", "Error saving Image !"},
        {"Pixel ", "300", "-1", "", "Error saving Image !"},
        {"Pixel ", "2000000000", "2000000000", "", "Error saving Image !"},
        {"mm", "2000000000", "50", "2000000000", "Error saving Image !"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.unit) + c.x + "x" + c.y + "@" + c.dpi);
        // onlyError() demands exactly one box, so those of the previous case have to go first.
        prompter->shown.clear();
        QPointer<Export_Dialog> d = open();
        setUnit(d, QLatin1String(c.unit));
        d->gel_x->setText(QLatin1String(c.x));
        d->gel_y->setText(QLatin1String(c.y));
        d->resolution->setText(QLatin1String(c.dpi));
        d->path->setText(file(QStringLiteral("bad")));
        d->Export_Button_actionPerformed();
        EXPECT_TRUE(onlyError(*prompter, c.message, "Error"));
        EXPECT_EQ(prompter->shown.value(0).parent, d.data());
        // A refused size must not leave an empty or partial file behind.
        EXPECT_FALSE(QFile::exists(file(QStringLiteral("bad.png"))));
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(host.removed.isEmpty());
        EXPECT_EQ(host.panel->getSpotSize(), 5);
        EXPECT_EQ(host.panel->getTickFontSize(), 10);
        delete d;
    }
}

TEST_F(ExportDialogTest, OverwriteIsAskedAndAFullDiskKeepsTheOldFile)
{
    const QString name = file(QStringLiteral("old.png"));
    ASSERT_TRUE(writeFileAtomically(name, QByteArray("old picture")));
    QPointer<Export_Dialog> d = open();
    // The dialog has to add ".png" before it looks for an existing file, otherwise it would miss
    // old.png and not ask.
    d->path->setText(file(QStringLiteral("old")));

    prompter->answers = {Prompter::Answer::No};
    d->Export_Button_actionPerformed();
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].kind, QStringLiteral("question"));
    EXPECT_EQ(prompter->shown[0].text, QStringLiteral("Overwrite existing file ?"));
    EXPECT_EQ(prompter->shown[0].title, QStringLiteral("Warning"));
    EXPECT_EQ(contents(name), QByteArray("old picture"));
    EXPECT_TRUE(d->isVisible());

    prompter->shown.clear();
    // Closing the question without an answer counts as No.
    prompter->answers = {Prompter::Answer::Closed};
    d->Export_Button_actionPerformed();
    EXPECT_EQ(contents(name), QByteArray("old picture"));

    prompter->shown.clear();
    prompter->answers = {Prompter::Answer::Yes};
    {
        // Writing is limited only inside this block, so the export fails halfway while the later
        // steps can write again. The 11 bytes of the old file must survive the failed attempt.
        ScopedWriteLimit full(100);
        d->Export_Button_actionPerformed();
    }
    // The first box is the overwrite question and the second the write error.
    ASSERT_EQ(prompter->shown.size(), 2);
    EXPECT_EQ(prompter->shown[1].text, QStringLiteral("Error saving Image !"));
    EXPECT_EQ(contents(name), QByteArray("old picture"));
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(host.panel->getSpotSize(), 5);

    prompter->shown.clear();
    prompter->answers = {Prompter::Answer::Yes};
    // The same dialog must succeed once there is room, which shows that the failure left it
    // usable.
    d->Export_Button_actionPerformed();
    EXPECT_EQ(prompter->shown.size(), 1);
    EXPECT_TRUE(contents(name).startsWith("\x89PNG"));
    EXPECT_FALSE(d->isVisible());
    deleteClosed();
}

TEST_F(ExportDialogTest, RelativeNamesResolveAgainstTheWorkingDirectory)
{
    // The working directory belongs to the whole process, so it is restored right after the export
    // and before any check can end the test.
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    QPointer<Export_Dialog> d = open();
    setType(d, QStringLiteral("Jpg"));
    d->path->setText(QStringLiteral("here"));
    d->Export_Button_actionPerformed();
    QDir::setCurrent(old);
    EXPECT_TRUE(prompter->shown.isEmpty());
    // Read back through the absolute path, which proves where the relative name ended up.
    EXPECT_TRUE(contents(file(QStringLiteral("here.jpg"))).startsWith("\xff\xd8"));
    deleteClosed();
}

TEST_F(ExportDialogTest, AFullPageAtSixHundredDpiNeedsNoDisplay)
{
    QPointer<Export_Dialog> d = open();
    setUnit(d, QStringLiteral("mm"));
    setType(d, QStringLiteral("Jpg"));
    // An A4 page at 600 dpi: 210 * 600 / 25.4 is 4960.6 and 297 * 600 / 25.4 is 7015.7, giving
    // 4961 by 7016 pixels.
    d->gel_x->setText(QStringLiteral("210"));
    d->gel_y->setText(QStringLiteral("297"));
    d->resolution->setText(QStringLiteral("600"));
    d->path->setText(file(QStringLiteral("a4")));
    const QSize panelSize = host.panel->size();
    d->Export_Button_actionPerformed();
    EXPECT_TRUE(prompter->shown.isEmpty());
    EXPECT_EQ(QImageReader(file(QStringLiteral("a4.jpg"))).size(), QSize(4961, 7016));
    // The panel must not be resized to paint a picture many times larger than the screen.
    EXPECT_EQ(host.panel->size(), panelSize);
    deleteClosed();
}
