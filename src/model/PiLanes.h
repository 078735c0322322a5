#pragma once
// The pI bisection of many proteins at once: sixteen proteins in the lanes
// of AVX-512 registers, each lane taking the steps of the one-protein
// bisection with the same float operations in the same order, so that every
// pI is the one the one-protein form gives. The powers of ten are made in
// double to within some ulps (those of the rows from 10^pH and 10^-pH) and
// rounded to float where no rounding midpoint lies near; near one, the
// lane's power is taken from pow, as the one-protein form does.

#include <array>
#include <cstdint>

namespace pelnora::pilanes {

constexpr int kLetters = 26;

// The rows of an amino-acid table that can carry a charge (a pK other than
// 0 and an acid or alkaline type), in table order.
struct Columns {
    int n = 0;
    std::array<int, kLetters> row{};
    std::array<float, kLetters> pK{};
    std::array<bool, kLetters> acid{};
};

// The charged rows of rows (mass, pK, type per letter a-z); false when a pK
// lies outside -9 .. 23, where the powers of ten of the bisection could
// leave the range the lanes compute them in: then only the one-protein
// form applies.
bool columnsOf(const std::array<std::array<float, 3>, kLetters> &rows, Columns *out);

// The pI of count proteins of letter counts counts[k] (a-z): pi[k] for every
// protein the lanes finish, redo[k] true for the few they leave to the
// one-protein form (more steps than a pI takes, as when the charge never
// comes near enough to 0). False, and nothing written, when the processor
// lacks AVX-512.
bool piWide(const Columns &columns, const std::array<int, kLetters> *counts, int count, float *pi,
            bool *redo);

// 10^x[k] rounded to float, as powerOfTenFloat gives it, for |x[k]| <= 30;
// false when the processor lacks AVX-512. For tests.
bool powersOfTenWide(const double *x, int count, float *out);

// The powers of a charged row as the lanes make them from those of pH:
// 10^(pH[k] - pK) for an acid row, 10^(pK - pH[k]) for an alkaline one (the
// difference taken in float), rounded to float, for pH[k] in (-6, 20) and
// pK in -9 .. 23; false when the processor lacks AVX-512. For tests.
bool rowPowersWide(const float *pH, int count, float pK, bool acid, float *out);

// The two other powers of the charge as the lanes make them: n[k] = 10^(8 -
// pH[k]) and c[k] = 10^(pH[k] - 3.1), the exponents in double, rounded to
// float, for pH[k] in (-6, 20); false when the processor lacks AVX-512. For
// tests.
bool endPowersWide(const float *pH, int count, float *n, float *c);

} // namespace pelnora::pilanes
