#pragma once
// A source of imported proteins; the main window's fireImport reads the
// result through it.

#include "model/Protein.h"

#include <vector>

namespace pelnora {

class ProteinImport {
  public:
    virtual ~ProteinImport() = default;
    // The imported proteins, in import order (shared records, not copies).
    virtual std::vector<ProteinPtr> getList() const = 0;
};

} // namespace pelnora
