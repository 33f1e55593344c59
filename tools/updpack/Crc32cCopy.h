// A copy between open files that also gives the CRC-32C of what it copied: the bytes pass
// through the process once, for both.
#pragma once

#include "Progress.h"
#include "platform/File.h"

#include <cstdint>
#include <memory>

class CCrc32cCopier {
public:
    // Copies `count` bytes from the current position of `from` to that of `to`, extending
    // `crc` by each; returns how many it could read (fewer only when `from` ends early).
    // CFileException passes through, from either side.
    uint64_t Copy(CFile& from, CFile& to, uint64_t count, CProgress& progress, uint32_t& crc);

private:
    uint64_t CopyInOneThread(CFile& from, CFile& to, uint64_t count, CProgress& progress,
                             uint32_t& crc);
    uint64_t CopyInTwoThreads(CFile& from, CFile& to, uint64_t count, CProgress& progress,
                              uint32_t& crc);

    std::unique_ptr<unsigned char[]> m_blocks;
};
