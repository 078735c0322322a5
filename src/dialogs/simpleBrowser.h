#pragma once
// A minimal browser window: a read-only HTML view with back and forward
// buttons and a history of the addresses shown. Local pages (file and
// resource addresses) load at once; web pages load in the background.

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>

class QNetworkAccessManager;
class QPushButton;
class QTextBrowser;

namespace pelnora {

class simpleBrowser : public QWidget {
    Q_OBJECT

  public:
    explicit simpleBrowser(QWidget *parent = nullptr);
    // Builds the window and opens the address as the first history entry.
    explicit simpleBrowser(const QUrl &url, QWidget *parent = nullptr);

    // An activated link: loads it; on success it becomes the history entry
    // after the current one (later entries are dropped).
    void hyperlinkUpdate(const QUrl &link);
    void b_back_actionPerformed();
    void b_forward_actionPerformed();
    // Back enabled when not at the first entry, forward when not at the last.
    void checkButtons();
    // Shows "Error opening URL: "<address>"" as the page text.
    void errorMessage(const QUrl &url);

    // Shows a browser window on the address; it is deleted when it is
    // closed.
    static simpleBrowser *main(const QUrl &start);

    const QList<QUrl> &history() const { return urls; }
    int position() const { return pos; }
    QTextBrowser *view() const { return pane; }
    QPushButton *backButton() const { return b_back; }
    QPushButton *forwardButton() const { return b_forward; }

  signals:
    // A page load has ended (ok false: the error text is shown).
    void pageLoaded(const QUrl &url, bool ok);

  private:
    void jbInit();
    // Loads url into the view; done runs with the outcome (at once for local
    // pages, later for web pages). Only the latest request counts.
    void loadPage(const QUrl &url, std::function<void(bool)> done);
    void showContent(const QUrl &url, const QByteArray &data, bool html);

    QTextBrowser *pane = nullptr;
    QList<QUrl> urls;
    int pos = 0;
    QWidget *buttons = nullptr;
    QPushButton *b_back = nullptr;
    QPushButton *b_forward = nullptr;
    QNetworkAccessManager *network = nullptr;
    quint64 request = 0;
};

} // namespace pelnora
