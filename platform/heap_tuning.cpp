#include "platform/heap_tuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qv {

bool tuneHeapForReuse()
{
#if defined(__GLIBC__)
    constexpr int mapThreshold = 8 << 20;
    constexpr int trimThreshold = 32 << 20;
    // Setting either turns glibc's adaptive limits off, so both are set.
    return mallopt(M_MMAP_THRESHOLD, mapThreshold) == 1 && mallopt(M_TRIM_THRESHOLD, trimThreshold) == 1;
#else
    return false;
#endif
}

} // namespace qv
