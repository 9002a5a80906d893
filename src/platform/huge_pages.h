#pragma once
// Large blocks of memory on transparent huge pages where the system offers
// them: a decoder filling fresh memory would otherwise pay a fault and a TLB
// miss every few rows.
#include <cstddef>

// Blocks from this size on are worth huge pages.
inline constexpr size_t kHugePageBlockMin = size_t(8) << 20;

// At least `bytes` (rounded up to whole huge pages), to be released with
// std::free; nullptr when the memory cannot be had.
void* AllocateOnHugePages(size_t bytes);
