#pragma once
// The wizard page "Standard Virtual 2D Gel ": two ways to import proteomic
// sequence data, from a file or by XML transport. Choosing the file import
// makes this page the main window's listener; nothing else happens yet.

#include "app/ProteinGelListener.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace pelnora
{

class ProteinGel;

class Panel_Standard : public QWidget, public ProteinGelListener
{
    Q_OBJECT

  public:
    explicit Panel_Standard(ProteinGel *master, QWidget *parent = nullptr);
    // Stops being the main window's listener.
    ~Panel_Standard() override;

    // Registers this page as the main window's listener (without a main
    // window, nothing).
    void b_file_actionPerformed();
    void b_xml_actionPerformed() {}
    void operationFinished(const QString &) override {}

    // The rich text shown on a button.
    QString buttonText(const QPushButton *button) const;
    ProteinGel *getMaster() const { return master; }

    // Shows a page in a frame titled "test"; the frame is deleted when it is
    // closed.
    static QWidget *main(ProteinGel *master = nullptr);

    QLabel *l_title = nullptr;
    QPushButton *b_file = nullptr;
    QPushButton *b_xml = nullptr;
    QLabel *l_file = nullptr;
    QLabel *l_xml = nullptr;

  private:
    void jbInit();
    QPushButton *richButton(const QString &icon, const QString &html);

    QPointer<ProteinGel> master;
};

} // namespace pelnora
