#pragma once
// Pieces that the protein lists of the main window and of the experimental
// gel window share: the colour items of their "Color" menus and the filling
// of the five read-only fields of a protein info panel.

#include "model/Protein.h"

#include <QColor>
#include <QString>
#include <functional>

class QLineEdit;
class QMenu;
class QObject;

namespace pelnora
{

// Appends the items "RED", "BLUE", "GREEN", "BLACK" (each with its icon, the
// first three drawn in their colour) and "Other" to menu. Choosing one calls
// chosen with the item's text; context ends the connections.
void fillColorMenu(QMenu *menu, QObject *context,
                   const std::function<void(const QString &)> &chosen);

// The fields of a protein info panel.
struct ProteinInfoFields {
    QLineEdit *name = nullptr;
    QLineEdit *shortname = nullptr;
    QLineEdit *iep = nullptr;
    QLineEdit *mass = nullptr;
    QLineEdit *organism = nullptr;

    // Shows protein: name (with the name as tool tip, shown as plain text,
    // caret at the start), short name, pI in black or, for a protein plotted
    // at its mature values, the mature pI in red, the full-length MW in kDa
    // (both "0.00"), and the organism. Null empties every field and the tool tip.
    void show(const ProteinPtr &protein) const;
};

} // namespace pelnora
