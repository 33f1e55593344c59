#include "patch/ArchiveFormat.h"

#include <stdexcept>

namespace archive {

uint32_t ReadLittleEndian32(const unsigned char* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

uint64_t ReadLittleEndian64(const unsigned char* bytes) {
    return uint64_t(ReadLittleEndian32(bytes + 4)) << 32 | ReadLittleEndian32(bytes);
}

void WriteLittleEndian32(unsigned char* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

uint32_t ReadBigEndian32(const unsigned char* bytes) {
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 |
           uint32_t(bytes[3]);
}

void WriteBigEndian32(unsigned char* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<unsigned char>(value >> (8 * (3 - i)));
    }
}

// Byte i of an L-byte name is stored minus (L - i); the arithmetic wraps at 8 bits.
std::string ScrambleName(std::string name) {
    const size_t length = name.size();
    for (size_t i = 0; i < length; ++i) {
        name[i] = static_cast<char>(static_cast<unsigned char>(name[i]) - (length - i));
    }
    return name;
}

std::string UnscrambleName(std::string stored) {
    const size_t length = stored.size();
    for (size_t i = 0; i < length; ++i) {
        stored[i] = static_cast<char>(static_cast<unsigned char>(stored[i]) + (length - i));
    }
    return stored;
}

// update.dat
//
//   offset 0    u32 little-endian  headerSize: bytes in the header block that follows
//   offset 4    headerSize bytes   the header block: entry records back to back, from the
//                                  block's first byte; no count, padding or terminator
//   anywhere    per entry          the entry's data, stored as it is, `size` bytes at the
//                                  absolute file position `offset`
//
// An entry record, L being its first byte (L + 13 bytes in all):
//
//   +0      u8                 L: number of stored name bytes (0..255)
//   +1      L bytes            the name in the ANSI code page, scrambled: byte i is
//                              stored minus (L - i), modulo 256
//   +L+1    u32 big-endian     extra: kept with the entry, never interpreted
//   +L+5    u32 big-endian     size: data bytes of the entry
//   +L+9    u32 big-endian     offset: absolute position of the first data byte
//
// Note the mixed byte order. There is no magic number, version or checksum. The name may
// hold folders (data\bgm\title.ogg); the updater installs under its file-name part.
//
// Example, one entry "abc" with 5 data bytes:
//   10 00 00 00 | 03 5E 60 62 | 00 00 00 00 | 00 00 00 05 | 00 00 00 14 | 5 data bytes
//
// A hostile header must not make the parser read past the block, so every record is
// measured against what is left of the block before a byte of it is read.
bool ParseArchiveRecord(std::span<const unsigned char> block, uint64_t position,
                        CArchiveRecord& out) {
    if (position >= block.size()) {
        return false;
    }
    const unsigned char* record = block.data() + position;
    const size_t nameLength = record[0];
    if (block.size() - position < RecordBytes(nameLength)) {
        return false;
    }

    out.name = UnscrambleName(std::string(reinterpret_cast<const char*>(record + 1), nameLength));
    const unsigned char* words = record + 1 + nameLength;
    out.extra = ReadBigEndian32(words);
    out.size = ReadBigEndian32(words + 4);
    out.offset = ReadBigEndian32(words + 8);
    return true;
}

void AppendArchiveRecord(std::string& block, const CArchiveRecord& record) {
    if (record.name.size() > kMaxNameBytes) {
        throw std::length_error("archive entry name longer than 255 bytes");
    }
    unsigned char words[12];
    WriteBigEndian32(words, record.extra);
    WriteBigEndian32(words + 4, record.size);
    WriteBigEndian32(words + 8, record.offset);

    block.push_back(static_cast<char>(record.name.size()));
    block += ScrambleName(record.name);
    block.append(reinterpret_cast<const char*>(words), sizeof words);
}

} // namespace archive
