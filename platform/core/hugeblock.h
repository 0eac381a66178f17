#pragma once
// Blocks for the large tables that fill up in one go (the cross reference's entries: hundreds of
// thousands of records): 2 MiB each, aligned so that the kernel can back a block with one huge
// page where it allows them for ranges that ask (transparent huge pages in "madvise" mode).
// Filling a block then takes one page fault instead of 512; on a virtual machine a fault can cost
// tens of microseconds, most of the time a large table takes to fill.
#include <cstddef>

constexpr std::size_t kHugeBlockBytes = std::size_t(2) << 20;

// A block of kHugeBlockBytes; throws std::bad_alloc when no memory is left.
void* g_AllocHugeBlock();
void g_FreeHugeBlock(void* block);
// Asks the same for the whole 2 MiB ranges inside a large buffer made elsewhere (a byte array of
// tens of megabytes reserved before it is filled).
void g_AdviseHugePages(void* data, std::size_t bytes);
