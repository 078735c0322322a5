#include "predict/EmissionRows.h"

#include "base/ProcessorFeatures.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pelnora::phmm::detail {

void readOutRowsPlain(const EmissionRows &t, const std::uint16_t *residue, int count,
                      std::int16_t *out, std::size_t outStride)
{
    for (int j = 0; j < t.rows; ++j) {
        const std::int16_t *row = t.table + std::size_t(j) * std::size_t(t.letters);
        std::int16_t *o = out + std::size_t(j) * outStride;
        for (int p = 0; p < count; ++p)
            o[p] = row[residue[p]];
    }
}

#if defined(__x86_64__)
namespace {

// A row of at most 32 values sits in one register; a residue's index picks
// its value there. Masked loads and stores touch only the values in use.
__attribute__((target("avx512f,avx512bw"))) void readOutRowsAvx512(
    const EmissionRows &t, const std::uint16_t *residue, int count, std::int16_t *out,
    std::size_t outStride)
{
    const __mmask32 rowMask = t.letters >= 32 ? __mmask32(~0u) : __mmask32((1u << t.letters) - 1);
    for (int p = 0; p < count; p += 32) {
        const int n = std::min(32, count - p);
        const __mmask32 mask = n == 32 ? __mmask32(~0u) : __mmask32((1u << n) - 1);
        const __m512i index = _mm512_maskz_loadu_epi16(mask, residue + p);
        for (int j = 0; j < t.rows; ++j) {
            const __m512i row =
                _mm512_maskz_loadu_epi16(rowMask, t.table + std::size_t(j) * std::size_t(t.letters));
            _mm512_mask_storeu_epi16(out + std::size_t(j) * outStride + std::size_t(p), mask,
                                     _mm512_permutexvar_epi16(index, row));
        }
    }
}

} // namespace
#endif

bool readOutRowsWide(const EmissionRows &t, const std::uint16_t *residue, int count,
                     std::int16_t *out, std::size_t outStride)
{
#if defined(__x86_64__)
    if (t.letters < 1 || t.letters > 32 || !cpu::hasAvx512WithBytes())
        return false;
    readOutRowsAvx512(t, residue, count, out, outStride);
    return true;
#else
    (void)t, (void)residue, (void)count, (void)out, (void)outStride;
    return false;
#endif
}

void readOutRows(const EmissionRows &t, const std::uint16_t *residue, int count,
                 std::int16_t *out, std::size_t outStride)
{
    if (!readOutRowsWide(t, residue, count, out, outStride))
        readOutRowsPlain(t, residue, count, out, outStride);
}

} // namespace pelnora::phmm::detail
