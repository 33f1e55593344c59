// The update run and its commit on their own: handed their inputs and a progress sink,
// with no dialog and no application object, on real files in a temporary folder.
#include "patch/ArchiveTestFiles.h"
#include "patch/UpdateMessages.h"
#include "patch/UpdateRun.h"
#include "support/ScratchFolder.h"
#include "support/ScriptedPlatform.h"
#include "json/ProfileJsonDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every call the run makes on its progress sink, in order.
class CRecordedProgress : public IUpdateProgress {
public:
    // Each call becomes one string, so a whole run is checked with a single vector comparison; a
    // file shows as "file:" followed by the full path the run reports.
    void ShowFile(CStringUTF8 path) override { events.push_back("file:" + path.ToStdString()); }
    void ShowPercent(int filePercent, int runPercent) override {
        // Both percents go into one event, e.g. "percent:100/25" for a finished entry a quarter of
        // the way through the run.
        events.push_back("percent:" + std::to_string(filePercent) + "/" +
                         std::to_string(runPercent));
    }
    void ShowFinished() override { events.push_back("finished"); }

    std::vector<std::string> events;
};

class InstallUpdateTest : public ::testing::Test {
protected:
    InstallUpdateTest() {
        // The uninstall list starts as an empty "list" array, so after a run it holds exactly the
        // entries written, and a failed run can be seen to leave it byte for byte as it was.
        WriteFileBytes(m_root.Path() / "pkg" / "list.json", R"({"list":[]})");
        std::filesystem::create_directories(game);
        input.archivePath = Utf8Of(m_root.Path() / "pkg" / "update.dat");
        // Appending "" gives the folder a trailing separator, so Prefix() + "one.txt" is the full
        // path the run reports and lists.
        input.installFolder = Utf8Of(game / "");
        input.uninstallListPath = Utf8Of(m_root.Path() / "pkg" / "list.json");
        input.systemInfoPath = Utf8Of(game / "SystemInfo.json");
        input.files = &NativeFileSystem();
        // The game starts installed at version 1.00, and InstallUpdate loads this file for the
        // commit.
        WriteFileBytes(game / "SystemInfo.json", R"({"System":{"Version":"1.00"}})");
    }

    // Stages, then commits with the installed SystemInfo.json as it is.
    bool InstallUpdate(const CUpdateRunInput& given, IUpdateProgress& seen) {
        CStagedUpdate staged;
        // A failed stage returns before the commit, which is why the failure cases expect nothing
        // written.
        if (!StageUpdate(given, seen, staged)) {
            return false;
        }
        CProfileJsonDocument systemInfo;
        // Loads the fixture's SystemInfo.json path, not the one in given, whatever input a case
        // passes.
        EXPECT_TRUE(systemInfo.Load(input.systemInfoPath));
        return CommitUpdate(staged, {systemInfo, input.systemInfoPath}, NativeFileSystem());
    }

    std::vector<std::string> Messages() {
        std::vector<std::string> texts;
        for (const CMessageBoxRecord& box : platform.MessageBoxes()) {
            texts.push_back(Narrow(box.text));
        }
        return texts;
    }
    std::string Prefix() { return input.installFolder.ToStdString(); }

    CScratchFolder m_root;
    // Members are built in declaration order, so game can use m_root, which is declared above it.
    std::filesystem::path game = m_root.Path() / "game";
    CScriptedPlatform platform;
    // Declared after platform, so it is built after and destroyed before the platform it is given.
    CPlatformScope scope{platform};
    CUpdateRunInput input;
    CRecordedProgress progress;
};

TEST_F(InstallUpdateTest, WritesEveryEntryReportsItsProgressAndSavesTheList) {
    WriteFileBytes(m_root.Path() / "pkg" / "update.dat",
                   MakeTestArchive({{"one.txt", "1"}, {"data\\three.txt", "333"}}));

    EXPECT_TRUE(InstallUpdate(input, progress));

    // runPercent 25 after one.txt matches its 1 byte out of the 4 bytes of both entries; each
    // finished entry shows filePercent 100.
    EXPECT_EQ(progress.events,
              (std::vector<std::string>{"file:" + Prefix() + "one.txt", "percent:100/25",
                                        "file:" + Prefix() + "three.txt", "percent:100/100",
                                        "finished"}));
    EXPECT_EQ(ReadFileBytes(game / "one.txt"), "1");
    // The entry named data\three.txt lands directly in the install folder as three.txt, which is
    // also the name in its progress event.
    EXPECT_EQ(ReadFileBytes(game / "three.txt"), "333");
    CProfileJsonDocument list;
    ASSERT_TRUE(list.Load(Utf8Of(m_root.Path() / "pkg" / "list.json")));
    IProfileJson* records = list.GetRootMember("list");
    ASSERT_NE(records, nullptr);
    std::vector<std::string> names;
    // The loop ends at the first index for which GetElement gives null.
    for (int32_t i = 0; IProfileJson* record = records->GetElement(i); ++i) {
        names.push_back(record->GetMember("name")->GetStringValue().ToStdString());
    }
    EXPECT_EQ(names, (std::vector<std::string>{Prefix() + "one.txt", Prefix() + "three.txt"}));
    EXPECT_TRUE(Messages().empty());
    // Only SystemInfo.json and the two files remain, so no staging or other working files are left
    // behind.
    EXPECT_EQ(FolderNames(game),
              (std::vector<std::string>{"SystemInfo.json", "one.txt", "three.txt"}))
        << "nothing of the transaction is left";
}

TEST_F(InstallUpdateTest, FailuresShowOneMessageAndWriteNothing) {
    const struct {
        const char* what;
        bool listNamed;
        std::string archive; // empty: no update.dat
        std::string message;
    } cases[] = {
        {"no list named", false, MakeTestArchive({{"a.txt", "a"}}),
         update_messages::kNoUninstallList},
        {"no update.dat", true, "", update_messages::kNoUpdateData},
        {"data outside", true, TestHeader(TestRecord("a.txt", 0, 100, 30)),
         "a.txt の読み込みに失敗しました。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // update.dat is removed first, so a case without an archive does not find the one an
        // earlier case wrote.
        std::filesystem::remove(m_root.Path() / "pkg" / "update.dat");
        if (!c.archive.empty()) {
            WriteFileBytes(m_root.Path() / "pkg" / "update.dat", c.archive);
        }
        // A copy per case, so resetting the list path reaches neither later cases nor the fixture.
        CUpdateRunInput given = input;
        if (!c.listNamed) {
            given.uninstallListPath.reset();
        }
        // A platform of the case's own, so the message count is that case's alone.
        CScriptedPlatform own;
        CPlatformScope ownScope(own);
        CRecordedProgress seen;

        EXPECT_FALSE(InstallUpdate(given, seen));

        ASSERT_EQ(own.MessageBoxes().size(), 1u);
        EXPECT_EQ(Narrow(own.MessageBoxes()[0].text), c.message);
        EXPECT_TRUE(seen.events.empty());
        // Nothing was written: the game folder holds only SystemInfo.json and the list keeps its
        // initial bytes.
        EXPECT_EQ(FolderNames(game), std::vector<std::string>{"SystemInfo.json"});
        EXPECT_EQ(ReadFileBytes(m_root.Path() / "pkg" / "list.json"), R"({"list":[]})");
    }
}

} // namespace
