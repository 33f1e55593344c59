/*
 * Checks the CRC-32C table path and hardware-instruction path, both called through the same Extend
 * signature, against fixed known values, and then against each other over many lengths, alignments
 * and splits. The instruction path runs only where HasInstruction reports it; the table path runs
 * everywhere and is the reference. ExtendCrc32c and Crc32cOf, the public calls, must give the same
 * results as the paths.
 */
#include "patch/Crc32c.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Extend = uint32_t (*)(uint32_t, const unsigned char*, size_t);

// available false makes the known-values test skip that path.
struct Path {
    const char* name;
    Extend extend;
    bool available;
};

std::vector<Path> Paths() {
    return {{"table", crc32c_paths::ExtendWithTable, true},
            {"instruction", crc32c_paths::ExtendWithInstruction, crc32c_paths::HasInstruction()}};
}

std::vector<unsigned char> Bytes(std::initializer_list<int> values) {
    return {values.begin(), values.end()};
}

// byteAt(i) gives byte i, cut to its low 8 bits by the cast.
std::vector<unsigned char> Filled(size_t size, auto byteAt) {
    std::vector<unsigned char> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<unsigned char>(byteAt(i));
    }
    return bytes;
}

// The check value of the CRC catalogue and the examples of RFC 3720 (iSCSI), B.4.
TEST(Crc32c, PublishedValuesOnBothPaths) {
    const std::string check = "123456789";
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        uint32_t crc;
    };
    const Case cases[] = {
        {"check value", {check.begin(), check.end()}, 0xE3069283},
        {"no bytes", {}, 0x00000000},
        {"32 zero bytes", Filled(32, [](size_t) { return 0; }), 0x8A9136AA},
        {"32 bytes of FF", Filled(32, [](size_t) { return 0xFF; }), 0x62A8AB43},
        {"32 bytes ascending", Filled(32, [](size_t i) { return i; }), 0x46DD794E},
        {"32 bytes descending", Filled(32, [](size_t i) { return 31 - i; }), 0x113FDB5C},
        {"an iSCSI read command",
         Bytes({0x01, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                0x00, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00,
                0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x18, 0x28, 0x00, 0x00, 0x00,
                0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}),
         0xD9963A56},
    };
    for (const Path& path : Paths()) {
        if (!path.available) {
            continue;
        }
        for (const Case& c : cases) {
            // Each case starts from a CRC of 0, so an empty input must give 0 back.
            EXPECT_EQ(path.extend(0, c.bytes.data(), c.bytes.size()), c.crc)
                << path.name << ": " << c.what;
        }
    }
    // The one-shot call must give the same check value whichever path it takes.
    EXPECT_EQ(Crc32cOf(check.data(), check.size()), 0xE3069283u);
}

// This machine's build has the instruction; a processor without it takes the table.
TEST(Crc32c, InstructionIsUsedWhereThisProcessorHasIt) {
#if defined(__x86_64__)
    EXPECT_TRUE(crc32c_paths::HasInstruction()) << "every x86-64 processor this runs on has SSE4.2";
#else
    GTEST_SKIP() << "no CRC-32C instruction in this build";
#endif
}

// Lengths around the instruction path's three-stream stripes (12 KiB), at every alignment
// of a word, in one piece and in uneven pieces: both paths agree with each other.
TEST(Crc32c, PathsAgreeAtEveryLengthAlignmentAndSplit) {
    // Fixed seed: the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(17);
    // Room for the longest length, 36864 + 17, at the largest offset, 7: 36888 of 36928 bytes.
    std::vector<unsigned char> bytes(3 * 12288 + 64);
    for (auto& byte : bytes) {
        byte = static_cast<unsigned char>(random());
    }
    // Zero, short lengths around an 8-byte word, and lengths either side of one, two and three
    // 12288-byte stripes.
    const size_t lengths[] = {0, 1, 7, 8, 9, 63, 4096, 12287, 12288, 12289, 24576 + 13, 36864 + 17};
    // Offsets 0 to 7 put the data at every position relative to an 8-byte word.
    for (size_t offset = 0; offset < 8; ++offset) {
        for (size_t length : lengths) {
            const unsigned char* data = bytes.data() + offset;
            const uint32_t byTable = crc32c_paths::ExtendWithTable(0, data, length);
            if (crc32c_paths::HasInstruction()) {
                EXPECT_EQ(crc32c_paths::ExtendWithInstruction(0, data, length), byTable)
                    << "offset " << offset << ", length " << length;
            }
            uint32_t pieces = 0;
            // Pieces grow 1, 4, 13, 40, ... and the last is cut to what remains: length 9 goes as
            // 1, 4, 4. Chaining ExtendCrc32c over them must equal the one-pass table result.
            for (size_t done = 0, piece = 1; done < length; done += piece, piece = piece * 3 + 1) {
                piece = std::min(piece, length - done);
                pieces = ExtendCrc32c(pieces, data + done, piece);
            }
            EXPECT_EQ(pieces, byTable) << "offset " << offset << ", length " << length;
        }
    }
}

} // namespace
