// The record layout of update.dat, shared by the reader (CArchiveFile) and the package
// builder, so that both sides read and write one definition of the format. The layout
// itself is described above ParseArchiveRecord in ArchiveFormat.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace archive {

constexpr uint32_t kSizeWordBytes = 4;
// The length byte and the three 32-bit words around the name.
constexpr uint32_t kRecordFixedBytes = 13;
constexpr uint32_t kMaxNameBytes = 255;
// Offsets and sizes are 32-bit and the updater adds sizes up in 32 bits, so a whole
// archive, header included, must stay below 4 GiB.
constexpr uint64_t kMaxArchiveBytes = 0xFFFFFFFFull;

// One entry record; `name` holds the unscrambled name bytes (ANSI code page).
struct CArchiveRecord {
    std::string name;
    uint32_t extra = 0;
    uint32_t size = 0;
    uint32_t offset = 0;
};

constexpr uint64_t RecordBytes(size_t nameLength) {
    return kRecordFixedBytes + nameLength;
}

uint32_t ReadLittleEndian32(const unsigned char* bytes);
uint64_t ReadLittleEndian64(const unsigned char* bytes);
void WriteLittleEndian32(unsigned char* bytes, uint32_t value);
uint32_t ReadBigEndian32(const unsigned char* bytes);
void WriteBigEndian32(unsigned char* bytes, uint32_t value);

std::string ScrambleName(std::string name);
std::string UnscrambleName(std::string stored);

// Parses the record that starts at `position` of the header block. False when the record
// does not lie wholly inside the block; `out` is then unspecified.
bool ParseArchiveRecord(std::span<const unsigned char> block, uint64_t position,
                        CArchiveRecord& out);

// Appends the record's bytes to a header block. The name must have at most kMaxNameBytes
// bytes (the caller checks; a longer one throws std::length_error).
void AppendArchiveRecord(std::string& block, const CArchiveRecord& record);

} // namespace archive
