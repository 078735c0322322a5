#pragma once
// Reading of feature locations of EMBL and GenBank feature tables, such as
// "complement(join(10..20,<30..>40))" or "join(1..5,Z11126.1:5..73)".
//
// A part that names another entry ("Z11126.1:5..73") is not an interval of
// this record, and neither is a part whose numbers do not fit 32 bits: such
// parts give no area and mark the location as foreign, so that no DNA is cut
// for it.

#include "model/CodingArea.h"

#include <string_view>
#include <vector>

namespace pelnora {

struct FeatureLocation {
    std::vector<CodingArea> areas; // the intervals of this record
    int parts = 0;                 // every part, of this record or not
    bool foreign = false;          // some part is not an interval of this record
    bool tooLarge = false;         // some position does not fit 32 bits
};

// Strand-aware reading: complement(...) flips the strand of everything inside
// and reverses its order, so that the concatenated DNA of the areas is the
// DNA of the feature; join/order (and any other operator) keep the order.
// Any depth of nesting is read without recursion.
FeatureLocation readLocation(std::string_view text);

// Text-order reading: the areas in the order they appear, all with the given
// strand flag.
FeatureLocation readLocationInTextOrder(std::string_view text, bool complement);

// True when text begins with a location: any nesting of "join(", "order(" and
// "complement(", an optional entry name with ":", partial-end markers, then a
// range "a..b" or a single base (a number followed by the end, "," or ")").
bool startsWithLocation(std::string_view text);

} // namespace pelnora
