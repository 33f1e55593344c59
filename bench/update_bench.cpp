// The update run natively, on real files, for bench/run-bench.sh: start-up, 更新 pressed
// by a scripted dialog, the worker on its own thread copying update.dat into the game's
// folder, completion.
// Also the archive reader alone.
//
//   varnel_bench_update run <package folder> <game folder> <title> [<log file>]
//       The game's folder must hold SystemInfo.json and its uninstall list; the title is
//       the uninstall registry key update.sc names. Prints "seconds <t>":
//       the time from pressing 更新 to the worker's end and its completion. With a log
//       file the run logs there (/log=); without one it logs nowhere.
//   varnel_bench_update open <update.dat>
//       Prints "seconds <t> entries <n>" for one OpenArchive.
#include "app/VarnelApp.h"
#include "patch/ArchiveFile.h"
#include "platform/WinApp.h"
#include "res/resource.h"
#include "support/DispatchingPlatform.h"
#include "text/Conversion.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::wstring Wide(const std::filesystem::path& path) {
    return Utf8ToWide(path.string());
}

// The dialog's controls as plain records: natively there is no window to paint, and
// handing every change to the dialog's thread would measure the emulation's thread
// switches rather than the update. What the dialog's thread costs is measured under Wine.
class CRecordingPlatform : public CDispatchingPlatform {
public:
    void SetWindowTextOf(WindowHandle window, const std::wstring& text) override {
        CScriptedPlatform::SetWindowTextOf(window, text);
    }
    intptr_t SendWindowMessage(WindowHandle window, unsigned message, uintptr_t wParam,
                               intptr_t lParam) override {
        return CScriptedPlatform::SendWindowMessage(window, message, wParam, lParam);
    }
};

int Run(const std::filesystem::path& package, const std::filesystem::path& game,
        const std::string& title, const std::string& logFile) {
    CRecordingPlatform platform;
    CPlatformScope scope(platform);
    platform.modulePath = Wide(package / "VarnelUpdate.exe");
    platform.SetMachineString(L"SoftWare\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" +
                                  Utf8ToWide(title),
                              L"UninstallString", Wide(game / "unins000.exe"));
    double seconds = -1;
    platform.dialogScript = {[&](CScriptedDialog& dialog) {
        const Clock::time_point start = Clock::now();
        dialog.Press(IDOK);
        seconds = SecondsSince(start);
        dialog.Press(IDCANCEL);
    }};
    CVarnelApp app;
    const std::wstring arguments =
        logFile.empty() ? std::wstring() : L"/log=\"" + Utf8ToWide(logFile) + L"\"";
    AfxWinMain(app, arguments.c_str());

    const std::vector<CMessageBoxRecord> boxes = platform.MessageBoxes();
    if (seconds < 0 || boxes.size() != 1 || boxes[0].text != L"アップデートが完了しました。") {
        for (const CMessageBoxRecord& box : boxes) {
            std::fprintf(stderr, "message: %s\n", WideToUtf8(box.text).c_str());
        }
        std::fprintf(stderr, "the update did not complete\n");
        return 1;
    }
    std::printf("seconds %.6f\n", seconds);
    return 0;
}

int Open(const std::string& archivePath) {
    const Clock::time_point start = Clock::now();
    CArchiveFile archive;
    if (!archive.OpenArchive(CStringUTF8(archivePath.c_str()))) {
        std::fprintf(stderr, "cannot open %s\n", archivePath.c_str());
        return 1;
    }
    std::printf("seconds %.6f entries %zu\n", SecondsSince(start), archive.m_entries.size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "run" && (argc == 5 || argc == 6)) {
        return Run(argv[2], argv[3], argv[4], argc == 6 ? argv[5] : "");
    }
    if (mode == "open" && argc == 3) {
        return Open(argv[2]);
    }
    std::fprintf(stderr, "usage: varnel_bench_update run <package> <game> <title> [<log>]\n"
                         "       varnel_bench_update open <update.dat>\n");
    return 2;
}
