#pragma once
// extJList: a panel with a search field above a protein list. Every edit of
// the field selects the first entry at or after the field's text (compared
// lower-cased), so typing "ab" jumps to the first entry that sorts at or
// after "ab". A click in the field selects its whole text; a click in the
// list copies the selected entry's text into the field.

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QListView;

namespace pelnora {

class CombiList;

class extJList : public QWidget {
    Q_OBJECT

  public:
    // The panel over list, showing it in listWidget (which becomes a child).
    extJList(CombiList *list, QListView *listWidget, QWidget *parent = nullptr);
    // The same with a new plain list widget.
    explicit extJList(CombiList *list, QWidget *parent = nullptr);
    // A new plain list widget and no list.
    explicit extJList(QWidget *parent = nullptr);
    ~extJList() override;

    QListView *getJList() const { return proteinList; }
    QLineEdit *getSearchField() const { return search; }
    CombiList *getCombiList() const { return list.data(); }

    // The search: brings the list up to date, then selects and shows the
    // first entry whose lower-cased text is not less than the lower-cased
    // text. Returns the selected row, or -1 when no entry qualifies (the
    // selection then stays as it was).
    int searchFor(const QString &text);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void jbInit();
    void search_textEdited(const QString &text);
    void proteinList_clicked();
    QString entryText(int row) const;

    QPointer<CombiList> list;
    QLineEdit *search = nullptr;
    QListView *proteinList = nullptr;
};

} // namespace pelnora
