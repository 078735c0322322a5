#pragma once
// Receiver of the web-service client: the import dialogs. Every call comes
// on the GUI thread.

#include "model/ArrayExperiment.h"
#include "model/ImportAcceptor.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace pelnora
{

class XMLImportAcceptor : public ImportAcceptor
{
  public:
    // The organism names, or none when a request failed.
    virtual void setSpecies(const std::optional<QStringList> &names) = 0;
    // Micro-array experiments of an organism (only the older client sends them).
    virtual void setArrayExperiments(const std::vector<ArrayExperiment> &experiments) = 0;
};

} // namespace pelnora
