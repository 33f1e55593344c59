// ReplaceFileAtomically and RemoveFile, with paths in the Windows form the program uses.
#include "platform/File.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

class FileReplace : public testing::Test {
protected:
    void SetUp() override {
        std::random_device seed;
        m_folder = fs::temp_directory_path() /
                   ("varnel-replace-" + std::to_string(seed()) + std::to_string(seed()));
        fs::create_directories(m_folder);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    // The folder, a backslash and the name: how the program joins its paths.
    CStringUTF8 PathOf(const std::string& name) {
        const std::u8string folder = m_folder.u8string();
        return CStringUTF8(std::string(folder.begin(), folder.end()) + "\\" + name);
    }
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(m_folder / name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) {
        std::ifstream in(m_folder / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Exists(const std::string& name) { return fs::exists(m_folder / name); }

    fs::path m_folder;
};

TEST_F(FileReplace, ReplacesTheTargetAndRemovesTheSource) {
    Write("new.tmp", "new contents");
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
    EXPECT_EQ(Read("target.json"), "old");
}

TEST_F(FileReplace, FolderAsTargetFailsAndLeavesBoth) {
    Write("new.tmp", "new");
    fs::create_directory(m_folder / "target.json");
    EXPECT_FALSE(ReplaceFileAtomically(PathOf("new.tmp"), PathOf("target.json")));
    EXPECT_EQ(Read("new.tmp"), "new");
    EXPECT_TRUE(fs::is_directory(m_folder / "target.json"));
}

TEST_F(FileReplace, RemoveFileRemovesOnlyExistingFiles) {
    Write("a.json", "a");
    EXPECT_TRUE(RemoveFile(PathOf("a.json")));
    EXPECT_FALSE(Exists("a.json"));
    EXPECT_FALSE(RemoveFile(PathOf("a.json")));
}

} // namespace
