#include "ReleaseComparison.h"
#include "UpdpackTestSupport.h"

#include "patch/ArchiveFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

namespace fs = std::filesystem;

class UpdpackSince : public ::testing::Test {
protected:
    std::string Previous() const { return m_temp.Text("previous"); }
    std::string Source() const { return m_temp.Text("source"); }
    std::string Package() const { return m_temp.Text("package"); }
    std::vector<std::string> Since() const { return {"--since", Previous()}; }
    // The same file in both releases.
    void Both(const std::string& relative, const std::string& bytes) {
        PutFile(m_temp, "previous/" + relative, bytes);
        PutFile(m_temp, "source/" + relative, bytes);
    }

    // The stored names and data of the package's entries, in header order.
    std::vector<std::pair<std::string, std::string>> Entries() const {
        CArchiveFile archive;
        EXPECT_TRUE(archive.OpenArchive(m_temp.Text("package/update.dat")));
        std::vector<std::pair<std::string, std::string>> entries;
        for (const auto& entry : archive.m_entries) {
            std::string data(entry->size, '\0');
            archive.Seek(entry->offset, CFile::begin);
            EXPECT_EQ(archive.Read(data.data(), entry->size), entry->size);
            entries.emplace_back(entry->rawName, std::move(data));
        }
        return entries;
    }

    CScratchFolder m_temp;
};

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Over one block of the comparison, so that a difference in a later block counts.
const std::string kLarge = PatternBytes(kCompareBlockBytes + 5, 3);

TEST_F(UpdpackSince, PacksWhatIsNewOrDiffersAndSaysWhatItLeftOut) {
    Both("same.txt", "same");
    Both("data/large-same.bin", kLarge);
    PutFile(m_temp, "previous/resized.txt", "abc");
    PutFile(m_temp, "source/resized.txt", "abcd");
    PutFile(m_temp, "previous/modified.txt", "abc");
    PutFile(m_temp, "source/modified.txt", "abd");
    std::string lastByte = kLarge;
    lastByte.back() ^= 1;
    PutFile(m_temp, "previous/data/large-last-byte.bin", kLarge);
    PutFile(m_temp, "source/data/large-last-byte.bin", lastByte);
    PutFile(m_temp, "source/added.txt", "new");
    PutFile(m_temp, "previous/gone.txt", "old");
    PutFile(m_temp, "previous/data/old/gone.bin", "old");

    const CUpdpackRun run = RunTool(CreateArgs(Source(), Package(), Since()));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"added.txt", "new"},
        {"data\\large-last-byte.bin", lastByte},
        {"modified.txt", "abd"},
        {"resized.txt", "abcd"},
    };
    EXPECT_TRUE(Entries() == expected);
    const std::vector<std::string> lines = LinesOf(run.out);
    const std::vector<std::string> plan = {
        "pack\tadded.txt\tnew, 3 bytes",
        "pack\tdata\\large-last-byte.bin\tcontent differs, 1048581 bytes",
        "leave-out\tdata\\large-same.bin\tunchanged",
        "pack\tmodified.txt\tcontent differs, 3 bytes",
        "pack\tresized.txt\tsize differs: 4 bytes, previously 3",
        "leave-out\tsame.txt\tunchanged",
        "not-removed\tdata\\old\\gone.bin\tonly in the previous release; the updater never "
        "removes files",
        "not-removed\tgone.txt\tonly in the previous release; the updater never removes files",
    };
    ASSERT_EQ(lines.size(), plan.size() + 1) << run.out;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end() - 1), plan);
    EXPECT_EQ(lines.back().rfind("packed 4 files into ", 0), 0u) << lines.back();
    EXPECT_NE(lines.back().find("; left out 2 unchanged files; 2 files only in the previous "
                                "release, which the updater does not remove"),
              std::string::npos)
        << lines.back();
}

TEST_F(UpdpackSince, DryRunPrintsThePlanAndWritesNothing) {
    Both("same.txt", "same");
    PutFile(m_temp, "previous/changed.txt", "1");
    PutFile(m_temp, "source/changed.txt", "2");
    const struct {
        const char* what;
        std::vector<std::string> options;
        std::vector<std::string> plan;
    } cases[] = {
        {"since",
         {"--since", Previous(), "--dry-run"},
         {"pack\tchanged.txt\tcontent differs, 1 bytes", "leave-out\tsame.txt\tunchanged"}},
        {"whole folder", {"--dry-run"}, {"pack\tchanged.txt\t1 bytes", "pack\tsame.txt\t4 bytes"}},
    };
    for (const auto& c : cases) {
        const CUpdpackRun run =
            RunTool(CreateArgs(Source(), m_temp.Text("out/package"), c.options));
        ASSERT_EQ(run.exitCode, 0) << c.what << ": " << run.err;
        std::vector<std::string> lines = LinesOf(run.out);
        ASSERT_EQ(lines.size(), c.plan.size() + 1) << c.what << ": " << run.out;
        EXPECT_EQ(lines.back().rfind("would pack ", 0), 0u) << c.what;
        EXPECT_NE(lines.back().find("nothing was written"), std::string::npos) << c.what;
        lines.pop_back();
        EXPECT_EQ(lines, c.plan) << c.what;
        EXPECT_FALSE(fs::exists(m_temp.Path() / "out")) << c.what;
    }
    // A refusal is the same with --dry-run: no plan, nothing written.
    PutFile(m_temp, "source/other/CHANGED.TXT", "installs under the name of changed.txt");
    const CUpdpackRun refused =
        RunTool(CreateArgs(Source(), m_temp.Text("out/package"), {"--dry-run"}));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("installs under the same name as changed.txt"), std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_FALSE(fs::exists(m_temp.Path() / "out"));
}

TEST_F(UpdpackSince, NothingChangedIsRefused) {
    Both("a.txt", "a");
    Both("sub/b.txt", "b");
    const CUpdpackRun run = RunTool(CreateArgs(Source(), Package(), Since()));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("2 files compared): there is nothing to pack"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(m_temp.Path() / "package"));
}

TEST_F(UpdpackSince, PreviousReleaseMustBeReadable) {
    PutFile(m_temp, "source/a.txt", "a");
    const CUpdpackRun run =
        RunTool(CreateArgs(Source(), Package(), {"--since", m_temp.Text("none")}));
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.err.find("does not exist"), std::string::npos) << run.err;
}

// Letter case alone does not make a file new: Windows takes both names for one file.
TEST_F(UpdpackSince, LetterCaseNamesTheSameFile) {
    PutFile(m_temp, "previous/Data/Title.OGG", "ogg");
    PutFile(m_temp, "source/data/title.ogg", "ogg");
    PutFile(m_temp, "source/other.txt", "o");
    const CUpdpackRun run = RunTool(CreateArgs(Source(), Package(), Since()));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("leave-out\tdata\\title.ogg\tunchanged\n"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("not-removed"), std::string::npos) << run.out;
}

// Enough files for the comparison to spread over threads; a few changed among them, at the
// start, the middle and the end.
TEST_F(UpdpackSince, ManyFilesFewChanged) {
    for (int i = 0; i < 600; ++i) {
        const std::string name = "many/f" + std::to_string(1000 + i) + ".bin";
        const std::string bytes = PatternBytes(100 + i % 50, i);
        PutFile(m_temp, "previous/" + name, bytes);
        PutFile(m_temp, "source/" + name,
                i == 0 || i == 300 || i == 599 ? PatternBytes(100 + i % 50, i + 1) : bytes);
    }
    const CUpdpackRun run = RunTool(CreateArgs(Source(), Package(), Since()));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> names;
    for (const auto& [name, data] : Entries())
        names.push_back(name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"many\\f1000.bin", "many\\f1300.bin", "many\\f1599.bin"}));
    EXPECT_NE(run.out.find("left out 597 unchanged files; 0 files only"), std::string::npos);
}

#ifndef _WIN32
// A name that holds a line feed or a tab cannot forge lines of the plan.
TEST_F(UpdpackSince, PlanEscapesNames) {
    Both("line\nfeed.txt", "same");
    Both("tab\there.txt", "same");
    PutFile(m_temp, "source/a.txt", "new");
    const CUpdpackRun run = RunTool(CreateArgs(Source(), Package(), Since()));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(LinesOf(run.out), (std::vector<std::string>{"pack\ta.txt\tnew, 3 bytes",
                                                          "leave-out\tline\\x0Afeed.txt\tunchanged",
                                                          "leave-out\ttab\\x09here.txt\tunchanged",
                                                          LinesOf(run.out).back()}));
}
#endif

} // namespace
