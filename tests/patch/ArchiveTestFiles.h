// update.dat bytes for the tests, built here independently of the code under test; only
// the checksums come from the CRC-32C routine, which its own tests hold against published
// values.
#pragma once

#include "patch/Crc32c.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline std::string LittleEndian32(uint32_t v) {
    return {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
}

inline std::string BigEndian32(uint32_t v) {
    return {char(v >> 24 & 0xFF), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)};
}

// One record for `name` given in plain (unscrambled) bytes.
inline std::string TestRecord(const std::string& name, uint32_t extra, uint32_t size,
                              uint32_t offset) {
    std::string record(1, char(name.size()));
    for (size_t i = 0; i < name.size(); ++i)
        record += char(uint8_t(name[i]) - uint8_t(name.size() - i));
    return record + BigEndian32(extra) + BigEndian32(size) + BigEndian32(offset);
}

// The size word and a header block made of `records`.
inline std::string TestHeader(const std::string& records) {
    return LittleEndian32(uint32_t(records.size())) + records;
}

// One entry of a test archive. Its data follows the header in entry order unless the
// record says otherwise.
struct CTestEntry {
    std::string rawName; // code page 932 bytes, folders allowed
    std::string data;
    std::optional<uint32_t> offset = std::nullopt; // recorded offset, when not where the data lies
    std::optional<uint32_t> size = std::nullopt;   // recorded size, when not the data's length
    std::optional<uint32_t> extra = std::nullopt;  // the record's extra word, when given
};

// With `checksums`, an entry without an extra word of its own gets its data's CRC-32C.
inline std::string MakeTestArchive(const std::vector<CTestEntry>& entries, bool checksums = false) {
    uint32_t headerSize = 0;
    for (const CTestEntry& entry : entries) {
        headerSize += uint32_t(13 + entry.rawName.size());
    }
    std::string records;
    std::string data;
    for (const CTestEntry& entry : entries) {
        const uint32_t at = uint32_t(4 + headerSize + data.size());
        const uint32_t crc = checksums ? Crc32cOf(entry.data.data(), entry.data.size()) : 0;
        records +=
            TestRecord(entry.rawName, entry.extra.value_or(crc),
                       entry.size.value_or(uint32_t(entry.data.size())), entry.offset.value_or(at));
        data += entry.data;
    }
    return TestHeader(records) + data;
}
