/*
 * Exercises the archive namespace's byte-level helpers on their own: 32-bit words in both byte
 * orders, the scrambling of record names, and appending and parsing single records. Appended
 * records are compared with TestRecord, which builds the same layout independently, and parsing is
 * tried at positions inside, at and far beyond the end of a block.
 */
#include "patch/ArchiveFormat.h"

#include "patch/ArchiveTestFiles.h"

#include <gtest/gtest.h>

#include <span>

namespace {

// Views the string's bytes without copying; the span is valid only while `s` lives.
std::span<const unsigned char> Bytes(const std::string& s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

TEST(ArchiveFormat, WordsKeepTheirByteOrder) {
    const unsigned char bytes[4] = {0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ(archive::ReadLittleEndian32(bytes), 0x04030201u);
    EXPECT_EQ(archive::ReadBigEndian32(bytes), 0x01020304u);

    unsigned char out[4];
    archive::WriteLittleEndian32(out, 0xA1B2C3D4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), "\xD4\xC3\xB2\xA1");
    archive::WriteBigEndian32(out, 0xA1B2C3D4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), "\xA1\xB2\xC3\xD4");
}

TEST(ArchiveFormat, ScramblingSubtractsTheDistanceToTheEnd) {
    // Each byte is lowered by its distance to the end: 0x61 - 3, 0x62 - 2, 0x63 - 1.
    EXPECT_EQ(archive::ScrambleName("abc"), "\x5E\x60\x62");
    EXPECT_EQ(archive::UnscrambleName("\x5E\x60\x62"), "abc");
    EXPECT_EQ(archive::ScrambleName(""), "");
    // Byte 0 of a 255-byte name has 255 added on reading: 0x01 + 255 wraps to 0x00.
    std::string stored(255, '\x01');
    EXPECT_EQ(archive::UnscrambleName(stored)[0], '\0');
    // The last byte is one from the end, so 0x01 + 1 = 0x02.
    EXPECT_EQ(archive::UnscrambleName(stored)[254], '\x02');
}

TEST(ArchiveFormat, ScramblingRoundTripsEveryByteValue) {
    std::string name;
    // Bytes 1 through 255, each value once, in a name of the maximum length.
    for (int b = 0; b < 255; ++b)
        name += char(b + 1);
    EXPECT_EQ(archive::UnscrambleName(archive::ScrambleName(name)), name);
    // Every distance here is between 1 and 255, never a multiple of 256, so every byte changes.
    EXPECT_NE(archive::ScrambleName(name), name);
}

TEST(ArchiveFormat, AppendedRecordMatchesTheLayoutAndParsesBack) {
    std::string block;
    archive::AppendArchiveRecord(block, {"abc", 0x01020304, 5, 0x14});
    EXPECT_EQ(block, TestRecord("abc", 0x01020304, 5, 0x14));

    archive::CArchiveRecord parsed;
    ASSERT_TRUE(archive::ParseArchiveRecord(Bytes(block), 0, parsed));
    EXPECT_EQ(parsed.name, "abc");
    EXPECT_EQ(parsed.extra, 0x01020304u);
    EXPECT_EQ(parsed.size, 5u);
    EXPECT_EQ(parsed.offset, 0x14u);
}

TEST(ArchiveFormat, RecordCutAnywhereIsRefused) {
    const std::string record = TestRecord("name.bin", 1, 2, 3);
    archive::CArchiveRecord parsed;
    // Every proper prefix, from empty to one byte short, must fail.
    for (size_t length = 0; length < record.size(); ++length) {
        const std::string cut = record.substr(0, length);
        EXPECT_FALSE(archive::ParseArchiveRecord(Bytes(cut), 0, parsed)) << "length " << length;
    }
    EXPECT_TRUE(archive::ParseArchiveRecord(Bytes(record), 0, parsed));
}

TEST(ArchiveFormat, RecordIsParsedAtItsPositionInTheBlock) {
    const std::string block = TestRecord("a", 0, 1, 2) + TestRecord("", 7, 8, 9);
    archive::CArchiveRecord parsed;
    // The first record takes 1 + 1 + 12 = 14 bytes, so the second starts at 14.
    ASSERT_TRUE(archive::ParseArchiveRecord(Bytes(block), 14, parsed));
    EXPECT_EQ(parsed.name, "");
    EXPECT_EQ(parsed.offset, 9u);
    EXPECT_FALSE(archive::ParseArchiveRecord(Bytes(block), block.size(), parsed));
    // A start of 2^40 lies far beyond the block and must be refused rather than wrapped into
    // range.
    EXPECT_FALSE(archive::ParseArchiveRecord(Bytes(block), uint64_t(1) << 40, parsed));
}

TEST(ArchiveFormat, NameOverTheLimitIsNotWritten) {
    std::string block;
    archive::AppendArchiveRecord(block, {std::string(255, 'x'), 0, 0, 0});
    // 255 name bytes plus the length byte and three 4-byte words.
    EXPECT_EQ(block.size(), 255u + 13u);
    // 256 does not fit the one-byte length field.
    EXPECT_THROW(archive::AppendArchiveRecord(block, {std::string(256, 'x'), 0, 0, 0}),
                 std::length_error);
}

} // namespace
