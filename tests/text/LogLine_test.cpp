// The log's line format and the rotated file's name.
#include "text/LogLine.h"

#include <gtest/gtest.h>

namespace {

TEST(LogLine, StampsTheEventAndEndsInCrLf) {
    // The fields are year, month, day, hour, minute, second and millisecond. Each is zero-padded,
    // so 32 ms is written as 032.
    const CLogTime time{2026, 3, 7, 9, 5, 4, 32};
    EXPECT_EQ(FormatLogLine(time, "staged C:\\Game\\data\\a.bin (4096 bytes)"),
              "2026-03-07 09:05:04.032 staged C:\\Game\\data\\a.bin (4096 bytes)\r\n");
}

// Bytes below 0x20, and 7F, are written as escapes: newline, carriage return and tab by letter,
// others as \x and two upper-case hex digits. Each event therefore stays on the one line the
// formatter ends with CRLF.
TEST(LogLine, ControlCharactersCannotSplitOrForgeALine) {
    const CLogTime time{2026, 12, 31, 23, 59, 59, 999};
    const struct {
        const char* event;
        const char* written;
    } cases[] = {
        {"", ""},
        {"二行の\nメッセージ", "二行の\\nメッセージ"},
        {"a\r\nb", "a\\r\\nb"},
        {"tab\there", "tab\\there"},
        {"bell\x07 and del\x7F", "bell\\x07 and del\\x7F"},
        // A forged second line's stamp stays on the first line.
        {"x\n2026-01-01 00:00:00.000 end: done", "x\\n2026-01-01 00:00:00.000 end: done"},
        // UTF-8 passes as it is: its bytes are never below 0x20.
        {"アップデートが完了しました。", "アップデートが完了しました。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        EXPECT_EQ(FormatLogLine(time, c.event),
                  std::string("2026-12-31 23:59:59.999 ") + c.written + "\r\n");
    }
}

// ".old" goes before the file name's last extension. A dot only in a folder name, or only at the
// start of the name, counts as no extension, so ".old" is appended.
TEST(LogLine, RotatedNameKeepsTheExtension) {
    const struct {
        const char* path;
        const char* rotated;
    } cases[] = {
        {"C:\\Users\\p\\AppData\\Local\\Temp\\VarnelUpdate.log",
         "C:\\Users\\p\\AppData\\Local\\Temp\\VarnelUpdate.old.log"},
        {"D:\\logs\\run", "D:\\logs\\run.old"},
        {"D:\\logs.d\\run", "D:\\logs.d\\run.old"},
        {"D:\\logs\\.log", "D:\\logs\\.log.old"},
        {"/tmp/a.b.txt", "/tmp/a.b.old.txt"},
        {"plain.log", "plain.old.log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(RotatedLogPath(c.path), c.rotated);
    }
}

} // namespace
