// Writing a document to disk: the bytes written, and the file left byte for byte as it
// was whenever the save fails.
#include "JsonTestSupport.h"

#include "platform/FileSystem.h"
#include "json/WholeFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

// Content placed at the target before a save; tests check it survives byte for byte whenever the
// save is meant to fail.
const std::string kOldBytes = "{\n    \"old\": true\n}";

// Sorted entry names, used to show that no temporary or other file was left behind.
std::vector<std::string> FolderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(Utf8Of(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// Each test gets a scratch folder and a document parsed from fixed text, holding a nested object,
// a non-ASCII key and value, an integer and a fraction.
class SaveFile : public testing::Test {
protected:
    void SetUp() override {
        m_document.Parse("{\"System\":{\"Version\":\"1.1\",\"名前\":\"ゲーム\"},\"n\":[1,2.5]}");
        // Checks the fixture's own text parsed, so later failures are about saving.
        ASSERT_FALSE(m_document.error);
    }

    CStringUTF8 PathOf(const fs::path& path) { return CStringUTF8(Utf8Of(path)); }

    CScratchFolder m_folder;
    CProfileJsonDocument m_document;
};

TEST_F(SaveFile, WritesThePrettyTextWithoutMarkOrFinalLineFeed) {
    const fs::path target = m_folder.Path() / "SystemInfo.json";
    ASSERT_TRUE(m_document.Save(PathOf(target)));
    EXPECT_EQ(ReadFileBytes(target), "{\n    \"System\": {\n        \"Version\": \"1.1\",\n"
                                     "        \"名前\": \"ゲーム\"\n    },\n    \"n\": [\n"
                                     "        1,\n        2.5\n    ]\n}");
    // Only the target remains, so the save's temporary did not stay behind.
    EXPECT_EQ(FolderEntries(m_folder.Path()), std::vector<std::string>{"SystemInfo.json"});
}

TEST_F(SaveFile, TextOfManyBlocksIsWrittenWholeAndInOrder) {
    // About 2.5 blocks of text; RapidJSON's own pretty text of the same values is the
    // reference, so a byte lost or repeated at a block's edge shows.
    std::string text = "{\"list\":[";
    for (int i = 0; i < 2000; ++i) {
        text += i ? "," : "";
        text += "{\"type\":" + std::to_string(i) + ",\"name\":\"C:\\\\Game\\\\data" +
                std::to_string(i) + ".pak\"}";
    }
    text += "]}";
    CProfileJsonDocument document;
    document.Parse(CStringUTF8(text));
    ASSERT_FALSE(document.error);
    rapidjson::Document reference;
    reference.Parse(text.c_str());
    rapidjson::StringBuffer expected;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(expected);
    writer.SetIndent(' ', 4);
    reference.Accept(writer);
    // Guards the test itself: if the block size grew past this text, no block edge would be
    // crossed.
    ASSERT_GT(expected.GetSize(), 2 * CJsonOutput::kBlockBytes);

    const fs::path target = m_folder.Path() / "list.json";
    ASSERT_TRUE(document.Save(PathOf(target)));
    // == inside EXPECT_TRUE, so a failure reports the expression instead of printing both long
    // texts.
    EXPECT_TRUE(ReadFileBytes(target) == std::string(expected.GetString(), expected.GetSize()));
}

// An exception other than a file error, thrown by the writing callback after two bytes were
// written, must propagate out of WriteFileAtomically. The file must be closed, the target
// untouched and the temporary gone.
TEST_F(SaveFile, OtherFailureWhileWritingPassesThroughAndLeavesNoTemporary) {
    const fs::path target = m_folder.Path() / "SystemInfo.json";
    WriteFileBytes(target, kOldBytes);
    CFile file;
    EXPECT_THROW(WriteFileAtomically(file, PathOf(target),
                                     [](CFile& out) {
                                         out.Write("{\n", 2);
                                         throw std::bad_alloc();
                                     }),
                 std::bad_alloc);
    // The same CFile was handed in, so seeing it closed shows the cleanup ran while the exception
    // unwound.
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadFileBytes(target), kOldBytes);
    EXPECT_EQ(FolderEntries(m_folder.Path()), std::vector<std::string>{"SystemInfo.json"});
}

// The old content is far longer than the new text. The result must equal the new text alone, with
// none of the old file's tail remaining.
TEST_F(SaveFile, ReplacesAnExistingFileWhole) {
    const fs::path target = m_folder.Path() / "SystemInfo.json";
    WriteFileBytes(target, std::string(100000, ' ') + kOldBytes);
    ASSERT_TRUE(m_document.Save(PathOf(target)));
    // The expected bytes are the document's own written text.
    EXPECT_EQ(ReadFileBytes(target), WrittenText(*m_document.root));
    EXPECT_EQ(FolderEntries(m_folder.Path()), std::vector<std::string>{"SystemInfo.json"});
}

// Load accepts a file starting with the three mark bytes; saving it back to the same path writes
// the text without them.
TEST_F(SaveFile, LoadedFileWithMarkIsSavedWithout) {
    const fs::path target = m_folder.Path() / "SystemInfo.json";
    WriteFileBytes(target, "\xEF\xBB\xBF{\"a\":\"b\"}");
    CProfileJsonDocument document;
    ASSERT_TRUE(document.Load(PathOf(target)));
    ASSERT_TRUE(document.Save(PathOf(target)));
    EXPECT_EQ(ReadFileBytes(target), "{\n    \"a\": \"b\"\n}");
}

// A document never parsed or loaded has no root. Save returns false before anything, temporary
// included, is created.
TEST_F(SaveFile, WithoutRootIsFalseAndCreatesNothing) {
    CProfileJsonDocument empty;
    EXPECT_FALSE(empty.Save(PathOf(m_folder.Path() / "out.json")));
    EXPECT_TRUE(FolderEntries(m_folder.Path()).empty());
}

// Save does not create missing folders. The scratch folder staying empty shows no temporary was
// made beside it either.
TEST_F(SaveFile, IntoAMissingFolderIsFalse) {
    EXPECT_FALSE(m_document.Save(PathOf(m_folder.Path() / "missing" / "out.json")));
    EXPECT_TRUE(FolderEntries(m_folder.Path()).empty());
}

// A folder at the target's name is not replaced. Its content stays, and no temporary is left next
// to it.
TEST_F(SaveFile, OverAFolderIsFalseAndLeavesNoTemporary) {
    const fs::path target = m_folder.Path() / "SystemInfo.json";
    fs::create_directory(target);
    WriteFileBytes(target / "inside.txt", kOldBytes);
    EXPECT_FALSE(m_document.Save(PathOf(target)));
    EXPECT_EQ(ReadFileBytes(target / "inside.txt"), kOldBytes);
    EXPECT_EQ(FolderEntries(m_folder.Path()), std::vector<std::string>{"SystemInfo.json"});
}

// Names already taken where the save puts its temporary: a file left by a save that was cut
// short, or a link planted to have the save write elsewhere. The save takes the next free
// name, writes nothing through a link and leaves what it found as it found it.
enum class Planted { staleFile, linkToOutside };

// suffix is appended to the target's file name, e.g. ".saving1" gives "SystemInfo.json.saving1".
struct PlantedName {
    const char* suffix;
    Planted what;
};

// name labels the test instance; names are planted in vector order.
struct PlantedCase {
    const char* name;
    std::vector<PlantedName> names;
};

// Found by gtest through argument-dependent lookup, so a parameter is printed by its name instead
// of as raw bytes.
void PrintTo(const PlantedCase& c, std::ostream* out) {
    *out << c.name;
}

// A symbolic link at `link` to the file `target`; false, with the reason, where none can
// be made (mingw's std::filesystem has no links, Windows may refuse them to a plain user,
// and Wine 8 reports success without making one).
bool MakeFileLink(const fs::path& target, const fs::path& link, std::string& why) {
#ifdef _WIN32
    if (!::CreateSymbolicLinkW(link.c_str(), target.c_str(),
                               SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        why = "CreateSymbolicLinkW failed with error " + std::to_string(::GetLastError());
        return false;
    }
#else
    std::error_code error;
    fs::create_symlink(target, link, error);
    if (error) {
        why = error.message();
        return false;
    }
#endif
    // Checked again, so the test skips rather than treating a plain file, or nothing, as a link.
    if (NativeFileSystem().Inspect(CStringUTF8(Utf8Of(link))) != FileKind::redirect) {
        why = "the link was reported made, but there is none";
        return false;
    }
    return true;
}

class SaveOverPlantedTemporary : public SaveFile,
                                 public testing::WithParamInterface<PlantedCase> {};

TEST_P(SaveOverPlantedTemporary, IsNotFollowedNorStopsTheSave) {
    // The link's target is in a second scratch folder, so a save that followed the link would
    // change its bytes or add entries there.
    CScratchFolder outsideFolder;
    const fs::path outside = outsideFolder.Path() / "outside.txt";
    WriteFileBytes(outside, kOldBytes);
    const fs::path target = m_folder.Path() / "SystemInfo.json";
    WriteFileBytes(target, kOldBytes);

    std::vector<std::string> expectedEntries{"SystemInfo.json"};
    for (const PlantedName& planted : GetParam().names) {
        const fs::path name = m_folder.Path() / ("SystemInfo.json" + std::string(planted.suffix));
        if (planted.what == Planted::staleFile) {
            WriteFileBytes(name, "stale");
        } else if (std::string why; !MakeFileLink(outside, name, why)) {
            // Skipped, not failed, where no link can be made.
            GTEST_SKIP() << "no symbolic link can be made here: " << why;
        }
        expectedEntries.push_back(Utf8Of(name.filename()));
    }
    // Sorted to match the order FolderEntries returns.
    std::sort(expectedEntries.begin(), expectedEntries.end());

    // Taken names must not stop the save, and the target must get the full new text.
    ASSERT_TRUE(m_document.Save(PathOf(target)));
    EXPECT_EQ(ReadFileBytes(target), WrittenText(*m_document.root));
    EXPECT_EQ(ReadFileBytes(outside), kOldBytes);
    EXPECT_EQ(FolderEntries(outsideFolder.Path()), std::vector<std::string>{"outside.txt"});
    // What was planted is still there, unchanged; nothing else is.
    EXPECT_EQ(FolderEntries(m_folder.Path()), expectedEntries);
    // Each planted name is checked in place: stale files keep their bytes, and links are still
    // links rather than files.
    for (const PlantedName& planted : GetParam().names) {
        const fs::path name = m_folder.Path() / ("SystemInfo.json" + std::string(planted.suffix));
        if (planted.what == Planted::staleFile) {
            EXPECT_EQ(ReadFileBytes(name), "stale");
        } else {
            EXPECT_EQ(NativeFileSystem().Inspect(PathOf(name)), FileKind::redirect);
        }
    }
}

// The third case takes both ".saving" and ".saving1", so the temporary needs a name past both.
INSTANTIATE_TEST_SUITE_P(
    Names, SaveOverPlantedTemporary,
    testing::Values(PlantedCase{"StaleFile", {{".saving", Planted::staleFile}}},
                    PlantedCase{"LinkToOutside", {{".saving", Planted::linkToOutside}}},
                    PlantedCase{
                        "StaleFileThenLink",
                        {{".saving", Planted::staleFile}, {".saving1", Planted::linkToOutside}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Makes a file or folder unchangeable for the test's lifetime, the way the system at hand
// allows. Windows refuses to replace or delete a file that is open without delete sharing.
// On Linux write permission does it, and for root, whom permissions do not stop, the
// immutable flag.
class CLockedPath {
public:
    // On Windows the lock holds if the file opens, and the file stays open for the object's
    // lifetime. Elsewhere write bits are removed for everyone; for a folder this forbids creating,
    // removing or renaming entries. As root, Locked is true only if the immutable flag could also
    // be set.
    explicit CLockedPath(const fs::path& path) : m_path(path) {
#ifdef _WIN32
        m_bLocked = m_holder.Open(CStringUTF8(Utf8Of(path)), CFile::modeRead);
#else
        fs::permissions(m_path,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        m_bLocked = geteuid() != 0 || SetImmutable(true);
#endif
    }
    // Undoes the lock so the scratch folder can be removed. The immutable flag is cleared first,
    // since permissions cannot be changed while it is set. Only owner write is put back, and a
    // failure there is ignored.
    ~CLockedPath() {
#ifndef _WIN32
        if (geteuid() == 0)
            SetImmutable(false);
        std::error_code ignored;
        fs::permissions(m_path, fs::perms::owner_write, fs::perm_options::add, ignored);
#endif
    }
    // Not copyable, so each lock is undone by exactly one destructor.
    CLockedPath(const CLockedPath&) = delete;
    CLockedPath& operator=(const CLockedPath&) = delete;

    bool Locked() const {
        return m_bLocked;
    }

private:
#ifdef _WIN32
    CFile m_holder;
#else
    // Reads the inode flags with FS_IOC_GETFLAGS and writes them back with only the immutable bit
    // changed, keeping the others. Returns false if the path cannot be opened or either ioctl
    // fails, as on a file system without these flags or a process without the privilege.
    bool SetImmutable(bool on) {
        const int fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }
#endif
    fs::path m_path;
    bool m_bLocked = false;
};

TEST_F(SaveFile, TargetThatCannotBeReplacedStaysAsItWas) {
    const fs::path target = m_folder.Path() / "SystemInfo.json";
    WriteFileBytes(target, kOldBytes);
    {
        // Scoped so the lock is released before the checks read the file and before the folder is
        // cleaned up.
        CLockedPath lock(target);
        if (!lock.Locked())
            GTEST_SKIP() << "this file system cannot lock a file";
        EXPECT_FALSE(m_document.Save(PathOf(target)));
    }
    EXPECT_EQ(ReadFileBytes(target), kOldBytes);
    EXPECT_EQ(FolderEntries(m_folder.Path()), std::vector<std::string>{"SystemInfo.json"});
}

// On Linux a folder without write permission forbids creating the temporary and renaming over the
// target, while the target file itself stays writable. Failing here with the old bytes intact
// shows the save does not fall back to writing in place.
TEST_F(SaveFile, ReadOnlyFolderLeavesTheFileAsItWas) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows lets files be created in a folder marked read-only";
#else
    const fs::path folder = m_folder.Path() / "locked";
    fs::create_directory(folder);
    const fs::path target = folder / "SystemInfo.json";
    WriteFileBytes(target, kOldBytes);
    {
        CLockedPath lock(folder);
        if (!lock.Locked())
            GTEST_SKIP() << "this file system cannot lock a folder";
        EXPECT_FALSE(m_document.Save(PathOf(target)));
    }
    EXPECT_EQ(ReadFileBytes(target), kOldBytes);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"SystemInfo.json"});
#endif
}

// Opens the real temporary file, then fails at the chosen step as a full disk would.
class CFailingWriteFile : public CFile {
public:
    enum Step { write, flush, close };
    explicit CFailingWriteFile(Step step) : m_step(step) {}

    // At the write step the partial data lands in the temporary, which must never reach the
    // target.
    void Write(const void* buffer, uint32_t count) override {
        // Half the data reaches the disk first, as when the disk fills up.
        if (m_step == write) {
            // Integer halving: an odd count such as 7 writes 3 bytes.
            CFile::Write(buffer, count / 2);
            Fail();
        }
        CFile::Write(buffer, count);
    }
    void Flush() override {
        if (m_step == flush)
            Fail();
        CFile::Flush();
    }
    // Throws on the first Close only, before the real close, so the file is still open after it. A
    // second Close made during cleanup goes through and leaves the file closed.
    void Close() override {
        if (m_step == close && !m_bFailed)
            Fail();
        CFile::Close();
    }

private:
    void Fail() {
        m_bFailed = true;
        // A file exception: unlike the bad_alloc case, WriteFileAtomically turns it into a false
        // return.
        throw CFileException(CFileException::diskFull, 28, GetFilePath());
    }
    Step m_step;
    bool m_bFailed = false;
};

TEST_F(SaveFile, WriteFailureLeavesTheFileAsItWasAndNoTemporary) {
    const fs::path target = m_folder.Path() / "SystemInfo.json";
    WriteFileBytes(target, kOldBytes);
    const std::string text = WrittenText(*m_document.root);
    // Each step gets a fresh file against the same target, so a temporary left by one step would
    // also appear in later steps' folder checks.
    for (auto step :
         {CFailingWriteFile::write, CFailingWriteFile::flush, CFailingWriteFile::close}) {
        SCOPED_TRACE(step);
        CFailingWriteFile file(step);
        EXPECT_FALSE(WriteFileAtomically(file, PathOf(target), [&](CFile& out) {
            out.Write(text.data(), static_cast<uint32_t>(text.size()));
        }));
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(ReadFileBytes(target), kOldBytes);
        EXPECT_EQ(FolderEntries(m_folder.Path()), std::vector<std::string>{"SystemInfo.json"});
    }
}

} // namespace
