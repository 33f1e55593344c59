// The hands of the example run: starts the updater in its package folder and either
// drives it like a player (drive: 更新, the message answered, 閉じる) or only watches a
// person do so on the display (watch). Either way it reports what the updater showed and
// asks the calling script for a screenshot of the finished dialog.
//
// Usage: varnel_example_driver <VarnelUpdate.exe> <request file | -> drive|watch
// Prints "dialog: ", "message: ", "run: " and "screenshot: " lines (UTF-8); exits 0 when
// the update completed and the updater ended, 1 otherwise, 2 on a usage error.
#include "E2eChecks.h"
#include "UpdateDriving.h"
#include "UpdateScene.h"
#include "WindowProbe.h"

#include <cstdio>
#include <string>

namespace {

constexpr DWORD kStartTimeoutMs = 60000;
constexpr DWORD kRunTimeoutMs = 600000;
constexpr DWORD kEndTimeoutMs = 30000;
// How long a person at the display may take to press 更新, answer and close.
constexpr DWORD kPersonTimeoutMs = 30 * 60 * 1000;

const wchar_t kDone[] = L"アップデートが完了しました。";

void Report(const char* what, const std::wstring& text) {
    std::printf("%s: %s\n", what, Utf8(text).c_str());
    std::fflush(stdout);
}

void ReportScreenshot(HWND dialog, const CHostRequests& host) {
    std::printf("screenshot: %s\n",
                RequestScreenshot(dialog, host, kEndTimeoutMs) ? "taken" : "not taken");
    std::fflush(stdout);
}

// Answers a message that came instead of the dialog; the updater then ends by itself.
bool AnswerStartFailure(const CUpdaterProcess& updater) {
    HWND box = WaitForWindow(updater, false, nullptr, 0);
    if (!box) {
        std::printf("the updater showed no window\n");
        return false;
    }
    Report("message", MessageTextOf(box));
    PressButton(box, IDOK);
    updater.WaitForEnd(kEndTimeoutMs);
    return false;
}

bool Drive(const CUpdaterProcess& updater, HWND dialog, const CHostRequests& host) {
    const CMeasuredRun run = ClickAndMeasure(updater, dialog, kRunTimeoutMs);
    if (run.workerSeen && run.workerEnded) {
        std::printf("run: %.3f s; dialog thread %.3f s of processor time\n", run.wallSeconds,
                    run.dialogCpuSeconds);
    }
    HWND box = WaitForWindow(updater, false, dialog, kRunTimeoutMs);
    if (!box) {
        std::printf("message: none\n");
        return false;
    }
    const std::wstring text = MessageTextOf(box);
    Report("message", text);
    PressButton(box, IDOK);
    PollUntil([&] { return IsItemEnabled(dialog, IDCANCEL); }, kEndTimeoutMs);
    ReportScreenshot(dialog, host);
    PressButton(dialog, IDCANCEL);
    return text == kDone && updater.WaitForEnd(kEndTimeoutMs);
}

// Reports each message the person is shown and takes the screenshot once the last one
// is answered and 閉じる is enabled, before the person closes the dialog.
bool Watch(const CUpdaterProcess& updater, HWND dialog, const CHostRequests& host) {
    std::printf("waiting for you: press 更新, answer the message, then 閉じる\n");
    std::fflush(stdout);
    HWND reported = nullptr;
    bool completed = false;
    bool shot = false;
    PollUntil(
        [&] {
            HWND box = WaitForWindow(updater, false, dialog, 0);
            if (box && box != reported) {
                reported = box;
                const std::wstring text = MessageTextOf(box);
                Report("message", text);
                completed = completed || text == kDone;
            }
            if (reported && !box && !shot && IsItemEnabled(dialog, IDCANCEL)) {
                shot = true;
                ReportScreenshot(dialog, host);
            }
            return updater.HasEnded();
        },
        kPersonTimeoutMs);
    return completed && updater.HasEnded();
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring mode = argc == 4 ? argv[3] : L"";
    if (mode != L"drive" && mode != L"watch") {
        std::printf("usage: varnel_example_driver <VarnelUpdate.exe> <request|-> drive|watch\n");
        return 2;
    }
    const CHostRequests host(argv[2] == std::wstring(L"-") ? L"-" : WindowsPath(argv[2]));
    CUpdaterProcess updater(WindowsPath(argv[1]));
    if (!updater.Started()) {
        std::printf("the updater did not start\n");
        return 1;
    }
    HWND dialog = WaitForWindow(updater, true, nullptr, kStartTimeoutMs);
    if (!dialog) {
        AnswerStartFailure(updater);
        return 1;
    }
    Report("dialog", TextOf(dialog));
    const bool completed =
        mode == L"drive" ? Drive(updater, dialog, host) : Watch(updater, dialog, host);
    return completed ? 0 : 1;
}
