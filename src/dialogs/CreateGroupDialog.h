#pragma once
// The non-modal "New group" dialog: proteins are collected by pasting a list
// of names or accession numbers split by a delimiter (a regular expression),
// matched against all loaded proteins; Create hands the collected list and a
// group name to the main window, which makes the group.

#include "model/CombiList.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;

namespace pelnora
{

class GUIMaster;
class extJList;

// The part of the main window that group creation needs beyond GUIMaster.
class GroupCreator
{
  public:
    virtual ~GroupCreator() = default;
    // Creates a group of that name holding the list's proteins.
    virtual void newGroup(const QString &name, const CombiList &list) = 0;
    // Takes the dialog out of the window list.
    virtual void removeDialog(QWidget *dialog) = 0;
};

class CreateGroupDialog : public QDialog
{
    Q_OBJECT
  public:
    // master gives the owner frame and all loaded proteins; creator makes the
    // group; proteins is the collected list (shown, and changed in place). The
    // dialog deletes itself when closed.
    CreateGroupDialog(GUIMaster *master, GroupCreator *creator,
                      std::shared_ptr<CombiList> proteins);
    ~CreateGroupDialog() override;

    CombiList &getProteins() const { return *proteins; }

    // "->": adds the loaded proteins that the pasted pieces name.
    void Button_add_actionPerformed();
    // Removes the selected entries of the list.
    void Button_remove_actionPerformed();
    // "Create".
    void Button_OK_actionPerformed();
    void Button_Cancel_actionPerformed();
    void this_windowClosing();

    QPlainTextEdit *tp_proteins = nullptr;
    QLineEdit *tf_delimiter = nullptr;
    QCheckBox *cb_casesensitive = nullptr;
    extJList *ejl_group_prot = nullptr;
    QLineEdit *tf_groupname = nullptr;
    QPushButton *Button_add = nullptr;
    QPushButton *Button_remove = nullptr;
    QPushButton *Button_OK = nullptr;
    QPushButton *Button_Cancel = nullptr;

  protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

  private:
    void jbInit();
    // Unregisters from the window list once and closes.
    void finish();

    GUIMaster *master;
    GroupCreator *creator;
    std::shared_ptr<CombiList> proteins;
    bool finished = false;
};

} // namespace pelnora
