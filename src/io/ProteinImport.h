#pragma once
// The interface lives in the model (model/ProteinImport.h); this name stays
// for the windows that still include it from here.

#include "model/ProteinImport.h"
