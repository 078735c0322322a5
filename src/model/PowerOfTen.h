#pragma once
// 10^x rounded to float, bit for bit the value of
// static_cast<float>(std::pow(10.0, x)), at a fraction of pow's cost.

namespace pelnora {

float powerOfTenFloat(double x);

} // namespace pelnora
