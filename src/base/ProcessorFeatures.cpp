#include "base/ProcessorFeatures.h"

namespace pelnora::cpu {

namespace {

struct Features {
    bool avx512 = false, avx512bw = false;
    Features()
    {
#if defined(__x86_64__)
        __builtin_cpu_init();
        avx512 = __builtin_cpu_supports("avx512f") != 0;
        avx512bw = avx512 && __builtin_cpu_supports("avx512bw") != 0;
#endif
    }
};

const Features &features()
{
    static const Features f;
    return f;
}

} // namespace

bool hasAvx512() { return features().avx512; }

bool hasAvx512WithBytes() { return features().avx512bw; }

} // namespace pelnora::cpu
