/*
 * Exercises the raw bulk-memory calls and the arena that carves allocations out of them.
 * AllocateBulkMemory must return zero-filled, writable blocks, and outside Windows a block of at
 * least kBulkLargePageBytes must start on a large-page boundary. CBulkArena must honour every
 * requested alignment and keep allocations disjoint across blocks and past deallocations. It must
 * also reserve nothing before its first allocation, size its first block from ExpectBytes and
 * double each later block.
 */
#include "platform/BulkArena.h"
#include "platform/BulkMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

bool IsAligned(const void* p, size_t alignment) {
    return reinterpret_cast<uintptr_t>(p) % alignment == 0;
}

TEST(BulkMemory, BlocksAreZeroedAndWritableAndLargeOnesSitOnLargePages) {
    // One byte, a size over a typical page, and 3 MiB plus one byte (3145729), which the check
    // below compares against kBulkLargePageBytes.
    for (const size_t bytes : {size_t(1), size_t(5000), (size_t(3) << 20) + 1}) {
        auto* block = static_cast<unsigned char*>(AllocateBulkMemory(bytes));
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(std::all_of(block, block + bytes, [](unsigned char b) { return b == 0; }));
        std::memset(block, 0xA5, bytes);
#ifndef _WIN32
        if (bytes >= kBulkLargePageBytes) {
            EXPECT_TRUE(IsAligned(block, kBulkLargePageBytes)) << bytes;
        }
#endif
        FreeBulkMemory(block, bytes);
    }
}

// Every allocation keeps its own bytes and its alignment, across blocks, for a request
// larger than any block, and after deallocations (which give nothing back early).
TEST(BulkArena, AllocationsAreAlignedAndNeverOverlap) {
    // With 256-byte blocks, the 5000-byte request is larger than any block the arena carves from.
    CBulkArena arena(256);
    std::vector<std::pair<unsigned char*, size_t>> taken;
    const size_t sizes[] = {1, 24, 7, 100, 3, 200, 64, 5000, 13, 1};
    const size_t alignments[] = {1, 8, 2, 16, 1, 64, 8, 4096, 4, 8};
    for (int round = 0; round < 20; ++round) {
        for (size_t i = 0; i < std::size(sizes); ++i) {
            auto* p = static_cast<unsigned char*>(arena.allocate(sizes[i], alignments[i]));
            ASSERT_TRUE(IsAligned(p, alignments[i])) << sizes[i] << " " << alignments[i];
            // The fill byte is the allocation's index modulo 256, which the final loop compares
            // again.
            std::memset(p, static_cast<int>(taken.size() & 0xFF), sizes[i]);
            taken.emplace_back(p, sizes[i]);
            // Every third allocation is given back at once but stays in taken, so its bytes must
            // still be intact at the end.
            if (i % 3 == 0)
                arena.deallocate(p, sizes[i], alignments[i]);
        }
    }
    for (size_t k = 0; k < taken.size(); ++k) {
        const auto [p, size] = taken[k];
        EXPECT_TRUE(std::all_of(p, p + size, [&](unsigned char b) { return b == (k & 0xFF); }))
            << "allocation " << k << " was overwritten";
    }
    // Sorted by address, each allocation must end at or before the start of the next one.
    std::sort(taken.begin(), taken.end());
    for (size_t k = 1; k < taken.size(); ++k) {
        EXPECT_LE(taken[k - 1].first + taken[k - 1].second, taken[k].first);
    }
}

TEST(BulkArena, TakesNothingUntilUsedAndSizesItsFirstBlockAsExpected) {
    CBulkArena arena;
    EXPECT_EQ(arena.GetReservedBytes(), 0u);
    arena.ExpectBytes(300000);
    EXPECT_NE(arena.allocate(10), nullptr);
    EXPECT_EQ(arena.GetReservedBytes(), 300000u);
    // Once a block is taken the expectation no longer changes anything; the next block
    // doubles.
    arena.ExpectBytes(1);
    EXPECT_NE(arena.allocate(299995), nullptr);
    // 10 bytes are already in use, so 299995 more does not fit the 300000-byte block, and a second
    // block of twice that size, 600000, is reserved.
    EXPECT_EQ(arena.GetReservedBytes(), 300000u + 600000u);
}

} // namespace
