#pragma once
// The second listener on the "Cancel" button of the gel settings dialog: it
// runs the dialog's Cancel handler once more, which then finds the spot size
// restored and the dialog closed and changes nothing.

#include <QObject>

#include <functional>

namespace pelnora
{

class ActionListener : public QObject
{
    Q_OBJECT

  public:
    // Owned by the dialog; handler is the dialog's Cancel handler.
    ActionListener(QObject *owner, std::function<void()> handler);

    void actionPerformed();

  private:
    std::function<void()> handler;
};

} // namespace pelnora
