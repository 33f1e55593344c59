// The update end to end under Wine: packages made by the package builder, the real
// updater started in them and driven from outside through its windows as a player would,
// the files it leaves checked on disk. Every updater started here ends before this
// program does.
//
// Usage: varnel_update_e2e <VarnelUpdate.exe> <updpack.exe> <request file | ->
// The request file carries requests to the calling script (HostRequests.h); with "-"
// there is no screenshot and read-only files rely on the attribute alone. Unix paths are
// taken as Z: paths.
#include "../support/TestFiles.h"
#include "E2eChecks.h"
#include "HostRequests.h"
#include "UpdateDriving.h"
#include "UpdateScene.h"
#include "UpdaterProcess.h"
#include "WindowProbe.h"

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Each wait is bounded: a minute for a window to appear after start, five minutes for a whole run,
// and half a minute for an ending or a button to change.
constexpr DWORD kStartTimeoutMs = 60000;
constexpr DWORD kRunTimeoutMs = 300000;
constexpr DWORD kEndTimeoutMs = 30000;
// The idle check's limit is under 5% of one thread's time, so 0.1 s of processor time over a 2 s
// window already fails.
constexpr double kMaxDialogCpuShare = 0.05;
constexpr double kIdleWindowSeconds = 2.0;

// The message box texts are compared with these: one for the end of a run, and one for a start on
// a game already at the package's version.
const wchar_t kDone[] = L"アップデートが完了しました。";
const wchar_t kAlreadyInstalled[] = L"既にこのバージョンはインストールされています。";

// This keeps the text after the last backslash. With none, find_last_of gives npos and npos + 1
// wraps to 0, so the whole text is kept; data\big.bin gives big.bin.
std::wstring BaseName(const std::wstring& path) {
    return path.substr(path.find_last_of(L'\\') + 1);
}

// --- the updater's windows
// ------------------------------------------------------------------------

// The "name" values of the uninstall list's records, in order (the writer's layout).
std::vector<std::string> ListedNames(const std::wstring& listFile) {
    // This scans the raw text for each occurrence of the key rather than parsing JSON, so it
    // relies on the writer putting exactly one space after the colon.
    const std::string text = ReadFileBytes(listFile);
    std::vector<std::string> names;
    const std::string key = "\"name\": \"";
    // Each pass resumes at the closing quote of the name before, where the next find starts.
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
        std::string name;
        for (at += key.size(); at < text.size() && text[at] != '"'; ++at) {
            // A backslash is dropped and the character after it is kept as it is, so an escaped
            // backslash of a Windows path, two in the file, yields one.
            if (text[at] == '\\') {
                ++at;
            }
            name += text[at];
        }
        names.push_back(name);
    }
    return names;
}

// This is used where the updater must refuse to run: it shows one message box and nothing else,
// and ends once OK is pressed.
void ExpectOneMessageThenEnd(CUpdaterProcess& process, const std::wstring& text) {
    Check(process.Started(), "the updater started");
    // False asks for any window but the update dialog, so an update dialog showing up here fails
    // the next checks instead of being taken for the box.
    HWND box = WaitForWindow(process, false, nullptr, kStartTimeoutMs);
    Check(box != nullptr, "a message box appeared");
    if (!box) {
        return;
    }
    CheckText(MessageTextOf(box), text, "message");
    Check(DialogWindowsOf(process.Id()).size() == 1, "the message box is the only window");
    Check(PressButton(box, IDOK), "press OK");
    Check(PollUntil([&] { return process.HasEnded(); }, kEndTimeoutMs), "the updater ended");
}

// --- the scenarios
// ----------------------------------------------------------------------------------

struct CSourceFile {
    std::wstring path; // inside the source folder
    std::string bytes;
};

// Writes the files under a fresh source folder and returns that folder; paths use backslashes.
std::wstring MakeSource(CUpdateScene& scene, const std::wstring& name,
                        const std::vector<CSourceFile>& files) {
    const std::wstring folder = scene.SourceFolder(name);
    for (const CSourceFile& file : files) {
        // Only the parent folder itself is made, and CreateDirectoryW makes one level, so each
        // path here has at most one folder part; an existing folder is left as it is.
        const size_t slash = file.path.find_last_of(L'\\');
        if (slash != std::wstring::npos) {
            ::CreateDirectoryW((folder + L"\\" + file.path.substr(0, slash)).c_str(), nullptr);
        }
        WriteBytes(folder + L"\\" + file.path, file.bytes);
    }
    return folder;
}

void SuccessfulUpdate(CUpdateScene& scene, const CHostRequests& host) {
    std::printf("- a package of four files, one of 5 MiB, one Japanese name, a systemInfo.json\n");
    // The scene's tag makes the title, and with it the uninstall registry key, unique to this run.
    const std::wstring title = L"Varnel 更新テスト " + scene.Tag();
    const std::wstring game = scene.Game(L"game", title, "1.01", L"pkg");
    // big.bin is 5 MiB plus 3 bytes, so its size is not a whole number of MiB.
    const std::vector<CSourceFile> files = {
        {L"readme.txt", "read me\r\n"},
        {L"セーブデータ.dat", PatternBytes(3000, 1)},
        {L"data\\big.bin", PatternBytes(5 * 0x100000 + 3, 2)},
        {L"systemInfo.json", R"({"System":{"Version":"9.99","New":"新しい"},"Added":5})"},
    };
    const std::wstring exe =
        scene.Package(MakeSource(scene, L"src", files), L"pkg", title, L"1.02");
    Check(!exe.empty(), "the package builder made the package");
    const std::wstring list = scene.PackageFolder(L"pkg") + L"\\list.json";

    // The dialog is checked idle first: its captions, empty file and percentage texts, the bar at
    // 0 of a 0..100 range, and both buttons enabled.
    CUpdaterProcess updater(exe);
    HWND dialog = WaitForWindow(updater, true, nullptr, kStartTimeoutMs);
    Check(dialog != nullptr, "the update dialog appeared");
    if (!dialog) {
        return;
    }
    CheckText(TextOf(dialog), title + L" 1.02 アップデート", "window title");
    CheckText(TextOf(::GetDlgItem(dialog, 1000)), title + L" 1.02", "title line");
    CheckText(TextOf(::GetDlgItem(dialog, 1001)), game, "installation folder");
    CheckText(TextOf(::GetDlgItem(dialog, 1004)), L"", "file text before the run");
    CheckText(TextOf(::GetDlgItem(dialog, 1005)), L"", "percentage before the run");
    Check(ProgressPos(dialog) == 0, "the bar starts at 0");
    // PBM_GETRANGE with FALSE returns the upper limit of the range.
    Check(AskWindow(::GetDlgItem(dialog, 1003), PBM_GETRANGE, FALSE) == 100, "the bar ends at 100");
    Check(IsItemEnabled(dialog, IDOK) && IsItemEnabled(dialog, IDCANCEL), "both buttons enabled");

    // ClickUpdate posts the click, so the loop below can watch the dialog while the update runs.
    ClickUpdate(dialog);
    int lastPos = 0;
    bool locked = true;
    HWND box = nullptr;
    // Each pass first looks once, with timeout 0, for a window besides the dialog. The loop ends
    // on that box or on the updater's end, so a run that ends without a message leaves box null.
    PollUntil(
        [&] {
            box = WaitForWindow(updater, false, dialog, 0);
            if (box) {
                return true;
            }
            const int pos = ProgressPos(dialog);
            Check(pos >= lastPos, "the bar never moves back");
            lastPos = pos;
            // This accumulates with &&: one sight of either button enabled during the run makes it
            // false for good.
            locked = locked && !IsItemEnabled(dialog, IDOK) && !IsItemEnabled(dialog, IDCANCEL);
            return updater.HasEnded();
        },
        kRunTimeoutMs);
    Check(box != nullptr, "the completion message appeared");
    if (!box) {
        return;
    }
    Check(locked, "both buttons stayed disabled during the run");
    CheckText(MessageTextOf(box), kDone, "completion message");
    CheckText(TextOf(box), L"VarnelUpdate", "message caption");
    Check(ProgressPos(dialog) == 100, "the bar reached 100");
    CheckText(TextOf(::GetDlgItem(dialog, 1005)), L"100%", "percentage at the end");
    Check(PressButton(box, IDOK), "answer the completion message");
    Check(PollUntil([&] { return IsItemEnabled(dialog, IDCANCEL); }, kEndTimeoutMs),
          "閉じる enabled after the run");
    Check(!IsItemEnabled(dialog, IDOK), "更新 stays disabled");

    // The package's systemInfo.json is merged into SystemInfo.json (checked below), not
    // installed as it is.
    for (const CSourceFile& file : files) {
        // Files are looked for by base name directly in the game folder, so data\big.bin is
        // expected as big.bin.
        if (file.path != L"systemInfo.json") {
            Check(ReadFileBytes(game + BaseName(file.path)) == file.bytes,
                  Utf8(BaseName(file.path)) + " installed byte for byte");
        }
    }
    const std::vector<std::string> names = ListedNames(list);
    // The list starts with the one game.exe record that Game writes, so four files make five
    // records.
    Check(names.size() == files.size() + 1, "one record per file added to the uninstall list");
    // systemInfo.json is expected in the list too, though its bytes are merged rather than copied.
    for (const CSourceFile& file : files) {
        const std::string name = Utf8(game + BaseName(file.path));
        Check(std::count(names.begin(), names.end(), name) == 1, name + " listed once");
    }
    if (!names.empty()) {
        // The file text left in the dialog must match the list's last record, the file written
        // last.
        Check(Utf8(TextOf(::GetDlgItem(dialog, 1004))) == names.back(),
              "the last file written stays shown");
    }

    // Without a request file there is no screenshot, and this check passes.
    Check(!host.Available() || RequestScreenshot(dialog, host, kEndTimeoutMs),
          "the screenshot was taken");
    Check(PressButton(dialog, IDCANCEL), "press 閉じる");
    Check(PollUntil([&] { return updater.HasEnded(); }, kEndTimeoutMs), "closing ends the updater");
    const std::string saved = ReadFileBytes(game + L"SystemInfo.json");
    // The merge keeps UnInstList and Extra from the installed file. It sets Version to 1.02 rather
    // than the 9.99 in the package's file, adds the New and Added members, and writes with
    // four-space indents.
    Check(saved == "{\n"
                   "    \"System\": {\n"
                   "        \"Version\": \"1.02\",\n"
                   "        \"UnInstList\": \"list.json\",\n"
                   "        \"New\": \"新しい\"\n"
                   "    },\n"
                   "    \"Extra\": \"ゲーム\",\n"
                   "    \"Added\": 5\n"
                   "}",
          "SystemInfo.json holds the new version and the merged members, got:\n" + saved);

    std::printf("- starting the same package again\n");
    // The game is now at 1.02, so the same package must refuse to run.
    CUpdaterProcess again(exe);
    ExpectOneMessageThenEnd(again, kAlreadyInstalled);
}

// While the worker's message box waits for the player, the worker sends nothing: the
// dialog's thread has nothing to do and must use no processor time at all, where a
// polling wait would use all it gets.
void DialogThreadSleepsWhileTheWorkerWaits(HWND dialog) {
    // This measures the thread that owns the dialog window, in 100 ns units; dividing by 1e7 gives
    // seconds.
    CThreadClock clock(::GetWindowThreadProcessId(dialog, nullptr));
    Check(clock.Valid(), "the dialog thread can be measured");
    const ULONGLONG cpuBefore = clock.Used();
    const double start = Seconds();
    // Waits out kIdleWindowSeconds by wall clock; the 30 s timeout only bounds the wait.
    PollUntil([&] { return Seconds() - start >= kIdleWindowSeconds; }, kEndTimeoutMs);
    const double wall = Seconds() - start;
    const double cpu = double(clock.Used() - cpuBefore) / 1e7;
    std::printf("  dialog thread while the worker's message waits: %.3f s of processor time in "
                "%.3f s (%.1f%%)\n",
                cpu, wall, 100.0 * cpu / wall);
    // With about 2 s of wall time, the thread may use just under 0.1 s.
    Check(cpu / wall < kMaxDialogCpuShare, "the waiting dialog thread used under 5%");
}

void FailingUpdate(CUpdateScene& scene, const CHostRequests& host) {
    std::printf("- a run that meets a read-only file in the game's folder\n");
    const std::wstring title = L"Varnel 失敗テスト " + scene.Tag();
    const std::wstring game = scene.Game(L"game-fail", title, "1.01", L"pkg-fail");
    const std::vector<CSourceFile> files = {
        {L"a.txt", "new a"}, {L"b.txt", "new b"}, {L"c.txt", "new c"}};
    const std::wstring exe =
        scene.Package(MakeSource(scene, L"src-fail", files), L"pkg-fail", title, L"1.02");
    Check(!exe.empty(), "the package builder made the package");
    const std::wstring list = scene.PackageFolder(L"pkg-fail") + L"\\list.json";
    // The list is read before the run, so any change the failed run makes to it shows.
    const std::string listBefore = ReadFileBytes(list);
    // b.txt exists with old content before the run, so the package's b.txt must replace an
    // existing file that cannot be opened for writing.
    WriteBytes(game + L"b.txt", "installed b");
    // With a request file the script holds the file read-only as well; with "-" the attribute
    // alone is used.
    CReadOnlyFile readOnly(host, game + L"b.txt");
    Check(readOnly.Holds(), "b.txt cannot be opened for writing");

    CUpdaterProcess updater(exe);
    HWND dialog = WaitForWindow(updater, true, nullptr, kStartTimeoutMs);
    Check(dialog != nullptr, "the update dialog appeared");
    if (!dialog) {
        return;
    }
    ClickUpdate(dialog);
    // There is no progress polling here: the run is expected to stop at b.txt, so the next window
    // besides the dialog is the failure message.
    HWND box = WaitForWindow(updater, false, dialog, kRunTimeoutMs);
    Check(box != nullptr, "the failure message appeared");
    if (!box) {
        return;
    }
    CheckText(MessageTextOf(box), game + L"b.txt の作成に失敗しました。", "failure message");
    Check(!IsItemEnabled(dialog, IDOK) && !IsItemEnabled(dialog, IDCANCEL),
          "nothing can be pressed while the worker reports");
    // This is measured while the failure box is still open, the state the idle check is about.
    DialogThreadSleepsWhileTheWorkerWaits(dialog);
    Check(PressButton(box, IDOK), "answer the failure message");
    Check(PollUntil([&] { return IsItemEnabled(dialog, IDCANCEL); }, kEndTimeoutMs),
          "閉じる enabled after the failed run");
    Check(!IsItemEnabled(dialog, IDOK), "only 閉じる is enabled");
    // Once the message is answered, the failed run shows no second message.
    Check(WaitForWindow(updater, false, dialog, 0) == nullptr, "no further message");

    // The read-only target is refused before anything is staged.
    for (const wchar_t* name : {L"a.txt", L"c.txt", L"VarnelUpdate.staging"}) {
        // INVALID_FILE_ATTRIBUTES means the path does not exist, so neither the other files nor
        // the staging folder were made.
        Check(::GetFileAttributesW((game + name).c_str()) == INVALID_FILE_ATTRIBUTES,
              Utf8(name) + " is not written");
    }
    Check(ReadFileBytes(game + L"b.txt") == "installed b", "the read-only file is untouched");
    Check(ReadFileBytes(list) == listBefore, "the uninstall list is unchanged");

    Check(PressButton(dialog, IDCANCEL), "press 閉じる");
    Check(PollUntil([&] { return updater.HasEnded(); }, kEndTimeoutMs), "closing ends the updater");
    const std::string saved = ReadFileBytes(game + L"SystemInfo.json");
    // These are the exact bytes Game wrote at 1.01, so the file is not even rewritten.
    Check(saved == R"({"System":{"Version":"1.01","UnInstList":"list.json"},"Extra":"ゲーム"})",
          "SystemInfo.json kept byte for byte, got:\n" + saved);
}

// A Win32 path that may pass MAX_PATH, for the driver's own file calls.
std::wstring Extended(const std::wstring& path) {
    return L"\\\\?\\" + path;
}

// A game nested deep enough that the paths of its files pass MAX_PATH (260 units); the
// folder itself stays within the 260 units start-up takes from the uninstall entry.
// Staging, the commit and the uninstall list all work on paths of that length.
void LongPathUpdate(CUpdateScene& scene) {
    std::printf("- a game folder whose files' paths pass 260 characters\n");
    const std::wstring title = L"Varnel 長いパス " + scene.Tag();
    std::wstring nested = L"deep";
    // This makes m_root\deep, the first level; deeper levels are made below with long-path calls.
    scene.SourceFolder(nested);
    // Each level adds a backslash, 39 letters and an underscore, 41 units. The letter is the
    // nested text's length mod 26, so deep (4) gives e and the next level, at 45, gives t. The
    // loop stops at the first length of 200 or more, so the folder is at most 240 units and
    // SystemInfo.json's path stays within 260.
    while (scene.PackageFolder(nested).size() < 200) {
        nested += L"\\" + std::wstring(39, L'a' + wchar_t(nested.size() % 26)) + L"_";
        ::CreateDirectoryW(Extended(scene.PackageFolder(nested)).c_str(), nullptr);
    }
    // Game's own calls use plain paths, which fit because the folder is under 260 units; the
    // folder already exists, so its CreateDirectoryW has nothing to make.
    const std::wstring game = scene.Game(nested, title, "1.01", L"pkg-long");
    // The names are 61, 70 and 80 units long; with a game folder of at least 201 units, backslash
    // included, each installed path passes 260.
    const std::vector<CSourceFile> files = {
        {L"readme " + std::wstring(50, L'r') + L".txt", "read me\r\n"},
        {L"セーブデータ" + std::wstring(60, L's') + L".dat", PatternBytes(3000, 21)},
        {L"voice_" + std::wstring(70, L'v') + L".ogg", PatternBytes(3 * 0x100000 + 5, 22)},
    };
    for (const CSourceFile& file : files) {
        Check((game + file.path).size() > 260,
              Utf8(file.path) + ": its installed path passes 260 characters");
    }
    const std::wstring exe =
        scene.Package(MakeSource(scene, L"src-long", files), L"pkg-long", title, L"1.02");
    Check(!exe.empty(), "the package builder made the package");

    CUpdaterProcess updater(exe);
    HWND dialog = WaitForWindow(updater, true, nullptr, kStartTimeoutMs);
    Check(dialog != nullptr, "the update dialog appeared");
    if (!dialog) {
        return;
    }
    CheckText(TextOf(::GetDlgItem(dialog, 1001)), game, "installation folder");
    ClickUpdate(dialog);
    HWND box = WaitForWindow(updater, false, dialog, kRunTimeoutMs);
    Check(box != nullptr, "the completion message appeared");
    if (!box) {
        return;
    }
    CheckText(MessageTextOf(box), kDone, "completion message");
    Check(PressButton(box, IDOK), "answer the completion message");
    Check(PollUntil([&] { return IsItemEnabled(dialog, IDCANCEL); }, kEndTimeoutMs),
          "閉じる enabled after the run");
    Check(PressButton(dialog, IDCANCEL), "press 閉じる");
    Check(PollUntil([&] { return updater.HasEnded(); }, kEndTimeoutMs), "closing ends the updater");

    for (const CSourceFile& file : files) {
        // Reads go through the prefix, since these paths pass MAX_PATH.
        Check(ReadFileBytes(Extended(game + file.path)) == file.bytes,
              Utf8(file.path) + " installed byte for byte");
    }
    const std::vector<std::string> names =
        ListedNames(scene.PackageFolder(L"pkg-long") + L"\\list.json");
    for (const CSourceFile& file : files) {
        const std::string name = Utf8(game + file.path);
        Check(std::count(names.begin(), names.end(), name) == 1, name + " listed once");
    }
    Check(::GetFileAttributesW(Extended(game + L"VarnelUpdate.staging").c_str()) ==
              INVALID_FILE_ATTRIBUTES,
          "no staging folder is left");
    // SystemInfo.json's path stays under 260 units, so it needs no prefix.
    const std::string saved = ReadFileBytes(game + L"SystemInfo.json");
    Check(saved.find("\"Version\": \"1.02\"") != std::string::npos,
          "SystemInfo.json holds the new version, got:\n" + saved);
}

// The prefix's wineserver's processor time in seconds, from the script; -1 without one.
double WineserverSeconds(const CHostRequests& host) {
    std::string answer;
    // The script answers with two numbers, ticks and ticks per second; for example, "250 100"
    // gives 2.5 s.
    if (!host.Ask("wineserver-cpu", kEndTimeoutMs, &answer)) {
        return -1;
    }
    double ticks = 0, perSecond = 0;
    // A malformed answer, or a rate of zero or less, counts as no answer.
    if (std::sscanf(answer.c_str(), "%lf %lf", &ticks, &perSecond) != 2 || perSecond <= 0) {
        return -1;
    }
    return ticks / perSecond;
}

// The dialog thread's share of a large run, for the record. Its wait costs nothing; what
// it does is handle the worker's control changes, two per 2 MiB chunk, which Wine paints
// at once (about a millisecond each here), so the share depends on how fast the disk
// copies. Nothing else sends it anything during the run. The run is measured from the
// click to the worker's end, before the completion message box.
void DialogThreadSleepsDuringALargeRun(CUpdateScene& scene, const CHostRequests& host) {
    std::printf("- a large package (4 x 64 MiB): the dialog thread's processor time\n");
    const std::wstring title = L"Varnel 大きな更新 " + scene.Tag();
    const std::wstring game = scene.Game(L"game-large", title, "1.01", L"pkg-large");
    std::vector<CSourceFile> files;
    // Four files of 64 MiB each make 256 MiB to pack.
    for (unsigned i = 0; i < 4; ++i) {
        files.push_back({L"part" + std::to_wstring(i) + L".bin", PatternBytes(64 << 20, 10 + i)});
    }
    const std::wstring exe =
        scene.Package(MakeSource(scene, L"src-large", files), L"pkg-large", title, L"1.02");
    // The source bytes are no longer needed once packed, and clearing frees the 256 MiB held in
    // memory.
    files.clear();
    Check(!exe.empty(), "the package builder made the package");

    CUpdaterProcess updater(exe);
    HWND dialog = WaitForWindow(updater, true, nullptr, kStartTimeoutMs);
    Check(dialog != nullptr, "the update dialog appeared");
    if (!dialog) {
        return;
    }
    // The clock and wineserver figures are taken just before the click, so the span after it is
    // what is measured.
    CThreadClock clock(::GetWindowThreadProcessId(dialog, nullptr));
    Check(clock.Valid(), "the dialog thread can be measured");
    const double serverBefore = WineserverSeconds(host);
    const ULONGLONG cpuBefore = clock.Used();
    const CMeasuredRun run = ClickAndMeasure(updater, dialog, kRunTimeoutMs);
    Check(run.workerSeen, "the worker thread was seen");
    Check(run.workerEnded, "the worker ended");
    const double wall = run.wallSeconds;
    const double cpu = run.dialogCpuSeconds;
    // The difference is printed below only when the first ask succeeded.
    const double server = WineserverSeconds(host) - serverBefore;
    // These figures are printed, not held to a limit; only the idle case has one.
    std::printf("  run: %.3f s; dialog thread: %.3f s of processor time (%.1f%%)\n", wall, cpu,
                100.0 * cpu / wall);
    if (serverBefore >= 0) {
        // A polling wait would show here too: under Wine each poll is a request to the
        // wineserver, which spends the time the dialog thread spends waiting for it.
        std::printf("  wineserver: %.3f s (%.1f%%); together %.1f%%\n", server,
                    100.0 * server / wall, 100.0 * (cpu + server) / wall);
    }

    // The completion box comes after the measured span; the figure printed with it covers the time
    // from the click to this point.
    HWND box = WaitForWindow(updater, false, dialog, kRunTimeoutMs);
    Check(box != nullptr, "the completion message appeared");
    if (box) {
        std::printf("  with the completion message box: %.3f s of processor time\n",
                    double(clock.Used() - cpuBefore) / 1e7);
        CheckText(MessageTextOf(box), kDone, "completion message");
        Check(PressButton(box, IDOK), "answer the completion message");
        Check(PollUntil([&] { return IsItemEnabled(dialog, IDCANCEL); }, kEndTimeoutMs),
              "閉じる enabled after the run");
        Check(PressButton(dialog, IDCANCEL), "press 閉じる");
        Check(PollUntil([&] { return updater.HasEnded(); }, kEndTimeoutMs), "the updater ended");
    }
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::printf("usage: varnel_update_e2e <VarnelUpdate.exe> <updpack.exe> <request|->\n");
        return 2;
    }
    // A request path other than "-" is taken as a Z: path when it is a Unix path.
    const CHostRequests host(argv[3] == std::wstring(L"-") ? L"-" : WindowsPath(argv[3]));
    {
        // The scene lives in this block, so its destructor deletes the registry entries and the
        // folder tree before the summary is printed.
        CUpdateScene scene(WindowsPath(argv[1]), WindowsPath(argv[2]));
        // The scenarios run in this order, each in its own game and package folders of the one
        // scene.
        SuccessfulUpdate(scene, host);
        FailingUpdate(scene, host);
        LongPathUpdate(scene);
        DialogThreadSleepsDuringALargeRun(scene, host);
    }
    std::printf(g_failures == 0 ? "update e2e: all passed\n" : "update e2e: %d failed\n",
                g_failures);
    // The exit code is 0 only when no check failed and 1 otherwise; wrong arguments give 2.
    return g_failures == 0 ? 0 : 1;
}
