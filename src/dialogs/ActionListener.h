#pragma once
// The second listener on the "Cancel" button of the gel settings dialog: it
// runs the dialog's Cancel handler once more, which then finds the spot size
// restored and the dialog closed and changes nothing.

#include <QObject>

namespace pelnora
{

class Settings_Dialog;

class ActionListener : public QObject
{
    Q_OBJECT

  public:
    // Owned by its adaptee.
    explicit ActionListener(Settings_Dialog *adaptee);

    void actionPerformed();

    Settings_Dialog *adaptee;
};

} // namespace pelnora
