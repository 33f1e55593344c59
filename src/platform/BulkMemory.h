// Large blocks of memory straight from the system, for arenas that fill them densely with
// many small objects. Most allocators take fresh memory a page at a time, and on some
// systems every first touch of a page is a costly fault; a block taken whole can be
// backed by large pages where the system offers them.
#pragma once

#include <cstddef>

// The size from which a block can sit on large pages (those of x86-64 and ARM64).
constexpr size_t kBulkLargePageBytes = size_t(2) << 20;

// A block of at least `bytes` bytes (rounded up to whole pages), zero-filled and
// writable. Throws std::bad_alloc when the system refuses.
void* AllocateBulkMemory(size_t bytes);
// Gives back a block of AllocateBulkMemory with the size it was asked for.
void FreeBulkMemory(void* block, size_t bytes) noexcept;
