#include "dialogs/BrowserControl.h"
#include "dialogs/simpleBrowser.h"

#include "common/HttpStub.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace pelnora;

namespace {

class RecordingRunner : public ProcessRunner {
  public:
    struct Call {
        QString program;
        QStringList arguments;
        bool wait;
    };
    QList<Call> calls;
    QList<Result> results; // answered in order; "not started" when empty

    // Takes the next prepared answer off the queue. With none left it returns a default result,
    // which stands for a program that could not be started.
    Result run(const QString &program, const QStringList &arguments, bool wait) override
    {
        calls.append({program, arguments, wait});
        return results.isEmpty() ? Result{} : results.takeFirst();
    }
};

// A process that ran to its end with the given exit code, as a waited-for command reports it.
ProcessRunner::Result finished(int code)
{
    ProcessRunner::Result r;
    r.started = true;
    r.finished = true;
    r.exitCode = code;
    return r;
}

// A process that was launched but has not ended. For a command nobody waits for this is success;
// for a waited-for one it stands for a hang.
ProcessRunner::Result started()
{
    ProcessRunner::Result r;
    r.started = true;
    return r;
}

// Looks through the application's top-level windows, since displayURL() is used here without
// handing back the window it opens. Hidden ones are left out.
QList<simpleBrowser *> openBrowsers()
{
    QList<simpleBrowser *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *b = qobject_cast<simpleBrowser *>(w); b && b->isVisible())
            out << b;
    return out;
}

// Walks over a list of its own, so deleting the windows does not disturb the loop.
void closeBrowsers()
{
    for (simpleBrowser *b : openBrowsers())
        delete b;
}

class BrowserControlTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        runner = std::make_shared<RecordingRunner>();
        BrowserControl::setProcessRunner(runner);
        BrowserControl::setOsName(QStringLiteral("Linux"));
    }
    void TearDown() override
    {
        // Drops the recording runner from BrowserControl, so later tests do not go on using it.
        BrowserControl::setProcessRunner(nullptr);
        BrowserControl::setOsName(QString());
        closeBrowsers();
    }
    // Writes a page into the fixture's folder and returns its path. The file is closed on return
    // and stays until the fixture is destroyed, so pages can link to each other by bare name.
    QString page(const QString &name, const QString &html)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(html.toUtf8());
        return path;
    }
    std::shared_ptr<RecordingRunner> runner;
    QTemporaryDir dir;
};

// Contains ?, = and &, which must come through unchanged and in one argument.
const QString kUrl = QStringLiteral("http://www.example.org/entry?id=P12345&db=sp");

} // namespace

// Exit code 0 means that a running browser took the page, so no second command may follow.
TEST_F(BrowserControlTest, RunningBrowserIsAskedToShowThePage)
{
    runner->results = {finished(0)};
    BrowserControl::displayURL(kUrl);
    ASSERT_EQ(runner->calls.size(), 1);
    EXPECT_EQ(runner->calls[0].program, "firefox");
    EXPECT_EQ(runner->calls[0].arguments,
              QStringList({"-remote", "openURL(" + kUrl + ")"}));
    EXPECT_TRUE(runner->calls[0].wait);
    EXPECT_TRUE(openBrowsers().isEmpty());
}

// Exit code 1 says that no running browser answered. The second command starts one and is not
// waited for, since it lasts as long as the user keeps the browser open.
TEST_F(BrowserControlTest, WithoutRunningBrowserANewOneStarts)
{
    runner->results = {finished(1), started()};
    BrowserControl::displayURL(kUrl);
    ASSERT_EQ(runner->calls.size(), 2);
    EXPECT_EQ(runner->calls[1].program, "firefox");
    EXPECT_EQ(runner->calls[1].arguments, QStringList({kUrl}));
    EXPECT_FALSE(runner->calls[1].wait);
    EXPECT_TRUE(openBrowsers().isEmpty());
}

TEST_F(BrowserControlTest, WindowsUsesTheUrlHandler)
{
    BrowserControl::setOsName(QStringLiteral("Windows XP"));
    EXPECT_TRUE(BrowserControl::isWindowsPlatform());
    runner->results = {started()};
    BrowserControl::displayURL(kUrl);
    ASSERT_EQ(runner->calls.size(), 1);
    EXPECT_EQ(runner->calls[0].program, "rundll32");
    EXPECT_EQ(runner->calls[0].arguments, QStringList({"url.dll,FileProtocolHandler", kUrl}));
    BrowserControl::setOsName(QStringLiteral("Linux"));
    EXPECT_FALSE(BrowserControl::isWindowsPlatform());
}

TEST_F(BrowserControlTest, UnsafeOrMalformedAddressesStartNothing)
{
    // An address must begin with a usable scheme. The last entry has a leading blank and is
    // refused, not trimmed. None of them may even open the built-in window.
    const QStringList bad = {
        "-P evil",                           // would be read as a browser option
        "--screenshot=/tmp/x",
        "javascript:alert(1)",
        "documentation/overlay.html",        // relative
        "",
        " http://example.org/",
    };
    for (const QString &url : bad) {
        ::testing::internal::CaptureStderr();
        BrowserControl::displayURL(url);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, ("Bad URL:\"" + url + "\"\n").toStdString()) << url.toStdString();
    }
    EXPECT_TRUE(runner->calls.isEmpty());
    EXPECT_TRUE(openBrowsers().isEmpty());
}

// The blank, the bar and the backtick become %20, %7C and %60, while the semicolon and the tilde
// stay. Both commands must carry the same encoded address, whole in one list entry.
TEST_F(BrowserControlTest, ShellWordsStayInsideOneEncodedArgument)
{
    runner->results = {finished(1), started()};
    BrowserControl::displayURL("http://example.org/a b;rm -rf ~|x`y`");
    ASSERT_EQ(runner->calls.size(), 2);
    EXPECT_EQ(runner->calls[0].arguments,
              QStringList({"-remote", "openURL(http://example.org/a%20b;rm%20-rf%20~%7Cx%60y%60)"}));
    EXPECT_EQ(runner->calls[1].arguments,
              QStringList({"http://example.org/a%20b;rm%20-rf%20~%7Cx%60y%60"}));
}

TEST_F(BrowserControlTest, HangingCommandIsReported)
{
    runner->results = {started()};
    // Started, not finished and with an error text: this is how a waited-for command that ran out
    // of time looks to BrowserControl.
    runner->results[0].error = "timed out";
    ::testing::internal::CaptureStderr();
    BrowserControl::displayURL(kUrl);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, ("Error bringing up browser, cmd='firefox -remote openURL(" + kUrl +
                    ")'\nCaught: timed out\n")
                       .toStdString());
    // After a hang neither a new browser nor the built-in window is tried; the message on the
    // error stream is all that happens.
    EXPECT_EQ(runner->calls.size(), 1);
    EXPECT_TRUE(openBrowsers().isEmpty());
}

TEST_F(BrowserControlTest, NoBrowserOpensTheBuiltInWindow)
{
    const QUrl url = QUrl::fromLocalFile(page("start.html", "<html><body>Start page</body></html>"));
    for (const QString &os : {QStringLiteral("Linux"), QStringLiteral("Windows 2000")}) {
        BrowserControl::setOsName(os);
        // The answer queue is empty too, so the one command of each pass counts as not started. On
        // Linux that means going straight to the built-in window without trying the second
        // command.
        runner->calls.clear();
        BrowserControl::displayURL(url.toString());
        EXPECT_EQ(runner->calls.size(), 1);
        const auto browsers = openBrowsers();
        ASSERT_EQ(browsers.size(), 1) << os.toStdString();
        simpleBrowser *b = browsers[0];
        EXPECT_EQ(b->size(), QSize(600, 400));
        EXPECT_EQ(b->windowTitle(), url.toString());
        EXPECT_TRUE(b->view()->toPlainText().contains("Start page"));
        // Closed within the loop so that the next pass finds its own window alone.
        closeBrowsers();
    }
}

TEST_F(BrowserControlTest, RealRunnerPassesArgumentsUnchanged)
{
    QProcessRunner real;
    // After -c and the script, "sh" becomes $0 and the last argument $1. The script compares $1
    // with the literal text, so exit code 0 proves that the blank, the semicolon and the $(x)
    // arrived untouched.
    const auto r = real.run("/bin/sh", {"-c", "test \"$1\" = 'a b;$(x)'", "sh", "a b;$(x)"}, true);
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    const auto f = real.run("/bin/sh", {"-c", "exit 3"}, true);
    EXPECT_EQ(f.exitCode, 3);
    // A program that does not exist must be reported as not started, whether waited for or not,
    // because the fallback to the built-in window depends on it.
    const auto missing = real.run(dir.filePath("no-such-browser"), {kUrl}, true);
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(real.run(dir.filePath("no-such-browser"), {kUrl}, false).started);
}

// Adds nothing but a suite name of its own; the page helper and the clean-up come from the base
// fixture.
class SimpleBrowserTest : public BrowserControlTest {};

TEST_F(SimpleBrowserTest, HistoryFollowsLinksBackAndForward)
{
    const QUrl one = QUrl::fromLocalFile(page("one.html", "<html><body>Page one "
                                                          "<a href=\"two.html\">two</a></body></html>"));
    const QUrl two = QUrl::fromLocalFile(page("two.html", "<html><body>Page two</body></html>"));
    page("three.html", "<html><body>Page three</body></html>");
    // Lives on the stack and is gone before TearDown, so closeBrowsers() cannot delete it a second
    // time.
    simpleBrowser b(one);
    EXPECT_EQ(b.windowTitle(), one.toString());
    EXPECT_TRUE(b.view()->toPlainText().contains("Page one"));
    EXPECT_FALSE(b.backButton()->isEnabled());
    EXPECT_FALSE(b.forwardButton()->isEnabled());
    EXPECT_EQ(b.backButton()->toolTip(), "Go back one page");
    EXPECT_EQ(b.forwardButton()->toolTip(), "Go forward one page");
    EXPECT_FALSE(b.backButton()->icon().isNull());
    EXPECT_FALSE(b.forwardButton()->icon().isNull());
    EXPECT_TRUE(b.view()->isReadOnly());

    // Stands for a click on the link. The bare name has to be resolved against the page on show
    // before it enters the history.
    emit b.view()->anchorClicked(QUrl("two.html")); // a relative link of the page
    EXPECT_EQ(b.history(), QList<QUrl>({one, two}));
    EXPECT_EQ(b.position(), 1);
    EXPECT_EQ(b.windowTitle(), two.toString());
    EXPECT_TRUE(b.view()->toPlainText().contains("Page two"));
    EXPECT_TRUE(b.backButton()->isEnabled());
    EXPECT_FALSE(b.forwardButton()->isEnabled());

    b.backButton()->click();
    EXPECT_EQ(b.position(), 0);
    EXPECT_TRUE(b.view()->toPlainText().contains("Page one"));
    EXPECT_EQ(b.windowTitle(), one.toString());
    EXPECT_FALSE(b.backButton()->isEnabled());
    EXPECT_TRUE(b.forwardButton()->isEnabled());

    b.forwardButton()->click();
    EXPECT_EQ(b.position(), 1);
    EXPECT_TRUE(b.view()->toPlainText().contains("Page two"));

    // A new link from an earlier page drops the entries after it.
    b.b_back_actionPerformed();
    const QUrl three = one.resolved(QUrl("three.html"));
    // The history was one, two with the position back at 0. Following a link from there cuts off
    // two and appends three, so the length stays 2 and the position becomes 1.
    b.hyperlinkUpdate(QUrl("three.html"));
    EXPECT_EQ(b.history(), QList<QUrl>({one, three}));
    EXPECT_EQ(b.position(), 1);
}

TEST_F(SimpleBrowserTest, PageThatCannotLoadShowsTheError)
{
    const QUrl one = QUrl::fromLocalFile(page("one.html", "<html><body>Page one</body></html>"));
    simpleBrowser b(one);
    const QUrl missing = one.resolved(QUrl("missing.html"));
    // A link that fails replaces the text on show, but history, position and title stay with the
    // last page that loaded.
    b.hyperlinkUpdate(missing);
    EXPECT_EQ(b.view()->toPlainText(), "Error opening URL: \"" + missing.toString() + "\"");
    EXPECT_EQ(b.history(), QList<QUrl>({one}));
    EXPECT_EQ(b.position(), 0);
    EXPECT_EQ(b.windowTitle(), one.toString());

    // The start address is different: it becomes the first history entry even though it cannot be
    // loaded.
    simpleBrowser gone(missing);
    EXPECT_EQ(gone.view()->toPlainText(), "Error opening URL: \"" + missing.toString() + "\"");
    EXPECT_EQ(gone.history(), QList<QUrl>({missing}));
}

TEST_F(SimpleBrowserTest, AWebPageShowsNoLocalFilesButALocalPageShowsItsOwnImages)
{
    // An image on the disk, named by an absolute and by a relative address.
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString file = dir.filePath("secret.png");
    ASSERT_TRUE(picture.save(file));
    const QUrl absolute = QUrl::fromLocalFile(file);
    const QByteArray html = "<html><body>Entry <img src=\"" + absolute.toEncoded() +
                            "\"> <img src=\"secret.png\"></body></html>";
    // A relative address is read from the working folder.
    struct WorkingFolder {
        QString old = QDir::currentPath();
        explicit WorkingFolder(const QString &path) { QDir::setCurrent(path); }
        ~WorkingFolder() { QDir::setCurrent(old); }
    } working(dir.path());

    HttpStub web;
    ASSERT_TRUE(web.isListening());
    web.setAnswer(200, html);
    simpleBrowser fromWeb(web.url(QStringLiteral("/entry.html")));
    QSignalSpy loaded(&fromWeb, &simpleBrowser::pageLoaded);
    ASSERT_TRUE(loaded.wait(10000));
    ASSERT_TRUE(fromWeb.view()->toPlainText().contains("Entry"));
    // Whether the view shows the picture from the disk for an image address.
    const auto showsPicture = [](simpleBrowser &b, const QUrl &image) {
        b.view()->grab(); // lays the page out, which loads its images
        const QVariant r = b.view()->document()->resource(QTextDocument::ImageResource, image);
        QImage shown;
        if (r.userType() == QMetaType::QImage)
            shown = r.value<QImage>();
        else if (r.userType() == QMetaType::QPixmap)
            shown = r.value<QPixmap>().toImage();
        else
            shown = QImage::fromData(r.toByteArray());
        return shown.size() == QSize(4, 4) && shown.pixelColor(0, 0) == QColor(Qt::red);
    };
    const QUrl relative(QStringLiteral("secret.png"));
    for (const QUrl &image : {absolute, relative})
        EXPECT_FALSE(showsPicture(fromWeb, image)) << image.toString().toStdString();

    // The same page opened from the disk shows the image beside it.
    simpleBrowser local(QUrl::fromLocalFile(page("entry.html", QString::fromUtf8(html))));
    EXPECT_TRUE(showsPicture(local, relative));
}
