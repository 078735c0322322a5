#pragma once
// Opens web addresses in the system's browser. The browser is started
// directly as a program with a list of arguments (never through a command
// shell), and only for a well-formed absolute address of a web or file
// scheme, so an address can neither run commands nor pass options to the
// browser. When no browser can be started the page opens in the small
// built-in simpleBrowser.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

namespace pelnora {

// Starts external programs; tests install a recording one.
class ProcessRunner {
  public:
    struct Result {
        bool started = false;   // the program could be started
        bool finished = false;  // it ended while we waited (only when waiting)
        int exitCode = -1;      // its exit status when finished
        QString error;          // what went wrong, when something did
    };
    virtual ~ProcessRunner() = default;
    // Starts program with arguments. With wait, waits (a bounded time) for it
    // to end; without, lets it run on its own.
    virtual Result run(const QString &program, const QStringList &arguments, bool wait) = 0;
};

// The real runner, on QProcess.
class QProcessRunner : public ProcessRunner {
  public:
    // How long a waited-for command may take before it counts as a failed wait.
    static constexpr int kWaitMillis = 10000;
    Result run(const QString &program, const QStringList &arguments, bool wait) override;
};

class BrowserControl {
  public:
    // Opens url in the system's browser, else in a simpleBrowser window
    // (600 x 400, centred). A malformed address prints
    // Bad URL:"<address>" on standard error and opens nothing.
    static void displayURL(const QString &url);
    // Whether the operating system's name starts with "Windows".
    static bool isWindowsPlatform();

    // The address as a URL when it may be opened: absolute, valid, with the
    // scheme http, https, ftp or file, without surrounding blanks. An invalid
    // URL otherwise. The browser is given its fully encoded form.
    static QUrl checkedUrl(const QString &url);

    // The runner used by displayURL; null restores the QProcess one.
    static void setProcessRunner(std::shared_ptr<ProcessRunner> runner);
    static ProcessRunner &processRunner();
    // The operating system's name; tests may pretend another one (an empty
    // text restores the real one).
    static QString osName();
    static void setOsName(const QString &name);
};

} // namespace pelnora
