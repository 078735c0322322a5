/*
 * Checks an address, then tries to hand it to an external program and falls back to a built-in
 * window when no program starts. displayURL drives it: checkedUrl filters the text, osName picks
 * the command, and the ProcessRunner held in the shared state runs it and reports through a
 * Result. The runner and the pretended system name are process-wide and not locked, so replace
 * them before, not during, a displayURL call. Runs that wait block the calling thread.
 */
#include "dialogs/BrowserControl.h"

#include "base/Console.h"
#include "dialogs/simpleBrowser.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSysInfo>

namespace pelnora {

namespace {

struct BrowserState {
    std::shared_ptr<ProcessRunner> runner;
    QString osName;
};

BrowserState &state()
{
    static BrowserState s;
    return s;
}

void openBuiltInBrowser(const QUrl &url)
{
    auto *browser = new simpleBrowser(url);
    browser->setAttribute(Qt::WA_DeleteOnClose);
    browser->resize(600, 400);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Centres on the primary screen: at 1920 by 1080 from 0,0 the window goes to 660,340.
        browser->move(area.x() + (area.width() - 600) / 2, area.y() + (area.height() - 400) / 2);
    }
    browser->show();
}

} // namespace

ProcessRunner::Result QProcessRunner::run(const QString &program, const QStringList &arguments,
                                          bool wait)
{
    Result r;
    if (!wait) {
        r.started = QProcess::startDetached(program, arguments);
        if (!r.started)
            r.error = QStringLiteral("cannot start ") + program;
        return r;
    }
    // Owned by the application so that a command still running after the
    // wait is neither killed nor leaked for good.
    auto *process = new QProcess(QCoreApplication::instance());
    // Two ways to the end: finished is not emitted for a program that failed to start, so that
    // case needs its own deleteLater.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            process->deleteLater();
    });
    process->start(program, arguments);
    if (!process->waitForStarted()) {
        // The process can still be read here, because deleteLater acts only when the event loop
        // runs again.
        r.error = process->errorString();
        return r;
    }
    r.started = true;
    if (process->waitForFinished(kWaitMillis)) {
        r.finished = true;
        // A crash counts as -1, which displayURL treats like any other non-zero exit.
        r.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    } else {
        r.error = QStringLiteral("no answer within %1 ms").arg(kWaitMillis);
    }
    return r;
}

void BrowserControl::setProcessRunner(std::shared_ptr<ProcessRunner> runner)
{
    state().runner = std::move(runner);
}

ProcessRunner &BrowserControl::processRunner()
{
    if (!state().runner)
        state().runner = std::make_shared<QProcessRunner>();
    return *state().runner;
}

QString BrowserControl::osName()
{
    if (!state().osName.isEmpty())
        return state().osName;
    if (QSysInfo::kernelType() == QLatin1String("winnt"))
        return QStringLiteral("Windows ") + QSysInfo::productVersion();
    return QSysInfo::kernelType() == QLatin1String("darwin") ? QStringLiteral("Mac OS X")
                                                             : QSysInfo::productType();
}

void BrowserControl::setOsName(const QString &name) { state().osName = name; }

bool BrowserControl::isWindowsPlatform()
{
    return osName().startsWith(QLatin1String("Windows"));
}

QUrl BrowserControl::checkedUrl(const QString &url)
{
    const QUrl u(url, QUrl::TolerantMode);
    static const QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"),
                                        QStringLiteral("ftp"), QStringLiteral("file")};
    // The blank test looks at the text as given, not at the parsed URL; the scheme is compared in
    // lower case, so "HTTP" passes.
    if (!u.isValid() || u.isRelative() || !schemes.contains(u.scheme().toLower()) ||
        url.trimmed() != url)
        return QUrl();
    return u;
}

void BrowserControl::displayURL(const QString &url)
{
    const QUrl checked = checkedUrl(url);
    if (!checked.isValid()) {
        console::err(QStringLiteral("Bad URL:\"") + url + QLatin1Char('"'));
        return;
    }
    // The address as given, one argument of its own.
    const QString address = checked.toString(QUrl::FullyEncoded);
    ProcessRunner &runner = processRunner();
    ProcessRunner::Result r;
    QString cmd;
    if (isWindowsPlatform()) {
        cmd = QStringLiteral("rundll32 url.dll,FileProtocolHandler ") + address;
        r = runner.run(QStringLiteral("rundll32"),
                       {QStringLiteral("url.dll,FileProtocolHandler"), address}, false);
    } else {
        const QString remote = QStringLiteral("openURL(") + address + QLatin1Char(')');
        cmd = QStringLiteral("firefox -remote ") + remote;
        // Waits for the answer because the exit code decides whether a second start is needed.
        r = runner.run(QStringLiteral("firefox"), {QStringLiteral("-remote"), remote}, true);
        // A command still running may yet open the page, so no second browser is tried.
        if (r.started && !r.finished) {
            console::err(QStringLiteral("Error bringing up browser, cmd='") + cmd + QLatin1Char('\''));
            console::err(QStringLiteral("Caught: ") + r.error);
            return;
        }
        // A non-zero exit leads to a plain start with the address alone. Its result replaces r, so
        // the built-in window also follows if this start fails.
        if (r.started && r.exitCode != 0)
            r = runner.run(QStringLiteral("firefox"), {address}, false);
    }
    if (!r.started)
        openBuiltInBrowser(checked);
}

} // namespace pelnora
