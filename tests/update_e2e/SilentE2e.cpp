// Unattended runs of the real updater under Wine: /silent with /log=, as a launcher would
// start it, for the outcomes a launcher acts on. Each run must end by itself: a window or
// a message box would wait for a click that never comes, and the run would be cut off by
// its time limit instead of giving its exit code.
//
// Usage: varnel_silent_e2e <VarnelUpdate.exe> <updpack.exe> [request file, unused]
// Unix paths are taken as Z: paths.
#include "../support/TestFiles.h"
#include "E2eChecks.h"
#include "UpdateScene.h"
#include "UpdaterProcess.h"
#include "WindowProbe.h"

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Limit for one unattended run; a result of -1 from RunToEnd is taken to mean the run did not end
// by itself within it.
constexpr DWORD kRunTimeoutMs = 120000;

// Wraps a path in double quotes so that a path with spaces stays one argument on the command line.
std::wstring Quoted(const std::wstring& text) {
    return L"\"" + text + L"\"";
}

std::string Read(const std::wstring& path) {
    return ReadFileBytes(std::filesystem::path(path));
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// One unattended run with its log at `log`; its exit code.
int RunSilently(const std::wstring& exe, const std::wstring& log, const char* what) {
    const int code = RunToEnd(Quoted(exe) + L" /SILENT /log=" + Quoted(log), kRunTimeoutMs);
    Check(code != -1, std::string(what) + ": the run ended by itself");
    return code;
}

void CheckCode(int code, int expected, const char* what) {
    Check(code == expected, std::string(what) + ": exit code " + std::to_string(code) +
                                ", expected " + std::to_string(expected));
}

void CheckLogged(const std::string& log, const std::string& line, const char* what) {
    Check(Contains(log, line), std::string(what) + ": the log has \"" + line + "\"");
}

// Builds one package taking the game from 1.01 to 1.02 and runs it in an order the checks need:
// game running (11), package missing and then cut off (14), the real update (0), then the same
// package again (10). The last step only holds because the update before it recorded 1.02.
void Outcomes(CUpdateScene& scene) {
    const std::wstring title = L"Varnel 無人 " + scene.Tag();
    const std::wstring game = scene.Game(L"game-silent", title, "1.01", L"pkg-silent");
    const std::wstring source = scene.SourceFolder(L"src-silent");
    WriteBytes(source + L"\\a.bin", PatternBytes(5000, 1));
    WriteBytes(source + L"\\b.bin", PatternBytes(70000, 2));
    const std::wstring exe = scene.Package(source, L"pkg-silent", title, L"1.02");
    Check(!exe.empty(), "the package builder made the package");
    const std::wstring package = scene.PackageFolder(L"pkg-silent");
    const std::wstring archive = package + L"\\update.dat";
    // The complete archive, kept so that update.dat can be deleted and cut short and then written
    // back before the real update.
    const std::string packed = Read(archive);
    const std::wstring logs = scene.SourceFolder(L"logs");

    std::printf("- the game running\n");
    {
        // A mutex held under this name stands for the running game. The updater is expected to
        // find it by this name and stop with exit code 11.
        const std::wstring mutexName = L"VarnelUpdateE2E-pkg-silent-" + scene.Tag();
        // Created with initial ownership, so this thread owns the mutex for the whole run.
        HANDLE running = ::CreateMutexW(nullptr, TRUE, mutexName.c_str());
        Check(running != nullptr, "the game's mutex is held");
        const std::wstring log = logs + L"\\running.log";
        CheckCode(RunSilently(exe, log, "game running"), 11, "game running");
        CheckLogged(Read(log), "failure: ゲームを終了してから再度実行してください。",
                    "game running");
        CheckLogged(Read(log), "end: game-running, exit code 11", "game running");
        // Released and closed only if it was created; the ownership taken at creation is released
        // before the handle is closed.
        if (running) {
            ::ReleaseMutex(running);
            ::CloseHandle(running);
        }
    }

    std::printf("- the package missing, then damaged\n");
    {
        ::DeleteFileW(archive.c_str());
        // With update.dat gone, opening it fails. Exit code 14 is used both here and for a damaged
        // package.
        const std::wstring log = logs + L"\\missing.log";
        CheckCode(RunSilently(exe, log, "package missing"), 14, "package missing");
        // The system's own code and text for the file that is not there.
        CheckLogged(Read(log), "failure: アップデートデータがありません。 (Win32 error 2: ",
                    "package missing");

        // Drops the last 1000 bytes of the archive but keeps its start. The folder snapshot taken
        // before the run must match afterwards, so nothing may have been installed in part.
        WriteBytes(archive, packed.substr(0, packed.size() - 1000));
        const auto before = FolderState(std::filesystem::path(game));
        const std::wstring cut = logs + L"\\damaged.log";
        CheckCode(RunSilently(exe, cut, "package cut off"), 14, "package cut off");
        CheckLogged(Read(cut), "end: package-missing-or-damaged, exit code 14", "package cut off");
        Check(FolderState(std::filesystem::path(game)) == before, "the game is as before");
        // Puts the complete archive back so the next block updates from an undamaged package.
        WriteBytes(archive, packed);
    }

    std::printf("- the update, unattended\n");
    {
        const std::wstring log = logs + L"\\done.log";
        CheckCode(RunSilently(exe, log, "update"), 0, "update");
        Check(Read(game + L"a.bin") == PatternBytes(5000, 1), "a.bin installed");
        Check(Read(game + L"b.bin") == PatternBytes(70000, 2), "b.bin installed");
        // The recorded 1.02 is what makes the final run report already-installed.
        Check(Contains(Read(game + L"SystemInfo.json"), "\"Version\": \"1.02\""),
              "the new version recorded");
        const std::string text = Read(log);
        // The game path ends with a separator (game + L"a.bin" is a file inside it), so each
        // logged path is this folder followed directly by the file name.
        const std::string folder = Utf8(game);
        CheckLogged(text, "installation folder: " + folder, "update");
        CheckLogged(text, "staged " + folder + "a.bin (5000 bytes)", "update");
        CheckLogged(text, "staged " + folder + "b.bin (70000 bytes)", "update");
        CheckLogged(text, "committed " + folder + "b.bin", "update");
        CheckLogged(text, "message: アップデートが完了しました。", "update");
        // The trailing CRLF checks that the end line was written out in full.
        CheckLogged(text, "end: done, exit code 0\r\n", "update");
    }

    std::printf("- the same package again, logged in the temporary folder\n");
    {
        // GetTempPathW returns the path with a trailing backslash, so the log name is appended
        // directly. Without /log= the updater writes to this file.
        wchar_t temp[MAX_PATH + 1] = {};
        ::GetTempPathW(MAX_PATH + 1, temp);
        const std::wstring defaultLog = std::wstring(temp) + L"VarnelUpdate.log";
        // The size before the run is recorded so that only the lines this run appends are
        // searched, not those from earlier runs.
        const size_t before = Read(defaultLog).size();
        const int code = RunToEnd(Quoted(exe) + L" /silent", kRunTimeoutMs);
        CheckCode(code, 10, "already installed");
        const std::string added = Read(defaultLog).substr(before);
        CheckLogged(added, "failure: 既にこのバージョンはインストールされています。",
                    "already installed");
        CheckLogged(added, "end: already-installed, exit code 10", "already installed");
    }
}

} // namespace

// The optional third argument is accepted but never read.
int wmain(int argc, wchar_t** argv) {
    if (argc != 3 && argc != 4) {
        std::printf("usage: varnel_silent_e2e <VarnelUpdate.exe> <updpack.exe> [request]\n");
        return 2;
    }
    {
        // The scene lives in its own block, so it is destroyed before the summary is printed.
        CUpdateScene scene(WindowsPath(argv[1]), WindowsPath(argv[2]));
        Outcomes(scene);
    }
    std::printf(g_failures == 0 ? "silent e2e: all passed\n" : "silent e2e: %d failed\n",
                g_failures);
    return g_failures == 0 ? 0 : 1;
}
