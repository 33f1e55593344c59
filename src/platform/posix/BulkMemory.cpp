// Bulk memory on POSIX systems: anonymous mappings. A block of a large page or more is
// placed on a large-page boundary and offered to transparent huge pages, so that filling
// it faults once per 2 MiB instead of once per 4 KiB.
#include "platform/BulkMemory.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace {

size_t PageBytes() {
    static const size_t bytes = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return bytes;
}

size_t RoundUp(size_t bytes, size_t unit) {
    return (bytes + unit - 1) / unit * unit;
}

// What a block of `bytes` occupies: whole large pages for a large block, else whole pages.
size_t MappedBytes(size_t bytes) {
    return bytes >= kBulkLargePageBytes ? RoundUp(bytes, kBulkLargePageBytes)
                                        : RoundUp(bytes, PageBytes());
}

void* Map(size_t bytes) {
    void* block =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        throw std::bad_alloc();
    return block;
}

} // namespace

void* AllocateBulkMemory(size_t bytes) {
    const size_t mapped = MappedBytes(bytes == 0 ? 1 : bytes);
    if (mapped < kBulkLargePageBytes)
        return Map(mapped);

    // One large page more than needed, then the unaligned ends cut off.
    if (mapped > SIZE_MAX - kBulkLargePageBytes)
        throw std::bad_alloc();
    auto* raw = static_cast<char*>(Map(mapped + kBulkLargePageBytes));
    const auto address = reinterpret_cast<uintptr_t>(raw);
    char* block = raw + (RoundUp(address, kBulkLargePageBytes) - address);
    if (block > raw)
        ::munmap(raw, static_cast<size_t>(block - raw));
    char* end = block + mapped;
    if (end < raw + mapped + kBulkLargePageBytes)
        ::munmap(end, static_cast<size_t>(raw + mapped + kBulkLargePageBytes - end));
#ifdef MADV_HUGEPAGE
    // Only advice: a system without transparent huge pages keeps small ones.
    ::madvise(block, mapped, MADV_HUGEPAGE);
#endif
    return block;
}

void FreeBulkMemory(void* block, size_t bytes) noexcept {
    if (block != nullptr)
        ::munmap(block, MappedBytes(bytes == 0 ? 1 : bytes));
}
