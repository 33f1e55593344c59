#include "UpdpackTestSupport.h"

#include "text/Conversion.h"

#include <gtest/gtest.h>

namespace {

class UpdpackInspect : public ::testing::Test {
protected:
    // update.dat with the given records and data, as a path.
    std::string Archive(const std::string& records, const std::string& data) {
        const std::string path = m_temp.Text("update.dat");
        WriteFileBytes(Utf8Path(path), TestHeader(records) + data);
        return path;
    }

    CScratchFolder m_temp;
};

TEST_F(UpdpackInspect, ListShowsEntriesInHeaderOrder) {
    // Header: 4 + (13+9) + (13+5) = 44 bytes.
    const std::string path =
        Archive(TestRecord("sub\\b.txt", 0, 3, 44) + TestRecord("a.txt", 7, 2, 47), "bbbaa");
    const CUpdpackRun run = RunTool({"list", path});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // No update.sc declares the extra words to be CRCs.
    EXPECT_EQ(run.out, "#\tsize\toffset\tcrc32c\tstored name\tinstalled as\n"
                       "1\t3\t44\t-\tsub\\b.txt\tb.txt\n"
                       "2\t2\t47\t-\ta.txt\ta.txt\n");
}

TEST_F(UpdpackInspect, ListEscapesControlCharacters) {
    const std::string path = Archive(TestRecord("a\tb", 0, 0, 4), "");
    EXPECT_NE(RunTool({"list", path}).out.find("a\\x09b"), std::string::npos);
}

TEST_F(UpdpackInspect, VerifyAcceptsASoundArchive) {
    const std::string path = Archive(TestRecord("a.txt", 0, 2, 22), "aa");
    const CUpdpackRun run = RunTool({"verify", path});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("sound, 1 entries, 2 bytes"), std::string::npos);
}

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
    for (const auto& c : cases) {
        const CUpdpackRun run = RunTool({"verify", Archive(c.records, c.data)});
        EXPECT_EQ(run.exitCode, 1) << c.what;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.what;
    }
}

TEST_F(UpdpackInspect, EmptyFileAndMissingFile) {
    WriteFileBytes(m_temp.Path() / "empty.dat", "");
    const CUpdpackRun empty = RunTool({"verify", m_temp.Text("empty.dat")});
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_NE(empty.err.find("Archive Header Size が読み込めません"), std::string::npos);
    EXPECT_EQ(RunTool({"verify", m_temp.Text("missing.dat")}).exitCode, 3);
}

TEST_F(UpdpackInspect, ExtractWritesUnderTheUpdatersNames) {
    const std::string path = Archive(
        TestRecord("data\\bgm\\title.ogg", 0, 3, 53) + TestRecord("z.bin", 0, 0, 56), "ogg");
    const CUpdpackRun run = RunTool({"extract", "--no-progress", path, m_temp.Text("out")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(m_temp.Path() / "out" / "title.ogg"), "ogg");
    EXPECT_TRUE(std::filesystem::exists(m_temp.Path() / "out/z.bin"));
    EXPECT_EQ(std::filesystem::file_size(m_temp.Path() / "out/z.bin"), 0u);
    size_t files = 0;
    for (auto& entry : std::filesystem::directory_iterator(m_temp.Path() / "out")) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 2u);
}

TEST_F(UpdpackInspect, ExtractRefusesWithoutWriting) {
    const std::string path =
        Archive(TestRecord("a.txt", 0, 1, 42) + TestRecord("b\\a.txt", 0, 1, 43), "12");
    const CUpdpackRun run = RunTool({"extract", path, m_temp.Text("out")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(m_temp.Path() / "out"));
}

TEST_F(UpdpackInspect, CreateThenExtractGivesTheFilesBack) {
    PutFile(m_temp, "source/docs/お知らせ.txt", "お知らせ");
    PutFile(m_temp, "source/game.bin", std::string(5 << 20, 'g'));
    ASSERT_EQ(RunTool(CreateArgs(m_temp.Text("source"), m_temp.Text("package"))).exitCode, 0);
    ASSERT_EQ(RunTool({"verify", m_temp.Text("package/update.dat")}).exitCode, 0);
    ASSERT_EQ(RunTool({"extract", m_temp.Text("package/update.dat"), m_temp.Text("out")}).exitCode,
              0);
    EXPECT_EQ(ReadFileBytes(m_temp.Path() / "out" / Utf8Path("お知らせ.txt")), "お知らせ");
    EXPECT_TRUE(ReadFileBytes(m_temp.Path() / "out" / "game.bin") == std::string(5 << 20, 'g'));
}

TEST_F(UpdpackInspect, NamesAreReadInTheChosenCodePage) {
    const std::string path = Archive(TestRecord("caf\xE9.txt", 0, 0, 4), "");
    const CUpdpackRun run = RunTool({"list", "--code-page", "1252", path});
    if (GetAnsiCodePage() == 932 && !SetAnsiCodePage(932)) {
        // Windows: the system's code page is the only one the reader can use.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find("code page 932"), std::string::npos);
    } else {
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("\tcafé.txt\n"), std::string::npos) << run.out;
    }
    EXPECT_EQ(GetAnsiCodePage(), 932u) << "the tool must put the code page back";
}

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
    for (const auto& c : cases) {
        const CUpdpackRun run = RunTool(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << ::testing::PrintToString(c.args);
        EXPECT_FALSE(run.err.empty());
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(UpdpackInspect, HelpForTheToolAndEachCommand) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                                 {"create", "--help"},
                                                 {"list", "--help"},
                                                 {"verify", "--help"},
                                                 {"extract", "--help"}}) {
        const CUpdpackRun run = RunTool(args);
        EXPECT_EQ(run.exitCode, 0);
        const std::string usage =
            args.size() > 1 ? "Usage: updpack " + args[0] : "Usage: updpack <command>";
        EXPECT_NE(run.out.find(usage), std::string::npos) << run.out;
        EXPECT_EQ(run.err, "");
    }
}

} // namespace
