/*
 * Bump allocation from bulk blocks: each request takes the next aligned bytes of the current
 * block, a request that does not fit opens a new block, and all blocks are freed together only in
 * the destructor.
 */
#include "platform/BulkArena.h"

#include "platform/BulkMemory.h"

#include <algorithm>
#include <cstdint>
#include <new>

CBulkArena::CBulkArena(size_t firstBlockBytes)
    : m_nextBlockBytes(std::clamp<size_t>(firstBlockBytes, 1, kLargestBlockBytes)) {}

CBulkArena::~CBulkArena() {
    for (const Block& block : m_blocks)
        FreeBulkMemory(block.start, block.bytes);
}

void CBulkArena::ExpectBytes(size_t bytes) {
    if (m_blocks.empty())
        m_nextBlockBytes = std::clamp<size_t>(bytes, 1, kLargestBlockBytes);
}

size_t CBulkArena::GetReservedBytes() const {
    size_t bytes = 0;
    for (const Block& block : m_blocks)
        bytes += block.bytes;
    return bytes;
}

void* CBulkArena::do_allocate(size_t bytes, size_t alignment) {
    if (bytes == 0)
        bytes = 1;
    auto padding = [&] {
        return (alignment - reinterpret_cast<uintptr_t>(m_next) % alignment) % alignment;
    };
    size_t skip = padding();
    const size_t left = static_cast<size_t>(m_end - m_next);
    // Comparing skip with left first keeps left - skip from wrapping below zero.
    if (m_next == nullptr || skip > left || bytes > left - skip) {
        if (bytes > SIZE_MAX - alignment)
            throw std::bad_alloc();
        // The extra alignment bytes cover any padding, which is always below alignment, so the
        // request fits the new block.
        AddBlock(bytes + alignment);
        skip = padding();
    }
    char* start = m_next + skip;
    m_next = start + bytes;
    return start;
}

// The remainder of the current block is left unused: the objects are small, so little is
// lost, and a block is never searched again.
void CBulkArena::AddBlock(size_t atLeast) {
    const size_t bytes = std::max(atLeast, m_nextBlockBytes);
    // Reserving first keeps push_back from throwing after the block is taken, which would lose it.
    m_blocks.reserve(m_blocks.size() + 1);
    void* start = AllocateBulkMemory(bytes);
    m_blocks.push_back({start, bytes});
    m_next = static_cast<char*>(start);
    m_end = m_next + bytes;
    // From the default 64 KiB first block: 128 KiB next, then 256 KiB, up to 64 MiB.
    m_nextBlockBytes = std::min(bytes * 2, kLargestBlockBytes);
}
