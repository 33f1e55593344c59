// A memory resource for the tests of the pools that objects own: it hands out heap blocks
// and remembers each one, so a test can tell whether an object lies in memory taken from
// it and whether every block came back. It can also refuse to give more than a limit.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory_resource>
#include <new>

class CCountingResource : public std::pmr::memory_resource {
public:
    // Refuses (std::bad_alloc) any allocation that would take more than `limitBytes`
    // in all.
    explicit CCountingResource(size_t limitBytes = static_cast<size_t>(-1))
        : m_limitBytes(limitBytes) {}
    ~CCountingResource() override {
        EXPECT_TRUE(m_blocks.empty()) << m_blocks.size() << " blocks never came back";
    }

    size_t BytesInUse() const { return m_bytesInUse; }
    int Allocations() const { return m_allocations; }
    // Whether the object lies wholly inside a block handed out and not yet given back.
    template <class Object> bool Holds(const Object* object) const {
        const auto start = reinterpret_cast<uintptr_t>(object);
        auto block = m_blocks.upper_bound(start);
        if (block == m_blocks.begin())
            return false;
        --block;
        return start + sizeof(Object) <= block->first + block->second.bytes;
    }

private:
    struct Block {
        size_t bytes;
        size_t alignment;
    };

    void* do_allocate(size_t bytes, size_t alignment) override {
        if (bytes > m_limitBytes - m_bytesInUse)
            throw std::bad_alloc();
        void* memory = ::operator new(bytes, std::align_val_t(alignment));
        m_blocks.emplace(reinterpret_cast<uintptr_t>(memory), Block{bytes, alignment});
        m_bytesInUse += bytes;
        ++m_allocations;
        return memory;
    }
    void do_deallocate(void* memory, size_t bytes, size_t alignment) override {
        auto block = m_blocks.find(reinterpret_cast<uintptr_t>(memory));
        if (block == m_blocks.end() || block->second.bytes != bytes ||
            block->second.alignment != alignment) {
            ADD_FAILURE() << "a block given back that was not handed out in that size";
            return;
        }
        m_blocks.erase(block);
        m_bytesInUse -= bytes;
        ::operator delete(memory, bytes, std::align_val_t(alignment));
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        return this == &other;
    }

    size_t m_limitBytes;
    size_t m_bytesInUse = 0;
    int m_allocations = 0;
    std::map<uintptr_t, Block> m_blocks;
};
