#include "platform/memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void keepFreedMemory()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 << 20); // the largest glibc documents for 64-bit systems
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
#endif
}

} // namespace platform
