// The updater end to end under Wine: the real executable in package folders made here,
// with its game registered in the 32-bit uninstall registry by reg.exe, driven from
// outside through its windows. Every updater started here ends before this program does.
//
// Usage: varnel_e2e <VarnelUpdate.exe>   (a Unix path is taken as one on drive Z:)
#include "../support/TestFiles.h"
#include "E2eChecks.h"
#include "FolderTree.h"
#include "UpdaterProcess.h"
#include "WindowProbe.h"

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr DWORD kStartTimeoutMs = 60000; // a process's first window, Wine's start included
// Bounds every wait for a process to finish, the reg.exe runs of CScene included, while
// kStartTimeoutMs bounds the wait for a first window.
constexpr DWORD kEndTimeoutMs = 30000;

// Expected message-box texts, compared character for character by CheckText: kNoMutexName for a
// package without update.sc, and kGameRunning when the mutex named in update.sc already exists.
const wchar_t kNoMutexName[] = L"Mutex Name が指定されていません。";
const wchar_t kGameRunning[] = L"ゲームを終了してから再度実行してください。";
const wchar_t kNotInstalled[] = L"ゲームがインストールされていません。";
const wchar_t kSystemInfoMissing[] = L"インストールフォルダに「SystemInfo.json」がありません。";
// The adjacent literals join into one string, and its embedded \n is part of the text the box must
// show.
const wchar_t kSystemInfoDamaged[] =
    L"インストールフォルダに「SystemInfo."
    L"json」が壊れています。\nゲームを再インストールしてください。";
// Each game's title is appended as the subkey name, and both the add and the delete pass /reg:32,
// so they act on the same registry view.
const wchar_t kUninstallKey[] = L"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// The installed file in compact form. kSavedSystemInfo holds the same members, the non-ASCII
// "Extra" one included, in the four-space layout NormalStartAndSecondCopy expects after the
// updater rewrites the file.
const char kInstalledSystemInfo[] =
    R"({"System":{"Version":"1.01","UnInstList":"list.json"},"Extra":"ゲーム"})";
const char kSavedSystemInfo[] = "{\n"
                                "    \"System\": {\n"
                                "        \"Version\": \"1.01\",\n"
                                "        \"UnInstList\": \"list.json\"\n"
                                "    },\n"
                                "    \"Extra\": \"ゲーム\"\n"
                                "}";

// A SystemInfo.json whose System nests `levels` arrays deep in all.
std::string DeeplyNestedSystemInfo(int levels) {
    // For example, levels 3 gives {"System":[[1]]}: the root object plus two arrays.
    return "{\"System\":" + std::string(static_cast<size_t>(levels - 1), '[') + "1" +
           std::string(static_cast<size_t>(levels - 1), ']') + "}";
}

// Binary mode writes the bytes unchanged and truncates any existing file, and the wide path keeps
// non-ASCII folder names intact.
void WriteBytes(const std::wstring& path, const std::string& bytes) {
    std::ofstream(std::filesystem::path(path), std::ios::binary)
        .write(bytes.data(), std::streamsize(bytes.size()));
}

// update.sc as the package builder writes it.
void WriteUpdateSc(const std::wstring& path, const std::wstring& text) {
    WriteBytes(path, Utf16LeWithBom(text));
}

// Opening with only SYNCHRONIZE just tests whether the name exists. The handle is closed at once,
// because holding it would keep the mutex alive and make a later check report it still exists.
bool MutexExists(const std::wstring& name) {
    HANDLE mutex = ::OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
    if (mutex) {
        ::CloseHandle(mutex);
    }
    return mutex != nullptr;
}

// The scene: a work folder with packages and games, registry entries for the games.
class CScene {
public:
    explicit CScene(const std::wstring& updater) : m_updater(updater) {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        // Process id plus tick count make the folder, mutex and registry names of this run differ
        // from those of another driver or an earlier run.
        m_tag = std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(::GetTickCount());
        m_root = std::wstring(temp) + L"varnel-e2e-" + m_tag;
        ::CreateDirectoryW(m_root.c_str(), nullptr);
    }
    ~CScene() {
        // Runs after every scenario's CUpdaterProcess is gone, because the scene is the first
        // local in wmain and the updaters are locals of the scenario functions.
        for (const std::wstring& title : m_titles) {
            RunToEnd(L"reg.exe delete \"" + std::wstring(kUninstallKey) + title + L"\" /f /reg:32",
                     kEndTimeoutMs);
        }
        RemoveTree(m_root);
    }

    const std::wstring& Tag() const { return m_tag; }

    // A package folder holding the updater as `exeName`, with update.sc unless `sc` is
    // empty. Returns the executable's path.
    std::wstring Package(const std::wstring& name, const std::wstring& exeName,
                         const std::wstring& sc) {
        // NoUpdateSc calls this twice with the same folder name. The second CreateDirectoryW
        // fails, its result is ignored and the folder is reused.
        const std::wstring folder = m_root + L"\\" + name;
        ::CreateDirectoryW(folder.c_str(), nullptr);
        const std::wstring exe = folder + L"\\" + exeName;
        Check(::CopyFileW(m_updater.c_str(), exe.c_str(), FALSE) != FALSE,
              "copy the updater to " + Utf8(exe));
        // Neither call for "no-sc" writes update.sc, so the second run also finds none.
        if (!sc.empty()) {
            WriteUpdateSc(folder + L"\\update.sc", sc);
        }
        return exe;
    }
    // An installed game: its folder, with SystemInfo.json holding `systemInfo` unless null.
    std::wstring Game(const std::wstring& name, const char* systemInfo) {
        const std::wstring folder = m_root + L"\\" + name;
        ::CreateDirectoryW(folder.c_str(), nullptr);
        // A null `systemInfo` leaves the folder empty, which is the case where SystemInfo.json is
        // missing.
        if (systemInfo) {
            WriteBytes(folder + L"\\SystemInfo.json", systemInfo);
        }
        return folder;
    }
    // Registers `title` in the 32-bit view, as a 32-bit installer does.
    void Register(const std::wstring& title, const std::wstring& uninstallString) {
        // Recorded before reg.exe runs, so the destructor tries the delete even when the add
        // failed.
        m_titles.push_back(title);
        std::wstring quoted;
        for (wchar_t c : uninstallString) {
            if (c == L'"') {
                quoted += L'\\';
            }
            quoted += c;
        }
        const int code = RunToEnd(L"reg.exe add \"" + std::wstring(kUninstallKey) + title +
                                      L"\" /v UninstallString /d \"" + quoted + L"\" /f /reg:32",
                                  kEndTimeoutMs);
        Check(code == 0, "reg add for " + Utf8(title));
    }

private:
    std::wstring m_updater;
    std::wstring m_tag;
    std::wstring m_root;
    std::vector<std::wstring> m_titles;
};

// Returns the first visible dialog whose kind matches `updateDialog`, or null. Stopping once the
// process has ended means a crashed updater does not cost the full start timeout.
HWND WaitForDialog(const CUpdaterProcess& process, bool updateDialog) {
    HWND found = nullptr;
    PollUntil(
        [&] {
            for (HWND window : DialogWindowsOf(process.Id())) {
                if (IsUpdateDialog(window) == updateDialog) {
                    found = window;
                    return true;
                }
            }
            return process.HasEnded();
        },
        kStartTimeoutMs);
    return found;
}

// Expects the run to show exactly one message box with `text` and `caption`, answers it,
// and expects the process to end without showing anything else.
void ExpectOneMessageThenEnd(CUpdaterProcess& process, const std::wstring& text,
                             const std::wstring& caption) {
    Check(process.Started(), "the updater started");
    HWND box = WaitForDialog(process, false);
    Check(box != nullptr, "a message box appeared");
    if (!box) {
        return;
    }
    CheckText(MessageTextOf(box), text, "message");
    CheckText(TextOf(box), caption, "caption");
    // Counts every visible dialog of the process, so an update dialog shown next to the box fails
    // this check.
    Check(DialogWindowsOf(process.Id()).size() == 1, "the message box is the only window");
    Check(PressButton(box, IDOK), "press OK");
    // Sticky across polls: any other dialog seen before the process ends counts, even one that
    // closes again quickly. The box itself may linger until it is destroyed, hence the comparison
    // with `box`.
    bool another = false;
    const bool ended = PollUntil(
        [&] {
            for (HWND window : DialogWindowsOf(process.Id())) {
                another = another || window != box;
            }
            return process.HasEnded();
        },
        kEndTimeoutMs);
    Check(ended, "the updater ended after the message");
    Check(!another, "nothing was shown after the message");
}

// --- the scenarios
// ---------------------------------------------------------------------------------

struct CRun {
    CScene& scene;
    // gameFolder is that game's folder, whose SystemInfo.json the scenarios compare byte for byte.
    std::wstring title; // registered, with a good SystemInfo.json
    std::wstring gameFolder;
};

std::wstring UpdateSc(const std::wstring& mutex, const std::wstring& title) {
    // CRLF line endings and a fixed VERSION; the UTF-16 encoding is added by WriteUpdateSc.
    return L"[UPDATE]\r\nMUTEX=" + mutex + L"\r\nTITLE=" + title + L"\r\nVERSION=1.02\r\n";
}

void NoUpdateSc(CRun& run) {
    // Two names check that the caption follows the executable's file name. resize drops the last
    // four characters, so "VarnelUpdate.exe" gives "VarnelUpdate".
    for (const wchar_t* exeName : {L"VarnelUpdate.exe", L"ゲームパッチ.exe"}) {
        std::printf("- package without update.sc, run as %s\n", Utf8(exeName).c_str());
        const std::wstring exe = run.scene.Package(L"no-sc", exeName, L"");
        CUpdaterProcess updater(exe);
        std::wstring caption = exeName;
        caption.resize(caption.size() - 4);
        ExpectOneMessageThenEnd(updater, kNoMutexName, caption);
    }
}

void GameRunning(CRun& run) {
    std::printf("- the game holds its mutex\n");
    const std::wstring mutexName = L"VarnelE2E-Game-" + run.scene.Tag();
    // Created with initial ownership before the updater starts, so the name from update.sc already
    // exists when the updater runs. It is released only after the file has been checked.
    HANDLE game = ::CreateMutexW(nullptr, TRUE, mutexName.c_str());
    const std::wstring exe =
        run.scene.Package(L"game-running", L"VarnelUpdate.exe", UpdateSc(mutexName, run.title));
    {
        // The inner scope ends this updater, killing it if it still runs, before SystemInfo.json
        // is read.
        CUpdaterProcess updater(exe);
        ExpectOneMessageThenEnd(updater, kGameRunning, L"VarnelUpdate");
    }
    Check(ReadFileBytes(run.gameFolder + L"\\SystemInfo.json") == kInstalledSystemInfo,
          "SystemInfo.json untouched");
    ::ReleaseMutex(game);
    ::CloseHandle(game);
}

void FailsAtStart(CRun& run, const char* what, const std::wstring& folder,
                  const std::wstring& title, const wchar_t* message) {
    std::printf("- %s\n", what);
    // The folder name in the mutex name keeps each FailsAtStart call's mutex distinct within one
    // run.
    const std::wstring mutexName = L"VarnelE2E-" + folder + L"-" + run.scene.Tag();
    const std::wstring exe =
        run.scene.Package(folder, L"VarnelUpdate.exe", UpdateSc(mutexName, title));
    CUpdaterProcess updater(exe);
    ExpectOneMessageThenEnd(updater, message, L"VarnelUpdate");
    // Looked up once the run is over, while this driver holds no handle of its own to that name.
    Check(!MutexExists(mutexName), "the mutex was released");
}

void NormalStartAndSecondCopy(CRun& run) {
    std::printf("- normal start; a second copy while the dialog shows\n");
    const std::wstring mutexName = L"VarnelE2E-Normal-" + run.scene.Tag();
    const std::wstring exe =
        run.scene.Package(L"normal", L"VarnelUpdate.exe", UpdateSc(mutexName, run.title));
    // This copy must keep running through the second copy's whole run, because its mutex is what
    // makes the second one refuse.
    CUpdaterProcess first(exe);
    Check(first.Started(), "the updater started");
    HWND dialog = WaitForDialog(first, true);
    Check(dialog != nullptr, "the update dialog appeared");
    if (!dialog) {
        return;
    }
    CheckText(TextOf(::GetDlgItem(dialog, IDOK)), L"更新", "update button");
    CheckText(TextOf(::GetDlgItem(dialog, IDCANCEL)), L"閉じる", "close button");
    // Controls 1001 and 1003 are checked by class; 1000, 1004 and 1005 only for presence.
    CheckText(ClassOf(::GetDlgItem(dialog, 1001)), L"Edit", "folder control");
    CheckText(ClassOf(::GetDlgItem(dialog, 1003)), L"msctls_progress32", "progress bar");
    Check(::GetDlgItem(dialog, 1000) && ::GetDlgItem(dialog, 1004) && ::GetDlgItem(dialog, 1005),
          "title, file and percentage controls");
    Check(MutexExists(mutexName), "the mutex is held while the dialog shows");
    // Still the installed bytes, because the rewrite is expected only when the dialog closes.
    Check(ReadFileBytes(run.gameFolder + L"\\SystemInfo.json") == kInstalledSystemInfo,
          "SystemInfo.json not yet written");

    {
        // The scope ends the second copy before the first copy's state is checked.
        CUpdaterProcess second(exe);
        ExpectOneMessageThenEnd(second, kGameRunning, L"VarnelUpdate");
    }
    Check(!first.HasEnded() && ::IsWindow(dialog), "the first copy still shows its dialog");

    // Pressing this button is what should end the first copy, rewrite the file into
    // kSavedSystemInfo's layout and release the mutex.
    Check(PressButton(dialog, IDCANCEL), "press 閉じる");
    Check(PollUntil([&] { return first.HasEnded(); }, kEndTimeoutMs), "closing ends the updater");
    const std::string saved = ReadFileBytes(run.gameFolder + L"\\SystemInfo.json");
    // The message carries the bytes actually found, so a layout difference shows in the output.
    Check(saved == kSavedSystemInfo, "SystemInfo.json rewritten on close, got:\n" + saved);
    Check(!MutexExists(mutexName), "the mutex was released");
}

} // namespace

// Exits with 2 on wrong usage, 1 when any check failed and 0 otherwise.
int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::printf("usage: varnel_e2e <VarnelUpdate.exe>\n");
        return 2;
    }
    // The scene is created first, so its destructor runs last and removes registry entries and
    // folders after every scenario.
    CScene scene(WindowsPath(argv[1]));
    const std::wstring title = L"Varnel E2E ゲーム " + scene.Tag();
    const std::wstring game = scene.Game(L"game", kInstalledSystemInfo);
    // Quoted, with arguments, as installers commonly store it.
    scene.Register(title, L"\"" + game + L"\\unins000.exe\" /SILENT");
    const std::wstring noFileTitle = L"Varnel E2E no file " + scene.Tag();
    // Unquoted and without arguments, unlike the first entry; this game's folder holds no
    // SystemInfo.json.
    scene.Register(noFileTitle, scene.Game(L"game-empty", nullptr) + L"\\unins000.exe");
    const std::wstring damagedTitle = L"Varnel E2E damaged " + scene.Tag();
    // The text stops after the member name, so it cannot parse.
    scene.Register(damagedTitle, scene.Game(L"game-damaged", "{\"System\":") + L"\\unins000.exe");
    // Far deeper than any parser's recursion could go on a thread's stack.
    const std::wstring deepTitle = L"Varnel E2E deep " + scene.Tag();
    // 100,000 levels gives a file of about 200,000 bytes.
    const std::string deepSystemInfo = DeeplyNestedSystemInfo(100000);
    const std::wstring deepGame = scene.Game(L"game-deep", deepSystemInfo.c_str());
    scene.Register(deepTitle, deepGame + L"\\unins000.exe");

    // Scenarios share the scene and run in this order. NormalStartAndSecondCopy comes last because
    // it rewrites the good game's SystemInfo.json, which GameRunning expects to still hold
    // kInstalledSystemInfo.
    CRun run{scene, title, game};
    NoUpdateSc(run);
    GameRunning(run);
    FailsAtStart(run, "a title with no registry entry", L"unregistered",
                 L"Varnel E2E nobody " + scene.Tag(), kNotInstalled);
    FailsAtStart(run, "SystemInfo.json missing", L"no-file", noFileTitle, kSystemInfoMissing);
    FailsAtStart(run, "SystemInfo.json damaged", L"damaged", damagedTitle, kSystemInfoDamaged);
    FailsAtStart(run, "SystemInfo.json nested 100,000 deep", L"deep", deepTitle,
                 kSystemInfoDamaged);
    // The refusal must leave the file's bytes exactly as written.
    Check(ReadFileBytes(deepGame + L"\\SystemInfo.json") == deepSystemInfo,
          "the deep SystemInfo.json is left as it was");
    NormalStartAndSecondCopy(run);

    // In the passing case the format has no %d, and the extra argument is ignored.
    std::printf(g_failures == 0 ? "updater e2e: all passed\n" : "updater e2e: %d failed\n",
                g_failures);
    return g_failures == 0 ? 0 : 1;
}
