#pragma once
// Receiver of an import: the import dialogs and the command-line gel renderer
// implement it. Importers call it on the GUI thread (they hand the calls over
// with onGuiThread), first setProteins with the result, then setWaiting(false).

#include <memory>

class QObject;

namespace pelnora {

class CombiList;

class ImportAcceptor {
  public:
    virtual ~ImportAcceptor() = default;
    virtual void setWaiting(bool waiting) = 0;
    // The imported proteins as a new list; the receiver keeps the shared
    // pointer as long as it needs the list.
    virtual void setProteins(std::shared_ptr<CombiList> list) = 0;
    virtual bool isWaiting() const = 0;
    // The parent of the message boxes an importer shows; may be null.
    virtual QObject *getComponent() = 0;
};

} // namespace pelnora
