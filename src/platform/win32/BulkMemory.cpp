// Bulk memory on Windows: committed virtual memory of its own, outside the heap.
#include <windows.h>

#include "platform/BulkMemory.h"

#include <new>

void* AllocateBulkMemory(size_t bytes) {
    void* block =
        ::VirtualAlloc(nullptr, bytes == 0 ? 1 : bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void FreeBulkMemory(void* block, size_t) noexcept {
    if (block != nullptr)
        ::VirtualFree(block, 0, MEM_RELEASE);
}
