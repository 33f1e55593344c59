/*
 * Tests the updpack tool's list, verify and extract commands, and its usage and help output, by
 * running it through RunTool and checking the exit code, standard output and standard error. Most
 * tests build update.dat by hand from TestRecord strings behind TestHeader. That lets offsets,
 * sizes, CRC words and names take values create would never write; other tests use MakeTestArchive
 * or create itself. An update.sc beside the archive, written only where a test needs it, decides
 * whether the stored extra words are read as CRC-32C. In these tests 0 is success, 1 a fault in
 * the archive, 2 a command-line mistake and 3 a missing archive.
 */
#include "UpdpackTestSupport.h"

#include "StagedFiles.h"
#include "text/Conversion.h"
#include "json/JsonConfig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

namespace fs = std::filesystem;

// Each test gets its own scratch folder, so the update.dat and update.sc written by one test never
// reach another.
class UpdpackInspect : public ::testing::Test {
protected:
    // update.dat with the given records and data, as a path.
    std::string Archive(const std::string& records, const std::string& data) {
        // Every call writes the same update.dat, so a loop over cases replaces the previous case's
        // archive instead of piling up files.
        const std::string path = m_temp.Text("update.dat");
        // The file is the header built from the records followed by the raw data, so a record's
        // offset counts from the first byte of the file, header included.
        WriteFileBytes(Utf8Path(path), TestHeader(records) + data);
        return path;
    }

    // Scratch folder holding update.dat, and update.sc where a test writes one.
    CScratchFolder m_temp;
};

TEST_F(UpdpackInspect, ListShowsEntriesInHeaderOrder) {
    // Header: 4 + (13+9) + (13+5) = 44 bytes.
    const std::string path =
        Archive(TestRecord("sub\\b.txt", 0, 3, 44) + TestRecord("a.txt", 7, 2, 47), "bbbaa");
    // list prints the entry's number, size, offset, stored CRC or "-", stored name and installed
    // name, tab-separated under a header row.
    const CUpdpackRun run = RunTool({"list", path});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // No update.sc declares the extra words to be CRCs.
    EXPECT_EQ(run.out, "#\tsize\toffset\tcrc32c\tstored name\tinstalled as\n"
                       "1\t3\t44\t-\tsub\\b.txt\tb.txt\n"
                       "2\t2\t47\t-\ta.txt\ta.txt\n");
}

// A name cannot forge rows or columns: each entry stays one line of six columns, with
// the stored name and the installed name escaped alike.
TEST_F(UpdpackInspect, ListEscapesControlCharacters) {
    // Each case pairs a raw name with the escaped form list must print; bytes below 0x20 and 0x7F
    // become \xHH in upper-case hex.
    const struct {
        std::string raw;     // code page 932 bytes
        std::string printed; // both name columns, folders aside
    } cases[] = {
        {"a\tb", "a\\x09b"},
        {"a.txt\n2\t9\t0\t-\tforged.txt", "a.txt\\x0A2\\x099\\x090\\x09-\\x09forged.txt"},
        {"cr\r.txt", "cr\\x0D.txt"},
        {"del\x7F.txt", "del\\x7F.txt"},
        {"esc\x1B[2J.txt", "esc\\x1B[2J.txt"},
    };
    // Every entry has size 0 at offset 4, so no data follows the header and only the name varies
    // between cases.
    for (const auto& c : cases) {
        const std::string path = Archive(TestRecord("sub\\" + c.raw, 0, 0, 4), "");
        const CUpdpackRun run = RunTool({"list", path});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // Only one data row may appear; a name with a newline and tabs must not add a second row
        // or extra columns.
        EXPECT_EQ(run.out, "#\tsize\toffset\tcrc32c\tstored name\tinstalled as\n"
                           "1\t0\t4\t-\tsub\\" +
                               c.printed + "\t" + c.printed + "\n")
            << c.printed;
    }
}

// Checks that the JSON output decodes names from code page 932, so JSON escaping of the quote, tab
// and backslash is checked on text that is no longer raw bytes.
TEST_F(UpdpackInspect, ListAsJson) {
    // A quote, a backslash in the file name's place, a tab and Japanese (表 is 95 5C in
    // code page 932: its trail byte is a backslash).
    const std::string path = Archive(TestRecord("data\\\x95\x5C \"q\"\t.txt", 0x0123abcd, 3, 48) +
                                         TestRecord("b.bin", 7, 2, 51),
                                     "abcde");
    // INTEGRITY=crc32c is what makes list read each record's extra word as a CRC; without it the
    // CRC fields are null.
    WriteFileBytes(m_temp.Path() / "update.sc",
                   "[UPDATE]\r\nMUTEX=M\r\nTITLE=T\r\nVERSION=1\r\nINTEGRITY=crc32c\r\n");
    const CUpdpackRun run = RunTool({"list", "--json", path});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << "one line";
    rapidjson::Document json;
    ASSERT_FALSE(json.Parse(run.out.c_str()).HasParseError()) << run.out;
    // package echoes the operand exactly as given, and codePage reports 932, the code page the
    // names were decoded with.
    EXPECT_EQ(std::string(json["package"].GetString()), path);
    EXPECT_EQ(json["codePage"].GetUint(), 932u);
    EXPECT_EQ(std::string(json["integrity"].GetString()), "crc32c");
    const auto& entries = json["entries"];
    ASSERT_EQ(entries.Size(), 2u);
    EXPECT_EQ(entries[0]["number"].GetUint(), 1u);
    EXPECT_EQ(entries[0]["size"].GetUint(), 3u);
    EXPECT_EQ(entries[0]["offset"].GetUint(), 48u);
    // The stored word 0x0123abcd comes back as eight lower-case hex digits; entry 2's word 7 comes
    // back as 00000007, zero padding included.
    EXPECT_EQ(std::string(entries[0]["crc32c"].GetString()), "0123abcd");
    EXPECT_EQ(std::string(entries[0]["storedName"].GetString()), "data\\表 \"q\"\t.txt");
    EXPECT_EQ(std::string(entries[0]["installedAs"].GetString()), "表 \"q\"\t.txt");
    EXPECT_EQ(std::string(entries[1]["installedAs"].GetString()), "b.bin");
    EXPECT_EQ(std::string(entries[1]["crc32c"].GetString()), "00000007");

    // Without INTEGRITY, no CRCs: null, as the table's "-".
    fs::remove(m_temp.Path() / "update.sc");
    // The same archive is listed again, now with no update.sc, to check the null case.
    json.Parse(RunTool({"list", "--json", path}).out.c_str());
    ASSERT_TRUE(json.IsObject());
    EXPECT_TRUE(json["integrity"].IsNull());
    EXPECT_TRUE(json["entries"][0]["crc32c"].IsNull());
}

// Header 4 bytes plus one record of 13+5 bytes for a.txt ends at 22, where the 2 data bytes begin,
// so the archive is exactly 24 bytes.
TEST_F(UpdpackInspect, VerifyAcceptsASoundArchive) {
    // CRC word 0 goes unchecked because there is no update.sc, so only the layout is judged.
    const std::string path = Archive(TestRecord("a.txt", 0, 2, 22), "aa");
    const CUpdpackRun run = RunTool({"verify", path});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("sound, 1 entries, 2 bytes"), std::string::npos);
}

// Each case is one defect, and verify must fail with exit 1, name it on standard error and print
// nothing on standard output.
TEST_F(UpdpackInspect, VerifyNamesWhatTheUpdaterWouldTripOver) {
    const struct {
        const char* what;
        std::string records;
        std::string data;
        const char* message;
    } cases[] = {
        {"data past the end", TestRecord("a.txt", 0, 5, 22), "abcd",
         "runs past the end of the file"},
        {"offset 0", TestRecord("a.txt", 0, 0, 0), "", "offset 0"},
        {"repeated file name", TestRecord("x\\a.txt", 0, 0, 4) + TestRecord("y\\A.TXT", 0, 0, 4),
         "", "entry 2 (y\\A.TXT): installs under the same name as entry 1 (x\\a.txt)"},
        {"device name", TestRecord("aux.dat", 0, 0, 4), "", "device name"},
        {"empty name", TestRecord("folder\\", 0, 0, 4), "", "file name is empty"},
        {"damaged header", TestRecord("a.txt", 0, 0, 4).substr(0, 10), "",
         "Archive Header が読み込みに失敗しました"},
    };
    // Worked example for the first case: the header ends at 22 and the record asks for 5 bytes,
    // ending at 27, but only 4 data bytes follow, so the file ends at 26.
    for (const auto& c : cases) {
        // In the repeated-name case x\a.txt and y\A.TXT differ only in folder and letter case and
        // still count as the same installed name. The damaged-header case cuts the record to 10
        // bytes, fewer than its 13 fixed bytes, so the reader reports a header it cannot read.
        const CUpdpackRun run = RunTool({"verify", Archive(c.records, c.data)});
        EXPECT_EQ(run.exitCode, 1) << c.what;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.what;
    }
}

// Checks verify --json: one JSON report on standard output for sound, damaged, updater-problem and
// unreadable-header packages, with each problem's kind.
TEST_F(UpdpackInspect, VerifyAsJson) {
    // sound holds a.txt then b.txt, 2+3 = 5 data bytes; the damaged copy flips the lowest bit of
    // the file's last byte, which lies in b.txt.
    const std::string sound = MakeTestArchive({{"a.txt", "aa"}, {"b.txt", "bbb"}}, true);
    std::string damaged = sound;
    damaged.back() ^= 1;
    const struct {
        const char* what;
        std::string archive;
        int exitCode;
        std::vector<std::string> kinds; // of the problems, in order
        const char* text;               // in the first problem
    } cases[] = {
        {"sound", sound, 0, {}, nullptr},
        {"damaged", damaged, 1, {"damaged"}, "b.txt: damaged (crc32c"},
        {"updater",
         MakeTestArchive({{"a.txt", "1"}, {"x\\A.TXT", "2"}}, true),
         1,
         {"updater"},
         "entry 2 (x\\A.TXT): installs under the same name as entry 1 (a.txt)"},
        {"header", "\x09\x00\x00\x00", 1, {"header"}, "the header is damaged"},
    };
    WriteFileBytes(m_temp.Path() / "update.sc",
                   "[UPDATE]\r\nMUTEX=M\r\nTITLE=T\r\nVERSION=1\r\nINTEGRITY=crc32c\r\n");
    for (const auto& c : cases) {
        WriteFileBytes(m_temp.Path() / "update.dat", c.archive);
        // The operand is the scratch folder itself, so verify locates update.dat and update.sc
        // inside it.
        const CUpdpackRun run = RunTool({"verify", "--json", m_temp.Text("")});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << ": " << run.err;
        rapidjson::Document json;
        ASSERT_FALSE(json.Parse(run.out.c_str()).HasParseError()) << c.what << ": " << run.out;
        // sound is true exactly when the exit code is 0. With no signature, signed stays false and
        // keyId null.
        EXPECT_EQ(json["sound"].GetBool(), c.exitCode == 0) << c.what;
        EXPECT_EQ(std::string(json["checksums"].GetString()), "checked") << c.what;
        EXPECT_FALSE(json["signed"].GetBool()) << c.what;
        EXPECT_TRUE(json["keyId"].IsNull()) << c.what;
        const auto& problems = json["problems"];
        ASSERT_EQ(problems.Size(), c.kinds.size()) << c.what << ": " << run.out;
        for (rapidjson::SizeType i = 0; i < problems.Size(); ++i)
            EXPECT_EQ(std::string(problems[i]["kind"].GetString()), c.kinds[i]) << c.what;
        // Only cases that expect a problem check its text and the note on standard error that
        // points to the JSON report.
        if (c.text) {
            EXPECT_NE(std::string(problems[0]["text"].GetString()).find(c.text), std::string::npos)
                << c.what << ": " << run.out;
            EXPECT_NE(run.err.find("(in the JSON report on standard output)"), std::string::npos)
                << c.what;
        }
        // The unreadable header yields no entry count, so entries is null. Every other case counts
        // two entries.
        if (std::string(c.what) == "header") {
            EXPECT_TRUE(json["entries"].IsNull());
        } else {
            EXPECT_EQ(json["entries"].GetUint(), 2u) << c.what;
            // dataBytes is the sum of entry sizes: 2+3 = 5 for the sound and damaged packages, 1+1
            // = 2 for the updater case.
            EXPECT_EQ(json["dataBytes"].GetUint(),
                      c.what == std::string("sound") || c.what == std::string("damaged") ? 5u : 2u)
                << c.what;
        }
    }
    // Combining --json with --installed is refused with exit 2, the code used for command-line
    // mistakes.
    EXPECT_EQ(
        RunTool({"verify", "--json", "--installed", m_temp.Text("game"), m_temp.Text("")}).exitCode,
        2);
}

// Whatever name verify accepts, extract writes: its temporary name is never longer than the
// final one, so it fits wherever that does (a name of 255 bytes included).
TEST_F(UpdpackInspect, ExtractWritesEveryNameVerifyAccepts) {
    // The first case is 251+4 = 255 bytes. The second installs a 244-byte name from a 249-byte
    // stored name. The third uses all 38 names of a single character.
    const struct {
        const char* what;
        std::vector<std::string> names;
    } cases[] = {
        {"the longest stored name", {std::string(251, 'n') + ".txt"}},
        {"long in a folder", {"data\\" + std::string(240, 'n') + ".bin", "b"}},
        {"one character each, more than there are names of one character",
         {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "a", "b", "c",
          "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p",
          "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "~", "_"}},
    };
    // Each case first passes verify, so extract is tried only on names verify accepts.
    for (const auto& c : cases) {
        std::vector<CTestEntry> entries;
        for (size_t i = 0; i < c.names.size(); ++i)
            entries.push_back({c.names[i], "data " + std::to_string(i)});
        const std::string path = m_temp.Text("update.dat");
        WriteFileBytes(Utf8Path(path), MakeTestArchive(entries));
        ASSERT_EQ(RunTool({"verify", path}).exitCode, 0) << c.what;
        CScratchFolder out;
        // --no-progress keeps progress output out of the run being checked.
        const CUpdpackRun run = RunTool({"extract", "--no-progress", path, out.Text("x")});
        ASSERT_EQ(run.exitCode, 0) << c.what << ": " << run.err;
        size_t files = 0;
        for (const auto& file : fs::directory_iterator(out.Path() / "x")) {
            (void)file;
            ++files;
        }
        EXPECT_EQ(files, c.names.size()) << c.what << ": no temporary left";
        for (size_t i = 0; i < c.names.size(); ++i) {
            // For a name without a backslash rfind returns npos, and npos+1 wraps to 0, so the
            // whole name is kept.
            const std::string name = c.names[i].substr(c.names[i].rfind('\\') + 1);
            EXPECT_EQ(ReadFileBytes(out.Path() / "x" / name), "data " + std::to_string(i))
                << c.what << ": " << name;
        }
    }
}

// A name planted where extract puts its temporary file is neither followed nor replaced
// nor removed: extract takes another name.
TEST_F(UpdpackInspect, ExtractPassesOverPlantedNames) {
    // Each case puts something at the first temporary name extract would use for title.ogg. The
    // link cases exist only off Windows.
    const struct {
        const char* what;
        std::function<void(const fs::path& at, const fs::path& victim)> plant;
    } cases[] = {
        {"a file", [](const fs::path& at, const fs::path&) { WriteFileBytes(at, "planted"); }},
        {"a folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }},
#ifndef _WIN32
        {"a link to a file",
         [](const fs::path& at, const fs::path& victim) { fs::create_symlink(victim, at); }},
        {"a link to a missing file",
         [](const fs::path& at, const fs::path& victim) {
             fs::create_symlink(victim.parent_path() / "created-through-the-link", at);
         }},
#endif
    };
    const std::string path = m_temp.Text("update.dat");
    WriteFileBytes(Utf8Path(path), MakeTestArchive({{"title.ogg", "ogg"}}));
    for (const auto& c : cases) {
        CScratchFolder temp;
        const fs::path victim = temp.Path() / "victim.txt";
        WriteFileBytes(victim, "victim");
        // TemporaryName with index 0 gives the name extract tries first, so the planted object
        // forces it to pick another.
        const fs::path planted = temp.Path() / "out" / TemporaryName("title.ogg", 0);
        fs::create_directories(temp.Path() / "out");
        // The output folder must exist before planting, which is why create_directories comes
        // first.
        c.plant(planted, victim);
        const CUpdpackRun run = RunTool({"extract", "--no-progress", path, temp.Text("out")});
        ASSERT_EQ(run.exitCode, 0) << c.what << ": " << run.err;
        EXPECT_EQ(ReadFileBytes(temp.Path() / "out/title.ogg"), "ogg") << c.what;
        EXPECT_EQ(ReadFileBytes(victim), "victim") << c.what;
        // Whatever was planted, the victim file keeps its content and nothing appears through the
        // dangling link.
        EXPECT_FALSE(fs::exists(temp.Path() / "created-through-the-link")) << c.what;
        std::error_code error;
        // symlink_status does not follow links, so a dangling link still reports its own type
        // instead of not_found. The error_code overload avoids throwing.
        EXPECT_NE(fs::symlink_status(planted, error).type(), fs::file_type::not_found)
            << c.what << ": the planted name stays";
    }
}

// An empty file cannot even supply the header's size field, so verify exits 1.
TEST_F(UpdpackInspect, EmptyFileAndMissingFile) {
    WriteFileBytes(m_temp.Path() / "empty.dat", "");
    const CUpdpackRun empty = RunTool({"verify", m_temp.Text("empty.dat")});
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_NE(empty.err.find("Archive Header Size が読み込めません"), std::string::npos);
    // A missing archive exits 3, not 1, because there is nothing to judge.
    EXPECT_EQ(RunTool({"verify", m_temp.Text("missing.dat")}).exitCode, 3);
}

// Checks that extract writes each entry under the name the updater would install it as, folders
// dropped, empty entries included.
TEST_F(UpdpackInspect, ExtractWritesUnderTheUpdatersNames) {
    // Header 4 + (13+18) + (13+5) = 53, so title.ogg's 3 bytes lie at 53 to 55 and the empty z.bin
    // sits at 56, the end of the file.
    const std::string path = Archive(
        TestRecord("data\\bgm\\title.ogg", 0, 3, 53) + TestRecord("z.bin", 0, 0, 56), "ogg");
    const CUpdpackRun run = RunTool({"extract", "--no-progress", path, m_temp.Text("out")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(m_temp.Path() / "out" / "title.ogg"), "ogg");
    // A size-0 entry must still create its file, with length 0.
    EXPECT_TRUE(std::filesystem::exists(m_temp.Path() / "out/z.bin"));
    EXPECT_EQ(std::filesystem::file_size(m_temp.Path() / "out/z.bin"), 0u);
    size_t files = 0;
    for (auto& entry : std::filesystem::directory_iterator(m_temp.Path() / "out")) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 2u);
}

// Checks that extract writes nothing at all when the archive fails its checks.
TEST_F(UpdpackInspect, ExtractRefusesWithoutWriting) {
    // a.txt and b\a.txt install under the same name; the header is 4 + 18 + 20 = 42 bytes,
    // followed by one data byte for each.
    const std::string path =
        Archive(TestRecord("a.txt", 0, 1, 42) + TestRecord("b\\a.txt", 0, 1, 43), "12");
    const CUpdpackRun run = RunTool({"extract", path, m_temp.Text("out")});
    EXPECT_EQ(run.exitCode, 1);
    // The refusal comes before the output folder is created, so nothing is written.
    EXPECT_FALSE(std::filesystem::exists(m_temp.Path() / "out"));
}

// Checks a full round trip: create a package, verify it, extract it, and compare the files with
// the originals.
TEST_F(UpdpackInspect, CreateThenExtractGivesTheFilesBack) {
    PutFile(m_temp, "source/docs/お知らせ.txt", "お知らせ");
    // 5 << 20 is 5 MiB, a file of several megabytes.
    PutFile(m_temp, "source/game.bin", std::string(5 << 20, 'g'));
    ASSERT_EQ(RunTool(CreateArgs(m_temp.Text("source"), m_temp.Text("package"))).exitCode, 0);
    ASSERT_EQ(RunTool({"verify", m_temp.Text("package/update.dat")}).exitCode, 0);
    ASSERT_EQ(RunTool({"extract", m_temp.Text("package/update.dat"), m_temp.Text("out")}).exitCode,
              0);
    EXPECT_EQ(ReadFileBytes(m_temp.Path() / "out" / Utf8Path("お知らせ.txt")), "お知らせ");
    // Comparing inside EXPECT_TRUE keeps gtest from printing two 5 MiB strings when the check
    // fails.
    EXPECT_TRUE(ReadFileBytes(m_temp.Path() / "out" / "game.bin") == std::string(5 << 20, 'g'));
}

// Checks that --code-page decides how names are decoded, and that the system code page is restored
// afterwards.
TEST_F(UpdpackInspect, NamesAreReadInTheChosenCodePage) {
    const std::string path = Archive(TestRecord("caf\xE9.txt", 0, 0, 4), "");
    const CUpdpackRun run = RunTool({"list", "--code-page", "1252", path});
    // On a system whose ANSI code page is 932 and cannot be changed, the tool refuses 1252 with
    // exit 2 and names 932. Elsewhere the byte is decoded as 1252 and the name prints as café.txt.
    if (GetAnsiCodePage() == 932 && !SetAnsiCodePage(932)) {
        // Windows: the system's code page is the only one the reader can use.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find("code page 932"), std::string::npos);
    } else {
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("\tcafé.txt\n"), std::string::npos) << run.out;
    }
    // Whichever branch ran, the code page must read 932 afterwards, so the tool has to restore it
    // after switching.
    EXPECT_EQ(GetAnsiCodePage(), 932u) << "the tool must put the code page back";
}

// Every bad command line must exit 2, with a message on standard error and nothing on standard
// output.
TEST_F(UpdpackInspect, CommandLineMistakesAreUsageErrors) {
    const struct {
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {{}, 2},
        {{"frobnicate"}, 2},
        {{"list"}, 2},
        {{"list", "a", "b"}, 2},
        {{"verify", "--code-page", "many", "x"}, 2},
        {{"extract", "--mutex", "M", "a", "b"}, 2},
        {{"create", "--mutex"}, 2},
        {{"create", "--integrity", "md5", "--mutex", "M", "--title", "T", "--version", "1", "a",
          "b"},
         2},
        {{"verify", "--installed"}, 2},
        {{"verify", "--installed", "game"}, 2},
    };
    // PrintToString puts the failing argument list in the failure message.
    for (const auto& c : cases) {
        const CUpdpackRun run = RunTool(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << ::testing::PrintToString(c.args);
        EXPECT_FALSE(run.err.empty());
        EXPECT_EQ(run.out, "");
    }
}

// Checks that --help, alone or after a command, prints usage and exits 0.
TEST_F(UpdpackInspect, HelpForTheToolAndEachCommand) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                                 {"create", "--help"},
                                                 {"list", "--help"},
                                                 {"verify", "--help"},
                                                 {"extract", "--help"},
                                                 {"list", "--json", "--help"}}) {
        const CUpdpackRun run = RunTool(args);
        EXPECT_EQ(run.exitCode, 0);
        // After a command, the usage line names that command (args[0]), even when --json comes
        // before --help. Alone, it shows the generic <command> form.
        const std::string usage =
            args.size() > 1 ? "Usage: updpack " + args[0] : "Usage: updpack <command>";
        EXPECT_NE(run.out.find(usage), std::string::npos) << run.out;
        EXPECT_EQ(run.err, "");
    }
}

} // namespace
