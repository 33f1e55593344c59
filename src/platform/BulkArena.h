// Memory for many small objects that all go together (an archive's index, the nodes of a
// run's uninstall list): handed out back to back from bulk blocks and given back only
// when the arena goes. Deallocating does nothing, so an object's memory is not reused
// before then. Not thread-safe: one thread at a time uses an arena.
#pragma once

#include <cstddef>
#include <memory_resource>
#include <vector>

class CBulkArena final : public std::pmr::memory_resource {
public:
    static constexpr size_t kFirstBlockBytes = size_t(64) << 10;
    static constexpr size_t kLargestBlockBytes = size_t(64) << 20;

    // `firstBlockBytes`: what the owner expects to need, when it knows; later blocks
    // double up to kLargestBlockBytes. Nothing is taken from the system before the first
    // allocation.
    explicit CBulkArena(size_t firstBlockBytes = kFirstBlockBytes);
    ~CBulkArena() override;
    CBulkArena(const CBulkArena&) = delete;
    CBulkArena& operator=(const CBulkArena&) = delete;

    // The size of the next block, when the owner learns what it will need; takes effect
    // only before the first block is taken.
    void ExpectBytes(size_t bytes);

    // The bytes of all blocks taken so far.
    size_t GetReservedBytes() const;

private:
    struct Block {
        void* start;
        size_t bytes;
    };

    void* do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void*, size_t, size_t) noexcept override {}
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        return this == &other;
    }
    void AddBlock(size_t atLeast);

    std::vector<Block> m_blocks;
    char* m_next = nullptr;
    char* m_end = nullptr;
    size_t m_nextBlockBytes;
};
