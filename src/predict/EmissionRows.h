#pragma once
// Rows of a per-letter table read out along a stretch of residues, as the
// window recursions read their emissions: out[j * outStride + p] =
// table[j * letters + residue[p]] for rows j = 0 .. rows - 1 and residues
// p = 0 .. count - 1.

#include <cstddef>
#include <cstdint>

namespace pelnora::phmm::detail {

struct EmissionRows {
    const std::int16_t *table; // rows x letters
    int letters;
    int rows;
};

// The fastest form the processor runs; every form gives the same values.
void readOutRows(const EmissionRows &t, const std::uint16_t *residue, int count,
                 std::int16_t *out, std::size_t outStride);

// The plain form, one value at a time.
void readOutRowsPlain(const EmissionRows &t, const std::uint16_t *residue, int count,
                      std::int16_t *out, std::size_t outStride);

// With AVX-512 permutes, 32 residues at a time; false (and nothing written)
// when the processor lacks them or the table has more than 32 letters.
bool readOutRowsWide(const EmissionRows &t, const std::uint16_t *residue, int count,
                     std::int16_t *out, std::size_t outStride);

} // namespace pelnora::phmm::detail
