#pragma once
// How much memory this process can still take, so that a reader can refuse
// input that would need more than the machine has before it starts, instead
// of ending the program (or the machine's other work) half way.

#include <cstdint>
#include <optional>

namespace pelnora::memory {

// Bytes the process can still allocate: the least of the memory the system
// has available, what its address-space and data-size limits leave, and
// what the memory limit of its control group leaves. The largest value when
// none of them can be read.
std::uint64_t available();

// Tests only: available() answers this instead of measuring (none: measure).
void setAvailableForTesting(std::optional<std::uint64_t> bytes);

} // namespace pelnora::memory
