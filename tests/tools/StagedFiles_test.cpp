/*
 * Tests CStagedFiles and TemporaryName. Stage opens each file under a temporary name in the output
 * folder, Commit moves every staged file to its final name, and an object destroyed without Commit
 * removes the folders it made. The final names are passed to the constructor up front, so
 * temporaries can avoid all of them.
 */
#include "StagedFiles.h"

#include "UpdpackTestSupport.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// The expected temporaries are "~" followed by base-36 digits 0-9 then a-z, counted by attempt:
// for "title.ogg", attempt 37 is 1*36+1, so its digits are "11". Names of one character run out
// after 37 attempts, 0 through 36, and then grow.
TEST(StagedFiles, TemporaryNamesAreNoLongerThanTheFinalName) {
    const struct {
        std::string finalName;
        uint64_t attempt;
        const char* temporary;
    } cases[] = {
        {"a", 0, "~"},
        {"a", 1, "0"},
        {"a", 36, "z"},
        {"a", 37, "~0"}, // the 37 names of one character are used up
        {"ab", 0, "~0"},
        {"ab", 35, "~z"},
        {"ab", 36, "~00"},
        {"表.txt", 0, "~0000"}, // 5 UTF-16 units, 7 bytes: the shorter counts
        {"title.ogg", 0, "~0000000"},
        {"title.ogg", 37, "~0000011"},
        {std::string(255, 'n'), 1, "~0000001"},
    };
    // The streamed text names the final name and attempt of a failing case.
    for (const auto& c : cases)
        EXPECT_EQ(TemporaryName(c.finalName, c.attempt), c.temporary)
            << c.finalName << " #" << c.attempt;
}

TEST(StagedFiles, CommitMovesWhatWasStagedAndNothingElse) {
    CScratchFolder temp;
    // A later final name equal to an earlier temporary's must not be taken by it.
    CStagedFiles output(temp.Path() / "out", {"b.txt", "~0000"});
    for (const char* name : {"b.txt", "~0000"}) {
        CFile file;
        const std::string path = output.Stage(name, file);
        // Stage returns the temporary path, never the final name.
        EXPECT_NE(fs::path(path).filename(), name);
        file.Write(name, 5);
        file.Close();
    }
    output.Commit(false);
    EXPECT_EQ(ReadFileBytes(temp.Path() / "out/b.txt"), "b.txt");
    EXPECT_EQ(ReadFileBytes(temp.Path() / "out/~0000"), "~0000");
    // Exactly two entries: both files are under their final names and no temporary remains.
    size_t files = 0;
    for (const auto& file : fs::directory_iterator(temp.Path() / "out")) {
        (void)file;
        ++files;
    }
    EXPECT_EQ(files, 2u);
}

TEST(StagedFiles, WithoutCommitTheFolderMadeIsRemoved) {
    CScratchFolder temp;
    {
        // Two folder levels are created here, and the check below expects the outer one gone as
        // well.
        CStagedFiles output(temp.Path() / "out/deeper", {"a.txt"});
        CFile file;
        output.Stage("a.txt", file);
    }
    EXPECT_FALSE(fs::exists(temp.Path() / "out"));
}

} // namespace
