// The update as one transaction: a process stopped at any file operation leaves, after
// the next start, exactly the old or exactly the new game; nothing reaches a final name
// before its data is on the disk; planted names cannot redirect a write; and the journal
// is read back only when whole.
#include "patch/UpdateJournal.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

const std::string kDone = "アップデートが完了しました。";
const std::string kUndone =
    "前回のアップデートが中断されたため、アップデート前の状態に戻しました。";
const std::string kAlreadyInstalled = "既にこのバージョンはインストールされています。";
const std::string kFinished = "前回のアップデートが途中で終了したため、残りの処理を完了しました。";

// Three entries (one replaces an installed file, one is the package's systemInfo.json)
// over a game with two files of its own.
void ArrangeUpdate(CTestGame& scene) {
    WriteFileBytes(scene.game / "a.txt", "installed a");
    WriteFileBytes(scene.game / "keep.txt", "not in the package");
    scene.WriteArchive({{"a.txt", "new a"},
                        {"b.txt", PatternBytes(3000, 7)},
                        {"systemInfo.json", R"({"System":{"Version":"9.99"},"New":1})"}});
}

#if !defined(_WIN32)
// The folders with SystemInfo.json taken by its values (a start rewrites it in its own
// layout) and the scene's own folder named alike in every scene.
std::map<std::string, std::string> State(CTestGame& scene) {
    std::map<std::string, std::string> state = scene.Snapshot();
    // The package's own files differ between scenes (each has its own mutex name) and are
    // never written.
    state.erase("game/SystemInfo.json");
    state.erase("pkg/update.sc");
    state.erase("pkg/update.dat");
    const std::string root = Utf8Of(scene.root.Path());
    for (auto& [name, bytes] : state) {
        for (size_t at = bytes.find(root); at != std::string::npos; at = bytes.find(root, at)) {
            bytes.replace(at, root.size(), "<root>");
        }
    }
    CProfileJsonDocument systemInfo;
    systemInfo.Load(Utf8Of(scene.game / "SystemInfo.json"));
    const bool hasNew = systemInfo.GetRootMember("New") != nullptr;
    state["version"] = scene.InstalledVersion() + (hasNew ? " +New" : "");
    return state;
}

TEST(UpdateTransaction, ForcedEndAtAnyOperationLeavesTheOldOrTheNewGame) {
    std::map<std::string, std::string> oldState;
    std::map<std::string, std::string> newState;
    size_t operations = 0;
    {
        CTestGame reference;
        ArrangeUpdate(reference);
        oldState = State(reference);
        reference.RunUpdate();
        ASSERT_EQ(reference.Messages(), std::vector<std::string>{kDone});
        newState = State(reference);
        operations = reference.files.log.size();
    }
    ASSERT_EQ(newState["version"], "1.02 +New");
    ASSERT_NE(oldState, newState);

    std::map<std::string, int> outcomes;
    for (size_t k = 1; k <= operations + 1; ++k) {
        SCOPED_TRACE("stopped at operation " + std::to_string(k));
        CTestGame scene;
        ArrangeUpdate(scene);
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            scene.files.killAt = static_cast<int>(k);
            scene.RunUpdate();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (k <= operations) {
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        } else {
            ASSERT_TRUE(WIFEXITED(status));
        }

        scene.StartAndClose();
        const auto state = State(scene);
        const auto messages = scene.Messages();
        EXPECT_FALSE(std::filesystem::exists(scene.game / "VarnelUpdate.journal"));
        EXPECT_FALSE(std::filesystem::exists(scene.game / "VarnelUpdate.staging"));
        if (state == oldState) {
            EXPECT_TRUE(messages.empty() || messages == std::vector<std::string>{kUndone});
            ++outcomes[messages.empty() ? "old" : "undone"];
        } else {
            EXPECT_EQ(state, newState) << "never a mix of the two";
            // The start goes on after recovering, and finds this version installed.
            const bool finished = messages.size() == 2 && messages[0] == kFinished;
            EXPECT_TRUE(finished || messages.size() == 1);
            EXPECT_EQ(messages.back(), kAlreadyInstalled);
            ++outcomes[finished ? "finished" : "new"];
        }
    }
    // The stops reach every stage: before staging, staging and commit (undone), after the
    // commit point (finished), and after the end.
    EXPECT_GT(outcomes["old"], 0);
    EXPECT_GT(outcomes["undone"], 0);
    EXPECT_GT(outcomes["finished"], 0);
    EXPECT_GT(outcomes["new"], 0);
}
#endif

// Data reaches a final name only once it is on the disk, and the commit record only once
// every move is: a power cut then finds either the old files with their journal, or the
// new ones whole.
TEST(UpdateTransaction, NothingIsMovedOrCommittedBeforeItsDataIsFlushed) {
    enum class Flush { volume, eachFile, volumeRefused };
    for (const Flush flush : {Flush::volume, Flush::eachFile, Flush::volumeRefused}) {
        SCOPED_TRACE(flush == Flush::volume     ? "the volume flushed at once"
                     : flush == Flush::eachFile ? "each file flushed"
                                                : "the volume's flush refused at the end");
        CTestGame scene;
        ArrangeUpdate(scene);
        scene.files.volumeFlush = flush != Flush::eachFile;
        if (flush == Flush::volumeRefused) {
            scene.files.failWhen = [](const std::string& line) { return line == "volume"; };
        }
        scene.RunUpdate();
        ASSERT_EQ(scene.Messages(), std::vector<std::string>{kDone});

        const std::vector<std::string>& log = scene.files.log;
        std::map<std::string, size_t> created;
        std::map<std::string, size_t> flushed;
        size_t lastVolumeFlush = 0;
        size_t lastMove = 0;
        size_t moves = 0;
        size_t commitRecord = 0;
        std::map<std::string, std::vector<size_t>> folderFlushed;
        for (size_t i = 0; i < log.size(); ++i) {
            const std::string& line = log[i];
            const std::string path = line.substr(line.find(' ') + 1);
            if (line.starts_with("create ")) {
                created[path] = i + 1;
            } else if (line.starts_with("flush ")) {
                flushed[path] = i + 1;
            } else if (line == "volume") {
                lastVolumeFlush = i + 1;
            } else if (line.starts_with("folder ")) {
                folderFlushed[path].push_back(i + 1);
            } else if (line.starts_with("append ")) {
                commitRecord = i + 1;
            } else if (line.starts_with("move ")) {
                const std::string from = path.substr(0, path.find(' '));
                if (created.count(from)) {
                    const size_t written = created[from];
                    const bool fileFlushed = flushed.count(from) && flushed[from] > written;
                    const bool volumeFlushed =
                        lastVolumeFlush > written && flush != Flush::volumeRefused;
                    EXPECT_TRUE(fileFlushed || volumeFlushed) << line;
                }
                lastMove = i + 1;
                ++moves;
            }
        }
        EXPECT_GE(moves, 5u) << "the journal, three files, the list and SystemInfo.json";
        ASSERT_GT(commitRecord, lastMove);
        const std::string game = CRecordingFileSystem::Slashed(scene.InstallPrefix());
        // The list is named relative to the package folder, the current one.
        for (const std::string& folder : {game, game + "VarnelUpdate.staging", std::string(".")}) {
            SCOPED_TRACE(folder);
            const std::vector<size_t>& flushes = folderFlushed[folder];
            EXPECT_TRUE(std::any_of(flushes.begin(), flushes.end(),
                                    [&](size_t at) { return at > lastMove && at < commitRecord; }));
        }
    }
}

#if !defined(_WIN32)
// A name in the game's folder that is not a plain file is refused before anything is
// staged, with the create-failure message, and nothing is written inside or outside.
TEST(UpdateTransaction, PlantedTargetsAreRefused) {
    const struct {
        const char* name;
        std::function<void(CTestGame&)> plant;
    } cases[] = {
        {"a link to a file outside",
         [](CTestGame& s) {
             std::filesystem::create_symlink(s.root.Path() / "outside.txt", s.game / "b.txt");
         }},
        {"a dangling link",
         [](CTestGame& s) {
             std::filesystem::create_symlink(s.root.Path() / "nowhere.txt", s.game / "b.txt");
         }},
        {"a FIFO", [](CTestGame& s) { ::mkfifo(Utf8Of(s.game / "b.txt").c_str(), 0600); }},
        {"a folder", [](CTestGame& s) { std::filesystem::create_directory(s.game / "b.txt"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTestGame scene;
        WriteFileBytes(scene.root.Path() / "outside.txt", "outside");
        scene.WriteArchive({{"a.txt", "new a"}, {"b.txt", "new b"}});
        c.plant(scene);
        const auto before = scene.Snapshot();
        const std::string outside = ReadFileBytes(scene.root.Path() / "outside.txt");
        scene.RunUpdate();

        EXPECT_EQ(scene.Messages(),
                  std::vector<std::string>{scene.InstallPrefix() + "b.txt の作成に失敗しました。"});
        EXPECT_EQ(scene.Snapshot(), before);
        EXPECT_EQ(ReadFileBytes(scene.root.Path() / "outside.txt"), outside);
        EXPECT_FALSE(std::filesystem::exists(scene.root.Path() / "nowhere.txt"));
        EXPECT_TRUE(scene.files.log.empty()) << "nothing staged";
    }
}

// A staging folder planted in advance (here a link to a folder elsewhere) is never written
// through: the run refuses to stage and leaves it alone.
TEST(UpdateTransaction, APlantedStagingFolderIsNotUsed) {
    CTestGame scene;
    std::filesystem::create_directory(scene.root.Path() / "elsewhere");
    std::filesystem::create_directory_symlink(scene.root.Path() / "elsewhere",
                                              scene.game / "VarnelUpdate.staging");
    scene.WriteArchive({{"a.txt", "new a"}});
    scene.RunUpdate();

    EXPECT_EQ(scene.Messages(),
              std::vector<std::string>{scene.InstallPrefix() +
                                       "VarnelUpdate.staging の作成に失敗しました。"});
    EXPECT_TRUE(std::filesystem::is_empty(scene.root.Path() / "elsewhere"));
    EXPECT_TRUE(std::filesystem::is_symlink(scene.game / "VarnelUpdate.staging"));
    EXPECT_FALSE(std::filesystem::exists(scene.game / "a.txt"));
}
#endif

// A journal that cannot be read whole is never guessed at: the start stops with the
// read-failure message and leaves the journal and the staging folder (which holds the
// backups) for a later start or for support.
TEST(UpdateTransaction, AStartWithAnUnreadableJournalChangesNothing) {
    CTestGame scene;
    std::filesystem::create_directory(scene.game / "VarnelUpdate.staging");
    WriteFileBytes(scene.game / "VarnelUpdate.staging" / "b0", "old a");
    WriteFileBytes(scene.game / "VarnelUpdate.journal", "VarnelUpdate journal 1\nmove\t");
    const auto before = scene.Snapshot();
    scene.StartAndClose();

    EXPECT_EQ(scene.Messages(),
              std::vector<std::string>{scene.InstallPrefix() +
                                       "VarnelUpdate.journal の読み込みに失敗しました。"});
    EXPECT_EQ(scene.Snapshot(), before);
}

TEST(UpdateJournal, IsReadBackOnlyWhenWhole) {
    CUpdateJournal journal;
    journal.stagingFolder = "C:\\Game\\VarnelUpdate.staging";
    journal.moves = {{"C:\\Game\\VarnelUpdate.staging\\e0", "C:\\Game\\a.txt",
                      "C:\\Game\\VarnelUpdate.staging\\b0", true},
                     {"C:\\Game\\VarnelUpdate.staging\\e1", "C:\\Game\\新.txt",
                      "C:\\Game\\VarnelUpdate.staging\\b1", false}};
    const std::string text = JournalText(journal);
    const struct {
        const char* name;
        std::string text;
        bool usable;
        bool committed;
    } cases[] = {
        {"as written", text, true, false},
        {"with the commit record", text + kJournalCommitRecord, true, true},
        {"the commit record cut short", text + "committe", true, false},
        {"the commit record without its line feed", text + "committed", true, false},
        {"without its end", text.substr(0, text.size() - 4), false, false},
        {"another header", "VarnelUpdate journal 2\n" + text.substr(text.find('\n') + 1), false,
         false},
        {"a move with a missing field", text.substr(0, text.find("\t1\n")) + "\nend\n", false,
         false},
        {"empty", "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = ParseJournal(c.text);
        ASSERT_EQ(parsed.has_value(), c.usable);
        if (parsed) {
            EXPECT_EQ(parsed->committed, c.committed);
            ASSERT_EQ(parsed->moves.size(), 2u);
            EXPECT_EQ(CStringUTF8(parsed->moves[1].target).ToStdString(), "C:\\Game\\新.txt");
            EXPECT_FALSE(parsed->moves[1].existed);
            EXPECT_TRUE(parsed->moves[0].existed);
            EXPECT_EQ(CStringUTF8(parsed->stagingFolder).ToStdString(),
                      "C:\\Game\\VarnelUpdate.staging");
        }
    }
}

} // namespace
