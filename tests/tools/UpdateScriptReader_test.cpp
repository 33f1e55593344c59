/*
 * Tests DecodeUpdateScript three ways. It must read back what EncodeUpdateScript writes. It must
 * decode scripts in UTF-16LE, UTF-8 with or without a byte-order mark, and the ANSI code page,
 * trimming blanks and quotes as the profile functions do. It must refuse a CODEPAGE value that is
 * not a plain number in range.
 */
#include "UpdateScriptReader.h"

#include "ToolError.h"
#include "support/TestFiles.h"
#include "text/Conversion.h"

#include <gtest/gtest.h>

namespace {

TEST(UpdateScriptReader, ReadsWhatCreateWrites) {
    CUpdateSettings written;
    written.mutex = "GameMutex";
    written.title = "ゲーム";
    written.version = "1.10";
    written.integrity = "crc32c";
    written.codePage = 1252;
    // Encodes, then decodes again, so every field that is set has to survive the round trip.
    const CUpdateSettings read = DecodeUpdateScript(EncodeUpdateScript(written));
    EXPECT_EQ(read.mutex, "GameMutex");
    EXPECT_EQ(read.title, "ゲーム");
    EXPECT_EQ(read.version, "1.10");
    EXPECT_EQ(read.integrity, "crc32c");
    EXPECT_EQ(read.codePage, 1252u);

    // Both optional fields left empty must come back as absent, not as empty or zero values.
    const CUpdateSettings plain = DecodeUpdateScript(EncodeUpdateScript({"M", "T", "2", {}, {}}));
    EXPECT_EQ(plain.integrity, std::nullopt);
    EXPECT_EQ(plain.codePage, std::nullopt);
}

// Each case lists the raw bytes and the title, integrity and code page expected. An absent value
// is std::nullopt, and a missing title is the empty string.
TEST(UpdateScriptReader, ReadsLikeTheProfileFunctions) {
    const struct {
        const char* what;
        std::string bytes;
        std::string title;
        std::optional<std::string> integrity;
        std::optional<unsigned> codePage;
    } cases[] = {
        {"UTF-16LE, any letter case",
         Utf16LeWithBom(L"[update]\r\ntitle=ゲーム\r\nIntegrity=crc32c\r\ncodepage=932\r\n"),
         "ゲーム", "crc32c", 932u},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF[UPDATE]\nTITLE=ゲーム\nINTEGRITY=crc32c\n",
         "ゲーム", "crc32c", std::nullopt},
        {"UTF-8 without one", "[UPDATE]\nTITLE=ゲーム\n", "ゲーム", std::nullopt, std::nullopt},
        {"ANSI (code page 932): ゲーム", "[UPDATE]\r\nTITLE=\x83\x51\x81\x5B\x83\x80\r\n", "ゲーム",
         std::nullopt, std::nullopt},
        {"blanks and one pair of quotes trimmed",
         "[UPDATE]\r\n  TITLE =  \"  A B \"  \r\nINTEGRITY=\t'crc32c'\r\nCODEPAGE= 1252 \r\n",
         "  A B ", "crc32c", 1252u},
        {"other sections and keys passed over",
         "[OTHER]\r\nTITLE=no\r\n[UPDATE]\r\nTITLEX=no\r\nTITLE=yes\r\n[MORE]\r\nCODEPAGE=1\r\n",
         "yes", std::nullopt, std::nullopt},
        {"empty values are absent", "[UPDATE]\r\nTITLE=\r\nINTEGRITY=\r\nCODEPAGE=\r\n", "",
         std::nullopt, std::nullopt},
        {"no section", "TITLE=T\r\nINTEGRITY=crc32c\r\n", "", std::nullopt, std::nullopt},
    };
    // The ANSI case only decodes to the expected title when the process's ANSI code page is 932,
    // so the whole test stops otherwise.
    ASSERT_EQ(GetAnsiCodePage(), 932u);
    for (const auto& c : cases) {
        const CUpdateSettings read = DecodeUpdateScript(c.bytes);
        EXPECT_EQ(read.title, c.title) << c.what;
        EXPECT_EQ(read.integrity, c.integrity) << c.what;
        EXPECT_EQ(read.codePage, c.codePage) << c.what;
    }
}

TEST(UpdateScriptReader, CodePageMustBeANumber) {
    // Refused values: a name, a number with trailing letters, a negative, zero, one past 65535,
    // and a value beyond 32 bits. Each must be refused with kExitRefused, and the message must
    // quote the value.
    for (const char* value : {"utf-8", "932x", "-1", "0", "65536", "99999999999"}) {
        try {
            DecodeUpdateScript(std::string("[UPDATE]\r\nCODEPAGE=") + value + "\r\n");
            // Reached only if decoding returned instead of throwing.
            ADD_FAILURE() << value << " accepted";
        } catch (const CToolError& error) {
            EXPECT_EQ(error.exitCode, kExitRefused);
            EXPECT_NE(error.message.find(value), std::string::npos) << error.message;
        }
    }
}

} // namespace
