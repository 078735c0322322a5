#pragma once
// Told by the main window when an import or a project load has been merged:
// "STDPROTEINIMPORT" (a standard import), "GROUPPROTEINIMPORT" (an import
// that became a new group) and "PNRIMPORT" (a loaded project). Always called
// on the GUI thread.

#include <QString>

namespace pelnora {

class ProteinGelListener {
  public:
    virtual ~ProteinGelListener() = default;
    virtual void operationFinished(const QString &text) = 0;
};

} // namespace pelnora
