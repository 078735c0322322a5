#include "dialogs/simpleBrowser.h"

#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

namespace pelnora {

namespace {

// A type such as "text/html; charset=utf-8" decides at once. Otherwise, also when a server sends
// no type, the first 512 bytes are tested after trimming and lowercasing, so leading blanks and
// "<!DOCTYPE HTML" are accepted.
bool looksLikeHtml(const QString &mimeOrName, const QByteArray &data)
{
    if (mimeOrName.contains(QLatin1String("html"), Qt::CaseInsensitive))
        return true;
    const QByteArray head = data.left(512).trimmed().toLower();
    return head.startsWith("<!doctype html") || head.startsWith("<html");
}

// The local file behind a file or resource address; empty for web addresses.
QString localPath(const QUrl &url)
{
    if (url.isLocalFile())
        return url.toLocalFile();
    // Qt opens resources under a colon path: qrc:/help/a.html becomes :/help/a.html.
    if (url.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + url.path();
    return QString();
}

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// The shown page. A local page reads its images and style sheets from the
// disk beside it; a page from the web reads none: the view cannot fetch them
// from the web, and such a page must not show the user's own files. Its
// images are empty ones, since for an image that is not there the text
// layout itself would read a file of that name from the disk.
class PageDocument : public QTextDocument
{
  public:
    using QTextDocument::QTextDocument;

  protected:
    QVariant loadResource(int type, const QUrl &name) override
    {
        if (!isWebAddress(QUrl(metaInformation(QTextDocument::DocumentUrl))))
            return QTextDocument::loadResource(type, name);
        if (type != QTextDocument::ImageResource)
            return QVariant();
        QImage none(1, 1, QImage::Format_ARGB32);
        none.fill(Qt::transparent);
        return none;
    }
};

} // namespace

simpleBrowser::simpleBrowser(QWidget *parent) : QWidget(parent, Qt::Window)
{
    jbInit();
}

simpleBrowser::simpleBrowser(const QUrl &url, QWidget *parent) : QWidget(parent, Qt::Window)
{
    jbInit();
    // The start address is entered before loading, so it stays the first entry even if the page
    // fails to open.
    urls.append(url);
    pos = 0;
    setWindowTitle(url.toString());
    loadPage(url, [](bool) {});
    checkButtons();
}

void simpleBrowser::jbInit()
{
    pane = new QTextBrowser(this);
    pane->setDocument(new PageDocument(pane));
    pane->setReadOnly(true);
    pane->setOpenLinks(false);
    connect(pane, &QTextBrowser::anchorClicked, this, &simpleBrowser::hyperlinkUpdate);

    buttons = new QWidget(this);
    auto *bar = new QHBoxLayout(buttons);
    bar->setContentsMargins(5, 5, 5, 5);
    bar->setSpacing(5);
    b_back = new QPushButton(QIcon(QStringLiteral(":/icons/back.png")), QString(), buttons);
    b_back->setToolTip(QStringLiteral("Go back one page"));
    b_forward = new QPushButton(QIcon(QStringLiteral(":/icons/forward.png")), QString(), buttons);
    b_forward->setToolTip(QStringLiteral("Go forward one page"));
    bar->addWidget(b_back);
    bar->addStretch(1);
    bar->addWidget(b_forward);
    connect(b_back, &QPushButton::clicked, this, &simpleBrowser::b_back_actionPerformed);
    connect(b_forward, &QPushButton::clicked, this, &simpleBrowser::b_forward_actionPerformed);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buttons);
    layout->addWidget(pane, 1);
    checkButtons();
}

void simpleBrowser::showContent(const QUrl &url, const QByteArray &data, bool html)
{
    // The document resolves relative resources such as images against this address, so it is set
    // before the content.
    pane->document()->setMetaInformation(QTextDocument::DocumentUrl, url.toString());
    if (html)
        pane->setHtml(QString::fromUtf8(data));
    else
        pane->setPlainText(QString::fromUtf8(data));
}

void simpleBrowser::loadPage(const QUrl &url, std::function<void(bool)> done)
{
    const quint64 id = ++request;
    const QString path = localPath(url);
    if (!path.isEmpty()) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            errorMessage(url);
            emit pageLoaded(url, false);
            done(false);
            return;
        }
        const QByteArray data = f.readAll();
        showContent(url, data,
                    looksLikeHtml(QMimeDatabase().mimeTypeForFile(path).name(), data));
        emit pageLoaded(url, true);
        done(true);
        return;
    }
    if (!isWebAddress(url)) {
        errorMessage(url);
        emit pageLoaded(url, false);
        done(false);
        return;
    }
    if (!network)
        network = new QNetworkAccessManager(this);
    QNetworkRequest req(url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = network->get(req);
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, id, done] {
        reply->deleteLater();
        if (id != request)
            return; // a later page was asked for meanwhile
        const bool ok = reply->error() == QNetworkReply::NoError;
        if (ok) {
            const QByteArray data = reply->readAll();
            showContent(url, data,
                        looksLikeHtml(reply->header(QNetworkRequest::ContentTypeHeader).toString(),
                                      data));
        } else {
            errorMessage(url);
        }
        emit pageLoaded(url, ok);
        done(ok);
    });
}

void simpleBrowser::hyperlinkUpdate(const QUrl &link)
{
    // The size test covers a window opened without an address, where there is no current page to
    // resolve against.
    const QUrl target =
        link.isRelative() && pos < urls.size() ? urls.at(pos).resolved(link) : link;
    loadPage(target, [this, target](bool ok) {
        if (!ok)
            return;
        // From history A, B, C with pos 0, following a link to D drops C and B and leaves A, D
        // with pos 1.
        while (urls.size() > pos + 1)
            urls.removeLast();
        urls.append(target);
        pos = static_cast<int>(urls.size()) - 1;
        setWindowTitle(target.toString());
        checkButtons();
    });
}

void simpleBrowser::b_back_actionPerformed()
{
    if (pos > 0) {
        // The move stands whatever the load brings: a page that fails shows the error text but
        // remains the current entry.
        --pos;
        loadPage(urls.at(pos), [](bool) {});
        setWindowTitle(urls.at(pos).toString());
    }
    checkButtons();
}

void simpleBrowser::b_forward_actionPerformed()
{
    if (pos < urls.size() - 1) {
        ++pos;
        loadPage(urls.at(pos), [](bool) {});
        setWindowTitle(urls.at(pos).toString());
    }
    checkButtons();
}

// Works from pos and urls alone, so it has to be called after either changes. With two entries and
// pos 1, back is enabled and forward is not.
void simpleBrowser::checkButtons()
{
    b_back->setEnabled(pos != 0);
    b_forward->setEnabled(pos != urls.size() - 1);
}

void simpleBrowser::errorMessage(const QUrl &url)
{
    // Set as plain text, so markup characters in the address are shown and not interpreted.
    pane->setPlainText(QStringLiteral("Error opening URL: \"") + url.toString() +
                       QLatin1Char('"'));
}

simpleBrowser *simpleBrowser::main(const QUrl &start)
{
    // The window has no parent, so closing it is what frees it; the returned pointer is invalid
    // from then on.
    auto *browser = new simpleBrowser(start);
    browser->setAttribute(Qt::WA_DeleteOnClose);
    browser->show();
    return browser;
}

} // namespace pelnora
