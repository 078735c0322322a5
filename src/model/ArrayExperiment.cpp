/*
 * Stores the three given texts unchanged and defines the virtual destructor.
 */
#include "model/ArrayExperiment.h"

namespace pelnora {

ArrayExperiment::ArrayExperiment(const QString &no, const QString &name, const QString &comment)
    : no(no), name(name), comment(comment)
{
}

ArrayExperiment::~ArrayExperiment() = default;

} // namespace pelnora
