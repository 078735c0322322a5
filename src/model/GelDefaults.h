#pragma once
// Ranges and lengths that several parts of the gel share.

namespace pelnora::geldefaults {

// The full range of a virtual gel: pH 3 to 14, 2 000 Da at the bottom to
// 300 000 Da at the top.
inline constexpr float PH_MIN = 3.0f;
inline constexpr float PH_MAX = 14.0f;
inline constexpr float MW_MIN = 2000.0f;
inline constexpr float MW_MAX = 300000.0f;

// Length of the standard calibration gel in its distance units. A plain MW
// range is set as a calibration with its two masses at the distances 0 and
// this length, which puts them on the top and the bottom edge.
inline constexpr float CALIBRATION_LENGTH = 177.0f;

} // namespace pelnora::geldefaults
