/*
 * Computes the CRC-32C of a byte range of an open file. It reads chunks of CStreamer::kChunkBytes
 * into one buffer, made on first use and kept for later calls. It also formats a CRC as text.
 */
#include "Checksums.h"

#include "Streaming.h"
#include "patch/Crc32c.h"

#include <algorithm>
#include <cstdio>

std::optional<uint32_t> CChecksummer::Crc32cOf(CFile& file, uint64_t offset, uint64_t count) {
    if (!m_buffer) {
        m_buffer = std::make_unique_for_overwrite<unsigned char[]>(CStreamer::kChunkBytes);
    }
    file.Seek(static_cast<int64_t>(offset), CFile::begin);
    uint32_t crc = 0;
    for (uint64_t done = 0; done < count;) {
        const auto chunk =
            static_cast<uint32_t>(std::min<uint64_t>(CStreamer::kChunkBytes, count - done));
        const uint32_t got = file.Read(m_buffer.get(), chunk);
        crc = ExtendCrc32c(crc, m_buffer.get(), got);
        done += got;
        // The file ended early: the partial CRC is discarded.
        if (got < chunk) {
            return std::nullopt;
        }
    }
    return crc;
}

std::string Crc32cText(uint32_t crc) {
    char text[9];
    // Zero-padded to 8 digits: 0x1F gives "0000001f". Nine bytes hold the digits and the
    // terminator.
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(crc));
    return text;
}
