#pragma once
// What the processor (and the system, which must save its registers) runs,
// asked once: the wide forms of the hot loops are picked by it at run time.

namespace pelnora::cpu {

// AVX-512 Foundation.
bool hasAvx512();
// AVX-512 Foundation with its byte and word instructions.
bool hasAvx512WithBytes();

} // namespace pelnora::cpu
