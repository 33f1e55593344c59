// ReplaceFileAtomically and RemoveFile, with paths in the Windows form the program uses.
#include "platform/File.h"

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Each test gets its own scratch folder; PathOf builds the backslash-joined strings the functions
// under test take, while Write, Read and Exists reach the same files through std::filesystem.
class FileReplace : public testing::Test {
protected:
    // The folder, a backslash and the name: how the program joins its paths.
    CStringUTF8 PathOf(const std::string& name) {
        return CStringUTF8(Utf8Of(m_folder.Path()) + "\\" + name);
    }
    void Write(const std::string& name, const std::string& bytes) {
        WriteFileBytes(m_folder.Path() / name, bytes);
    }
    std::string Read(const std::string& name) { return ReadFileBytes(m_folder.Path() / name); }
    bool Exists(const std::string& name) { return fs::exists(m_folder.Path() / name); }

    CScratchFolder m_folder;
};

TEST_F(FileReplace, ReplacesTheTargetAndRemovesTheSource) {
    Write("new.tmp", "new contents");
    // The old target is longer than the new contents, so a leftover tail would show if the target
    // were only overwritten in place.
    Write("target.json", "old contents, longer than the new");
    EXPECT_TRUE(ReplaceFileAtomically(PathOf("new.tmp"), PathOf("target.json")));
    EXPECT_EQ(Read("target.json"), "new contents");
    EXPECT_FALSE(Exists("new.tmp"));
}

TEST_F(FileReplace, CreatesAMissingTarget) {
    Write("new.tmp", "new");
    EXPECT_TRUE(ReplaceFileAtomically(PathOf("new.tmp"), PathOf("target.json")));
    EXPECT_EQ(Read("target.json"), "new");
}

TEST_F(FileReplace, MissingSourceFailsAndLeavesTheTarget) {
    Write("target.json", "old");
    EXPECT_FALSE(ReplaceFileAtomically(PathOf("absent.tmp"), PathOf("target.json")));
    // A failed replace must not have emptied or removed the target.
    EXPECT_EQ(Read("target.json"), "old");
}

TEST_F(FileReplace, FolderAsTargetFailsAndLeavesBoth) {
    Write("new.tmp", "new");
    // A folder takes the target's name, so the replace cannot succeed, and the source must then
    // survive untouched.
    fs::create_directory(m_folder.Path() / "target.json");
    EXPECT_FALSE(ReplaceFileAtomically(PathOf("new.tmp"), PathOf("target.json")));
    EXPECT_EQ(Read("new.tmp"), "new");
    EXPECT_TRUE(fs::is_directory(m_folder.Path() / "target.json"));
}

TEST_F(FileReplace, RemoveFileRemovesOnlyExistingFiles) {
    Write("a.json", "a");
    EXPECT_TRUE(RemoveFile(PathOf("a.json")));
    EXPECT_FALSE(Exists("a.json"));
    // The second call finds nothing to remove and reports false.
    EXPECT_FALSE(RemoveFile(PathOf("a.json")));
}

} // namespace
