#pragma once
// The heap set-up of the command-line programs, called first thing in main.

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace pelnora {

// Records are made and parsed on every core, and the allocator gives each
// thread a heap of its own. Such a heap is made usable a page at a time as it
// fills, and each step holds the address-space lock that page faults on every
// other core wait for. With this padding a new heap is usable whole (64 MB of
// reserved address space: only what is used takes memory).
inline void padThreadHeaps()
{
#ifdef __GLIBC__
    mallopt(M_TOP_PAD, 64 << 20);
#endif
}

} // namespace pelnora
