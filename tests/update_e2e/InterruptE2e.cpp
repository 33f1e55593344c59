// Updates that do not run to their end, with the real updater under Wine: runs ended by
// force (TerminateProcess, as a crash or the task manager would) while they stage and at
// points of their commit, and runs that meet a file another program holds open. After a
// forced end the next start must put the game back exactly as before or exactly as after
// the update, say which, and leave nothing of the run behind.
//
// Usage: varnel_interrupt_e2e <VarnelUpdate.exe> <updpack.exe> <request file | ->
// The request file is not used: nothing here needs the calling script. Unix paths are
// taken as Z: paths.
#include "../support/TestFiles.h"
#include "E2eChecks.h"
#include "UpdateDriving.h"
#include "UpdateScene.h"
#include "UpdaterProcess.h"
#include "WindowProbe.h"

#include <windows.h>

#include <restartmanager.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr DWORD kStartTimeoutMs = 60000;
constexpr DWORD kRunTimeoutMs = 120000;
constexpr DWORD kEndTimeoutMs = 30000;
// Enough files that the commit's moves and its clean-up take many milliseconds under Wine,
// so that a kill polled for every millisecond lands between two of them.
constexpr unsigned kFileCount = 600;
// The updater's pauses for a held file add up to 5.25 s before it gives up.
constexpr double kHeldFileWaitSeconds = 5.0;
// Released before the updater's third look (after 250 and 500 ms of pauses).
constexpr DWORD kShortHoldMs = 600;

const wchar_t kDone[] = L"アップデートが完了しました。";
const wchar_t kAlreadyInstalled[] = L"既にこのバージョンはインストールされています。";
const wchar_t kUndone[] = L"前回のアップデートが中断されたため、アップデート前の状態に戻しました。";
const wchar_t kFinished[] = L"前回のアップデートが途中で終了したため、残りの処理を完了しました。";
const wchar_t kUnknownProgram[] = L"使用中のプログラム";
const char kCommitRecord[] = "\ncommitted\n";

bool Exists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The scene's installed SystemInfo.json as the updater saves it.
std::string SavedSystemInfo(const std::string& version) {
    return "{\n"
           "    \"System\": {\n"
           "        \"Version\": \"" +
           version +
           "\",\n"
           "        \"UnInstList\": \"list.json\"\n"
           "    },\n"
           "    \"Extra\": \"ゲーム\"\n"
           "}";
}

// The scene's uninstall list (its game.exe record) with a record for each of `added`, as
// the updater writes it.
std::string ListText(const std::wstring& game, const std::vector<std::wstring>& added) {
    std::string text = "{\n    \"list\": [";
    std::vector<std::wstring> names = {game + L"game.exe"};
    names.insert(names.end(), added.begin(), added.end());
    for (size_t i = 0; i < names.size(); ++i) {
        text += std::string(i == 0 ? "" : ",") + "\n        {\n            \"type\": 1,\n" +
                "            \"name\": " + JsonQuoted(Utf8(names[i])) + "\n        }";
    }
    return text + "\n    ]\n}";
}

// --- the game's state
// ---------------------------------------------------------------------------

// Everything an update may change: every file under the game's folder (a staging folder
// and a journal included) and the uninstall list.
struct CGameState {
    std::map<std::string, std::string> files;
    std::string list;

    bool operator==(const CGameState&) const = default;
};

CGameState ReadState(const std::wstring& game, const std::wstring& list) {
    return {FolderState(std::filesystem::path(game)), ReadFileBytes(std::filesystem::path(list))};
}

// The first few differences of `actual` from `expected`, one a line.
std::string Differences(const CGameState& actual, const CGameState& expected) {
    std::vector<std::string> lines;
    if (actual.list != expected.list) {
        lines.push_back("the uninstall list differs");
    }
    for (const auto& [name, bytes] : expected.files) {
        const auto found = actual.files.find(name);
        if (found == actual.files.end()) {
            lines.push_back(name + " is missing");
        } else if (found->second != bytes) {
            lines.push_back(name + " differs");
        }
    }
    for (const auto& entry : actual.files) {
        if (!expected.files.contains(entry.first)) {
            lines.push_back(entry.first + " should not be there");
        }
    }
    std::string text;
    for (size_t i = 0; i < lines.size() && i < 5; ++i) {
        text += "\n    " + lines[i];
    }
    if (lines.size() > 5) {
        text += "\n    and " + std::to_string(lines.size() - 5) + " more";
    }
    return text;
}

void CheckState(const CGameState& actual, const CGameState& expected, const std::string& what) {
    Check(actual == expected, what + ":" + Differences(actual, expected));
}

// --- runs ended by force
// ------------------------------------------------------------------------

// A game with kFileCount files to update, every other one already installed, and a file
// the package does not touch; the states before and after its update.
struct CKillGame {
    std::wstring folder; // with its final backslash
    std::wstring list;
    std::wstring exe;
    CGameState before;
    CGameState after;
};

std::wstring FileName(unsigned index) {
    wchar_t name[16];
    std::swprintf(name, 16, L"f%04u.dat", index);
    return name;
}

CKillGame MakeKillGame(CUpdateScene& scene) {
    CKillGame game;
    const std::wstring title = L"Varnel 中断テスト " + scene.Tag();
    game.folder = scene.Game(L"game-kill", title, "1.01", L"pkg-kill");
    game.list = scene.PackageFolder(L"pkg-kill") + L"\\list.json";
    WriteBytes(game.folder + L"セーブ.dat", "the player's save");
    const std::wstring source = scene.SourceFolder(L"src-kill");
    std::vector<std::pair<std::string, std::string>> updated;
    std::vector<std::wstring> targets;
    for (unsigned i = 0; i < kFileCount; ++i) {
        const std::wstring name = FileName(i);
        const std::string bytes = PatternBytes(100 + i % 900, i);
        WriteBytes(source + L"\\" + name, bytes);
        if (i % 2 == 0) {
            WriteBytes(game.folder + name, "installed " + std::to_string(i));
        }
        updated.emplace_back(Utf8(name), bytes);
        targets.push_back(game.folder + name);
    }
    game.exe = scene.Package(source, L"pkg-kill", title, L"1.02");
    Check(!game.exe.empty(), "the package builder made the package");
    game.before = ReadState(game.folder, game.list);
    game.after = game.before;
    for (const auto& [name, bytes] : updated) {
        game.after.files[name] = bytes;
    }
    game.after.files["SystemInfo.json"] = SavedSystemInfo("1.02");
    game.after.list = ListText(game.folder, targets);
    return game;
}

// What a forced end left in the game's folder, which decides what the next start does.
enum class Leftover { nothing, staging, journal, committedJournal };

Leftover LeftoverIn(const CKillGame& game) {
    const std::wstring journal = game.folder + L"VarnelUpdate.journal";
    if (Exists(journal)) {
        const std::string text = ReadFileBytes(std::filesystem::path(journal));
        return text.ends_with(kCommitRecord) ? Leftover::committedJournal : Leftover::journal;
    }
    return Exists(game.folder + L"VarnelUpdate.staging") ? Leftover::staging : Leftover::nothing;
}

// What was left, for the log: how far the run had got shows in the staging folder, which
// holds the staged files (e<i>) until they are moved and the old files (b<i>) after.
std::string Describe(Leftover leftover, const CKillGame& game) {
    if (leftover == Leftover::nothing) {
        return "nothing";
    }
    unsigned staged = 0;
    unsigned backups = 0;
    for (const std::string& name :
         FolderNames(std::filesystem::path(game.folder + L"VarnelUpdate.staging"))) {
        staged += name[0] == 'e' ? 1 : 0;
        backups += name[0] == 'b' ? 1 : 0;
    }
    const char* what = leftover == Leftover::staging   ? "the staging folder, no journal"
                       : leftover == Leftover::journal ? "a journal without the commit record"
                                                       : "a journal with the commit record";
    return std::string(what) + " (" + std::to_string(staged) + " staged files and " +
           std::to_string(backups) + " old files in the staging folder)";
}

// One forced end: where it is aimed, and the condition, polled every `intervalMs` from the
// click on, that tells the run has got there.
struct CKillPoint {
    const char* what;
    std::function<bool()> reached;
    DWORD intervalMs;
    Leftover aim;
};

// Clicks 更新 and ends the updater by force as soon as `point` is reached. False when the
// run ended or showed a message first.
bool ClickAndKill(CUpdaterProcess& updater, HWND dialog, const CKillPoint& point) {
    ClickUpdate(dialog);
    const double start = Seconds();
    double lastLook = start;
    while (Seconds() - start < kRunTimeoutMs / 1000.0) {
        if (point.reached()) {
            Check(updater.Terminate(), "the updater ended by force");
            return true;
        }
        // Looking for windows costs more than the condition: every tenth of a second.
        if (Seconds() - lastLook >= 0.1) {
            lastLook = Seconds();
            if (updater.HasEnded() || WaitForWindow(updater, false, dialog, 0)) {
                return false;
            }
        }
        ::Sleep(point.intervalMs);
    }
    return false;
}

// Forces the game's update to end at each point in turn, each time starting the updater
// again: the run that stages, then three points of the commit. Every start after a kill
// must find what the kill left and say what it did with it, and the game must then be
// exactly as before (undone) or exactly as after (finished), with nothing of the run left.
void KilledRuns(CUpdateScene& scene) {
    std::printf("- runs of a %u-file package ended by force, each followed by a new start\n",
                kFileCount);
    const CKillGame game = MakeKillGame(scene);
    if (game.exe.empty()) {
        return;
    }
    const std::wstring journal = game.folder + L"VarnelUpdate.journal";
    // The new file at the middle of the moves (an odd index: not installed before).
    const std::wstring middle = game.folder + FileName(kFileCount / 2 + 1);

    auto updater = std::make_unique<CUpdaterProcess>(game.exe);
    HWND dialog = WaitForWindow(*updater, true, nullptr, kStartTimeoutMs);
    Check(dialog != nullptr, "the update dialog appeared");
    if (!dialog) {
        return;
    }

    int stagedPercent = -1;
    ULONGLONG journalBytes = 0;
    const std::vector<CKillPoint> points = {
        {"while it stages",
         [&] {
             stagedPercent = ProgressPos(dialog);
             return stagedPercent > 0;
         },
         20, Leftover::staging},
        {"as the journal appears", [&] { return Exists(journal); }, 1, Leftover::journal},
        {"midway through the moves", [&] { return Exists(middle); }, 1, Leftover::journal},
        {"after the commit record",
         [&] {
             WIN32_FILE_ATTRIBUTE_DATA data;
             if (!::GetFileAttributesExW(journal.c_str(), GetFileExInfoStandard, &data)) {
                 return journalBytes != 0; // seen before, so gone: the kill came late
             }
             const ULONGLONG bytes = (ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
             if (journalBytes == 0) {
                 journalBytes = bytes; // complete as it appears: moved in whole
             }
             return bytes > journalBytes;
         },
         1, Leftover::committedJournal},
    };

    bool finished = false;
    for (const CKillPoint& point : points) {
        const double clicked = Seconds();
        const bool killed = ClickAndKill(*updater, dialog, point);
        std::printf("  killed %s, %.2f s after the click: ", point.what, Seconds() - clicked);
        Check(killed, std::string("the run was still going ") + point.what);
        if (!killed) {
            return;
        }
        if (point.aim == Leftover::staging) {
            Check(stagedPercent < 100,
                  "the bar was short of 100 at the kill, got " + std::to_string(stagedPercent));
        }
        const Leftover leftover = LeftoverIn(game);
        std::printf("%s left\n", Describe(leftover, game).c_str());
        Check(leftover == point.aim, std::string("the kill landed ") + point.what);
        if (leftover == Leftover::nothing) {
            return;
        }
        const bool finishes = leftover == Leftover::committedJournal;
        finished = finishes;

        updater = std::make_unique<CUpdaterProcess>(game.exe);
        HWND box = WaitForWindow(*updater, false, nullptr, kStartTimeoutMs);
        Check(box != nullptr, "the next start showed a message");
        if (!box) {
            return;
        }
        CheckText(SettledMessageText(box, kEndTimeoutMs), finishes ? kFinished : kUndone,
                  "the next start's message");
        CheckState(ReadState(game.folder, game.list), finishes ? game.after : game.before,
                   finishes ? "the game is exactly as after the update"
                            : "the game is exactly as before the update");
        Check(!Exists(game.list + L".VarnelUpdate-new") &&
                  !Exists(game.list + L".VarnelUpdate-old"),
              "nothing of the run is left beside the uninstall list");
        Check(PressButton(box, IDOK), "answer the message");
        if (finishes) {
            break;
        }
        dialog = WaitForWindow(*updater, true, nullptr, kStartTimeoutMs);
        Check(dialog != nullptr, "the start went on to the update dialog");
        if (!dialog) {
            return;
        }
    }

    if (!finished) {
        return; // no kill reached the commit record (reported above)
    }
    // The update is in place: the start goes on to tell so, and leaves it as it is.
    HWND box = WaitForWindow(*updater, false, nullptr, kStartTimeoutMs);
    Check(box != nullptr, "the start went on to a message");
    if (!box) {
        return;
    }
    CheckText(SettledMessageText(box, kEndTimeoutMs), kAlreadyInstalled,
              "the message after finishing");
    Check(PressButton(box, IDOK), "answer the message");
    Check(updater->WaitForEnd(kEndTimeoutMs), "the updater ended");
    CheckState(ReadState(game.folder, game.list), game.after, "the game stays as after the update");
}

// --- a file another program holds
// ----------------------------------------------------------------

// A file that this program keeps open without sharing it, as a running game or an editor
// may; the updater cannot move it away while it is held.
class CHeldFile {
public:
    explicit CHeldFile(const std::wstring& path)
        : m_file(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~CHeldFile() { Release(); }
    CHeldFile(const CHeldFile&) = delete;
    CHeldFile& operator=(const CHeldFile&) = delete;

    bool Holds() const { return m_file != INVALID_HANDLE_VALUE; }
    void Release() {
        if (Holds()) {
            ::CloseHandle(m_file);
            m_file = INVALID_HANDLE_VALUE;
        }
    }

private:
    HANDLE m_file;
};

// The programs the Restart Manager names as holding `path`, joined as the updater joins
// them, or the updater's stand-in when it names none. Wine's Restart Manager answers every
// call with success and an empty list, so under Wine this is always the stand-in.
std::wstring HoldersText(const std::wstring& path) {
    std::wstring text;
    DWORD session = 0;
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    if (::RmStartSession(&session, 0, key) == ERROR_SUCCESS) {
        LPCWSTR files[] = {path.c_str()};
        UINT needed = 0;
        UINT count = 0;
        DWORD reasons = 0;
        if (::RmRegisterResources(session, 1, files, 0, nullptr, 0, nullptr) == ERROR_SUCCESS &&
            ::RmGetList(session, &needed, &count, nullptr, &reasons) == ERROR_MORE_DATA) {
            std::vector<RM_PROCESS_INFO> processes(needed);
            count = needed;
            if (::RmGetList(session, &needed, &count, processes.data(), &reasons) ==
                ERROR_SUCCESS) {
                for (UINT i = 0; i < count; ++i) {
                    text += (text.empty() ? L"" : L"、") + std::wstring(processes[i].strAppName);
                }
            }
        }
        ::RmEndSession(session);
    }
    std::printf("  the Restart Manager names as holders: %s\n",
                text.empty() ? "nobody" : Utf8(text).c_str());
    return text.empty() ? kUnknownProgram : text;
}

void HeldFile(CUpdateScene& scene) {
    std::printf("- a file held open without sharing: held throughout, then held for a moment\n");
    const std::wstring title = L"Varnel 使用中テスト " + scene.Tag();
    const std::wstring game = scene.Game(L"game-held", title, "1.01", L"pkg-held");
    const std::wstring list = scene.PackageFolder(L"pkg-held") + L"\\list.json";
    const std::wstring source = scene.SourceFolder(L"src-held");
    const std::vector<std::wstring> names = {L"a.txt", L"b.txt", L"c.txt"};
    std::vector<std::wstring> targets;
    for (const std::wstring& name : names) {
        WriteBytes(source + L"\\" + name, "new " + Utf8(name));
        targets.push_back(game + name);
    }
    WriteBytes(game + L"a.txt", "installed a");
    WriteBytes(game + L"b.txt", "installed b");
    const std::wstring exe = scene.Package(source, L"pkg-held", title, L"1.02");
    Check(!exe.empty(), "the package builder made the package");
    const CGameState before = ReadState(game, list);
    CGameState after = before;
    for (const std::wstring& name : names) {
        after.files[Utf8(name)] = "new " + Utf8(name);
    }
    after.files["SystemInfo.json"] = SavedSystemInfo("1.02");
    after.list = ListText(game, targets);

    {
        CHeldFile held(game + L"b.txt");
        Check(held.Holds(), "b.txt is held");
        const std::wstring holders = HoldersText(game + L"b.txt");
        CUpdaterProcess updater(exe);
        HWND dialog = WaitForWindow(updater, true, nullptr, kStartTimeoutMs);
        Check(dialog != nullptr, "the update dialog appeared");
        if (!dialog) {
            return;
        }
        const double start = Seconds();
        ClickUpdate(dialog);
        HWND box = WaitForWindow(updater, false, dialog, kRunTimeoutMs);
        const double waited = Seconds() - start;
        Check(box != nullptr, "the in-use message appeared");
        if (!box) {
            return;
        }
        std::printf("  the message came %.2f s after the click\n", waited);
        CheckText(SettledMessageText(box, kEndTimeoutMs),
                  game + L"b.txt は他のプログラムが使用中です。\n" + holders +
                      L" を終了してから再度実行してください。",
                  "in-use message");
        Check(waited >= kHeldFileWaitSeconds, "the run looked again for 5 s before giving up");
        // Released only to be read: the run is over, its message waits for an answer.
        held.Release();
        CheckState(ReadState(game, list), before, "nothing changed");
        Check(PressButton(box, IDOK), "answer the message");
        Check(PollUntil([&] { return IsItemEnabled(dialog, IDCANCEL); }, kEndTimeoutMs),
              "閉じる enabled after the run");
        Check(PressButton(dialog, IDCANCEL), "press 閉じる");
        Check(updater.WaitForEnd(kEndTimeoutMs), "closing ends the updater");
        CheckState(ReadState(game, list), before, "nothing changed after closing");
    }

    {
        CHeldFile held(game + L"b.txt");
        Check(held.Holds(), "b.txt is held again");
        CUpdaterProcess updater(exe);
        HWND dialog = WaitForWindow(updater, true, nullptr, kStartTimeoutMs);
        Check(dialog != nullptr, "the update dialog appeared");
        if (!dialog) {
            return;
        }
        ClickUpdate(dialog);
        ::Sleep(kShortHoldMs);
        Check(WaitForWindow(updater, false, dialog, 0) == nullptr &&
                  !Exists(game + L"VarnelUpdate.staging"),
              "the run waits for the held file, nothing staged");
        held.Release();
        HWND box = WaitForWindow(updater, false, dialog, kRunTimeoutMs);
        Check(box != nullptr, "a message appeared");
        if (!box) {
            return;
        }
        CheckText(SettledMessageText(box, kEndTimeoutMs), kDone,
                  "once the file is free the run completes");
        CheckState(ReadState(game, list), after, "the game is as after the update");
        Check(PressButton(box, IDOK), "answer the message");
        Check(PollUntil([&] { return IsItemEnabled(dialog, IDCANCEL); }, kEndTimeoutMs),
              "閉じる enabled after the run");
        Check(PressButton(dialog, IDCANCEL), "press 閉じる");
        Check(updater.WaitForEnd(kEndTimeoutMs), "closing ends the updater");
    }
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::printf("usage: varnel_interrupt_e2e <VarnelUpdate.exe> <updpack.exe> <request|->\n");
        return 2;
    }
    {
        CUpdateScene scene(WindowsPath(argv[1]), WindowsPath(argv[2]));
        HeldFile(scene);
        KilledRuns(scene);
    }
    std::printf(g_failures == 0 ? "interrupt e2e: all passed\n" : "interrupt e2e: %d failed\n",
                g_failures);
    return g_failures == 0 ? 0 : 1;
}
