/*
 * Checks CFile against real files in a scratch folder. Open reports failure through its return
 * value and an optional CFileException carrying a cause, the OS error and a message naming the
 * file. Seek, Write and Read on a file that is open, or already closed, throw instead. The tests
 * cover create, truncate and exclusive-create modes, seeking past the end, backslash and non-ASCII
 * paths, Windows share modes, and the owner-only permissions that modeOwnerOnly leaves on a new
 * file.
 */
#include "platform/File.h"

#include "support/ScratchFolder.h"
#include "support/Wine.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <aclapi.h>

#include <vector>
#else
#include <sys/stat.h>
#endif

namespace {

class FileTest : public ::testing::Test {
protected:
    CScratchFolder m_temp;
    // m_temp is declared first, so it exists before m_file and m_path are built from its path.
    std::filesystem::path m_file = m_temp.Path() / "file.bin";
    std::string m_path = Utf8Of(m_file);
};

TEST_F(FileTest, MissingFileIsNotOpenedAndSaysWhy) {
    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(m_temp.Text("missing.bin"), CFile::modeRead, &error));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_NE(error.m_lOsError, 0u);
    EXPECT_NE(std::string(error.GetErrorMessage().GetText()).find("missing.bin"),
              std::string::npos);
}

TEST_F(FileTest, FolderIsNotAFile) {
    CFile file;
    // An empty name gives the scratch folder itself, which Open must refuse.
    EXPECT_FALSE(file.Open(m_temp.Text(""), CFile::modeRead));
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(FileTest, WriteSeekReadAndLength) {
    CFile file;
    ASSERT_TRUE(file.Open(m_path, CFile::modeCreate | CFile::modeReadWrite));
    file.Write("0123456789", 10);
    EXPECT_EQ(file.GetLength(), 10u);
    EXPECT_EQ(file.Seek(3, CFile::begin), 3u);
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "3456");
    // Two back from the end of 10 bytes is position 8, so the next Read of up to 16 bytes gets
    // only '8' and '9'.
    EXPECT_EQ(file.Seek(-2, CFile::end), 8u);
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 2u); // fewer only at the end
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(file.Seek(-1, CFile::current), 9u);
    // Past the end is a position, not an error.
    EXPECT_EQ(file.Seek(100, CFile::begin), 100u);
    // Reading at position 100 gets nothing, and the later check of the contents shows the file did
    // not grow.
    EXPECT_EQ(file.Read(buffer, 1), 0u);
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadFileBytes(m_file), "0123456789");
}

TEST_F(FileTest, CreateEmptiesUnlessTold) {
    WriteFileBytes(m_file, "old contents");
    {
        CFile file;
        ASSERT_TRUE(
            file.Open(m_path, CFile::modeCreate | CFile::modeWrite | CFile::modeNoTruncate));
        // "new" overwrites the first three bytes of "old contents", leaving "new contents",
        // because modeNoTruncate kept the old bytes.
        file.Write("new", 3);
    }
    EXPECT_EQ(ReadFileBytes(m_file), "new contents");
    {
        CFile file;
        ASSERT_TRUE(file.Open(m_path, CFile::modeCreate | CFile::modeWrite));
        // Without modeNoTruncate the existing file is emptied first, so one byte is all that is
        // left.
        file.Write("x", 1);
        file.Flush();
    }
    EXPECT_EQ(ReadFileBytes(m_file), "x");
}

// A name that is taken, by anything, is never opened by an exclusive creation, and the
// failure says so, so that a caller can take another name.
TEST_F(FileTest, ExclusiveCreationOfATakenNameSaysSo) {
    WriteFileBytes(m_file, "planted");
    std::filesystem::create_directory(m_temp.Path() / "folder");
    for (const std::string& path : {m_path, m_temp.Text("folder")}) {
        CFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(path, CFile::modeCreateNew | CFile::modeWrite, &error)) << path;
        EXPECT_EQ(error.m_cause, CFileException::alreadyExists) << path;
    }
    EXPECT_EQ(ReadFileBytes(m_file), "planted");
}

TEST_F(FileTest, WithoutCreateTheFileMustExist) {
    CFile file;
    // modeWrite without a create flag fails on a missing file instead of making one.
    EXPECT_FALSE(file.Open(m_path, CFile::modeWrite));
}

TEST_F(FileTest, BackslashSeparatesFolders) {
    WriteFileBytes(m_temp.Path() / "sub" / "inner.txt", "inner");
    CFile file;
    // The backslash must work as a separator on every platform, including those whose own
    // separator is a slash.
    ASSERT_TRUE(file.Open(m_temp.Text("sub\\inner.txt"), CFile::modeRead));
    char buffer[8];
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 5u);
}

TEST_F(FileTest, JapaneseNames) {
    CFile file;
    ASSERT_TRUE(file.Open(m_temp.Text("ファイル名.txt"), CFile::modeCreate | CFile::modeWrite));
    file.Write("jp", 2);
    file.Close();
    EXPECT_EQ(ReadFileBytes(m_temp.Path() / Utf8Path("ファイル名.txt")), "jp");
}

TEST_F(FileTest, FailuresOnAnOpenFileThrow) {
    WriteFileBytes(m_file, "abc");
    CFile file;
    ASSERT_TRUE(file.Open(m_path, CFile::modeRead));
    // A position before the start is an error, unlike one past the end.
    EXPECT_THROW(file.Seek(-1, CFile::begin), CFileException);
    EXPECT_THROW(file.Write("x", 1), CFileException); // opened for reading only
    file.Close();
    char byte;
    // Reading from a closed file throws rather than returning 0.
    EXPECT_THROW(file.Read(&byte, 1), CFileException);
    EXPECT_NO_THROW(file.Close()); // closing twice is harmless
}

#ifdef _WIN32
TEST_F(FileTest, ShareCompatibilityIsExclusiveOnWindows) {
    WriteFileBytes(m_file, "abc");
    CFile first;
    // Opening without a share flag takes the file exclusively, so even a second read-only open is
    // refused with accessDenied until the first is closed.
    ASSERT_TRUE(first.Open(m_path, CFile::modeRead));
    CFile second;
    CFileException error;
    EXPECT_FALSE(second.Open(m_path, CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::accessDenied);
    first.Close();
    EXPECT_TRUE(second.Open(m_path, CFile::modeRead | CFile::shareDenyNone));
    CFile third;
    EXPECT_TRUE(third.Open(m_path, CFile::modeRead | CFile::shareDenyNone));
}
#endif

#ifdef _WIN32
// A new file is made without emptying it first; a file that is already there still goes
// through the emptying open, with its own failures.
TEST_F(FileTest, CreateOverAFileInUseFailsAndLeavesIt) {
    WriteFileBytes(m_file, "in use");
    CFile holder;
    ASSERT_TRUE(holder.Open(m_path, CFile::modeRead));
    CFile file;
    CFileException error;
    // The holder's open shares nothing, so the emptying open of the existing file fails; the
    // unchanged contents show nothing was truncated before the failure.
    EXPECT_FALSE(file.Open(m_path, CFile::modeCreate | CFile::modeWrite, &error));
    EXPECT_EQ(error.m_cause, CFileException::accessDenied);
    holder.Close();
    EXPECT_EQ(ReadFileBytes(m_file), "in use");
}
#endif

// Who may open a file made with modeOwnerOnly, as the system keeps it.
#ifdef _WIN32
// The DACL: protected, with one entry, which allows the process's user.
void ExpectOwnerOnly(const std::string& path) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::wstring wide = CStringUTF8(path).GetWideText();
    // Reads only the DACL; descriptor owns the memory that dacl points into and is freed at the
    // end.
    ASSERT_EQ(GetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, &dacl, nullptr, &descriptor),
              DWORD(ERROR_SUCCESS));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    EXPECT_TRUE(control & SE_DACL_PROTECTED) << "nothing inherited from the folder";
    ASSERT_NE(dacl, nullptr);
    ASSERT_EQ(dacl->AceCount, 1);
    ACCESS_ALLOWED_ACE* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, 0, reinterpret_cast<void**>(&ace)));
    EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);

    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD size = 0;
    // The first call has no buffer and only reports the size the TokenUser data needs.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size);
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, user.data(), size, &size));
    CloseHandle(token);
    // The one entry must name the same SID as the user the process runs as.
    EXPECT_TRUE(EqualSid(&ace->SidStart, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid));
    LocalFree(descriptor);
}
#else
void ExpectOwnerOnly(const std::string& path) {
    struct stat info;
    // lstat reports the path's own mode without following a link; 07777 keeps the permission,
    // setuid, setgid and sticky bits, which must allow read and write for the owner only.
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}
#endif

TEST_F(FileTest, OwnerOnlyFileIsClosedToOthers) {
    CFile file;
    ASSERT_TRUE(file.Open(m_path, CFile::modeWrite | CFile::modeCreateNew | CFile::modeOwnerOnly));
    file.Write("secret", 6);
    file.Close();
    EXPECT_EQ(ReadFileBytes(m_file), "secret");
    // The file now exists, so a second exclusive creation with the same flags fails.
    EXPECT_FALSE(file.Open(m_path, CFile::modeWrite | CFile::modeCreateNew | CFile::modeOwnerOnly))
        << "still never replaces a file";
    if (RunningUnderWine()) {
        GTEST_SKIP() << "Wine does not keep a file's DACL: it reports one made from the mode";
    }
    ExpectOwnerOnly(m_path);
}

} // namespace
