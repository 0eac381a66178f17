/*
 * Asks the kernel for huge pages, over blocks allocated here or buffers made elsewhere, always in
 * whole aligned 2 MiB ranges.
 */
#include "platform/core/hugeblock.h"
#include <cstdint>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

void* g_AllocHugeBlock()
{
    void* block = std::aligned_alloc(kHugeBlockBytes, kHugeBlockBytes);
    if (!block)
        throw std::bad_alloc();
    // Only advice: where the kernel gives no huge pages, the block is an ordinary one.
    ::madvise(block, kHugeBlockBytes, MADV_HUGEPAGE);
    return block;
}

void g_FreeHugeBlock(void* block)
{
    std::free(block);
}

void g_AdviseHugePages(void* data, std::size_t bytes)
{
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // Start rounds up, end rounds down: a buffer from 3 to 9 MiB is advised from 4 to 8; without a
    // whole range inside, last <= first.
    const std::uintptr_t first = (begin + kHugeBlockBytes - 1) & ~(kHugeBlockBytes - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kHugeBlockBytes - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}
