/*
 * Allocates a block aligned to 2 MiB and, where madvise offers it, asks for transparent huge pages
 * behind it.
 */
#include "platform/huge_pages.h"

#include <cstdlib>

#include <sys/mman.h>

void* AllocateOnHugePages(size_t bytes)
{
    constexpr size_t kHugePage = size_t(2) << 20;
    // aligned_alloc needs a size that is a multiple of the alignment; 3 MiB becomes 4 MiB.
    const size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    void* memory = std::aligned_alloc(kHugePage, rounded);
#ifdef MADV_HUGEPAGE
    if (memory)
        ::madvise(memory, rounded, MADV_HUGEPAGE);
#endif
    return memory;
}
