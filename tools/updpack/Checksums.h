// CRC-32C of data in open files (entries in update.dat, installed files), read in large
// chunks through one buffer.
#pragma once

#include "platform/File.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CChecksummer {
public:
    // The CRC-32C of `count` bytes of `file` from `offset`; nullopt when the file ends
    // before them. CFileException passes through.
    std::optional<uint32_t> Crc32cOf(CFile& file, uint64_t offset, uint64_t count);

private:
    std::unique_ptr<unsigned char[]> m_buffer;
};

// A CRC as the tool shows it: 8 lowercase hex digits.
std::string Crc32cText(uint32_t crc);
