// Copies between open files in large chunks (in the kernel where it can, else through one
// buffer): never a whole file in memory, and few enough system calls to run at the disk's
// speed.
#pragma once

#include "Crc32cCopy.h"
#include "Progress.h"
#include "platform/File.h"

#include <cstdint>
#include <memory>

class CStreamer {
public:
    static constexpr uint32_t kChunkBytes = 4u << 20;

    // The buffer is only for copies the system cannot make itself: its pages stay untouched
    // until then.
    CStreamer() : m_buffer(std::make_unique_for_overwrite<unsigned char[]>(kChunkBytes)) {}

    // Copies `count` bytes from the current position of `from`; returns how many it could
    // read (fewer only when `from` ends early). CFileException passes through.
    uint64_t Copy(CFile& from, CFile& to, uint64_t count, CProgress& progress);

    // The same copy through the process, extending `crc` (CRC-32C) by each byte on its
    // way: the data is read once for both.
    uint64_t CopyWithCrc32c(CFile& from, CFile& to, uint64_t count, CProgress& progress,
                            uint32_t& crc) {
        return m_crcCopier.Copy(from, to, count, progress, crc);
    }

private:
    std::unique_ptr<unsigned char[]> m_buffer;
    CCrc32cCopier m_crcCopier;
};
