// The update dialog at one display scaling, under Wine: the real updater runs an update
// into a game whose files have long paths, and once it is done every text of its
// dialog is measured against its control in the dialog's own font, and the current
// file's line is compared, pixel for pixel, with its path drawn with the middle left
// out. The calling script runs it once per DPI (the prefix's LogPixels) and keeps the
// screenshots.
//
// Usage: varnel_dialog_fit_e2e <VarnelUpdate.exe> <updpack.exe> <request file | -> <dpi>
#include "../support/TestFiles.h"
#include "E2eChecks.h"
#include "HostRequests.h"
#include "UpdateDriving.h"
#include "UpdateScene.h"
#include "UpdaterProcess.h"
#include "WindowProbe.h"

#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr DWORD kStartTimeoutMs = 60000;
constexpr DWORD kRunTimeoutMs = 120000;
constexpr DWORD kEndTimeoutMs = 30000;
constexpr int kDialogId = 102;
constexpr int kCurrentFileId = 1004;

const wchar_t kDone[] = L"アップデートが完了しました。";
const wchar_t kSentence[] = L"アップデートデータを下記のフォルダへインストールします。";

std::wstring BaseName(const std::wstring& path) {
    return path.substr(path.find_last_of(L'\\') + 1);
}

INT_PTR CALLBACK QuietDialogProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// The dialog template of the updater's own file, made into a hidden dialog of this
// process: the system gives it the font the updater's dialog gets at this DPI, which is
// what the texts are measured in (fonts do not cross processes).
class CTemplateCopy {
public:
    explicit CTemplateCopy(const std::wstring& updater)
        : m_module(::LoadLibraryExW(updater.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {
        HRSRC found =
            m_module ? ::FindResourceW(m_module, MAKEINTRESOURCEW(kDialogId), RT_DIALOG) : nullptr;
        HGLOBAL loaded = found ? ::LoadResource(m_module, found) : nullptr;
        if (loaded) {
            auto* dialogTemplate = static_cast<const DLGTEMPLATE*>(::LockResource(loaded));
            m_dialog =
                ::CreateDialogIndirectParamW(m_module, dialogTemplate, nullptr, QuietDialogProc, 0);
        }
    }
    ~CTemplateCopy() {
        if (m_dialog) {
            ::DestroyWindow(m_dialog);
        }
        if (m_module) {
            ::FreeLibrary(m_module);
        }
    }
    CTemplateCopy(const CTemplateCopy&) = delete;
    CTemplateCopy& operator=(const CTemplateCopy&) = delete;

    HWND Dialog() const { return m_dialog; }
    HFONT Font() const {
        return m_dialog ? reinterpret_cast<HFONT>(::SendMessageW(m_dialog, WM_GETFONT, 0, 0))
                        : nullptr;
    }

private:
    HMODULE m_module;
    HWND m_dialog = nullptr;
};

// A memory DC with the dialog's font selected and a 32-bit bitmap of `size`.
class CCanvas {
public:
    CCanvas(HFONT font, SIZE size) : m_size(size) {
        HDC screen = ::GetDC(nullptr);
        m_dc = ::CreateCompatibleDC(screen);
        BITMAPINFO info{};
        info.bmiHeader = {
            sizeof(BITMAPINFOHEADER), size.cx, -size.cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        m_bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_bits = static_cast<const DWORD*>(bits);
        ::ReleaseDC(nullptr, screen);
        m_oldBitmap = ::SelectObject(m_dc, m_bitmap);
        m_oldFont = ::SelectObject(m_dc, font);
    }
    ~CCanvas() {
        ::SelectObject(m_dc, m_oldFont);
        ::SelectObject(m_dc, m_oldBitmap);
        ::DeleteObject(m_bitmap);
        ::DeleteDC(m_dc);
    }
    CCanvas(const CCanvas&) = delete;
    CCanvas& operator=(const CCanvas&) = delete;

    HDC Dc() const { return m_dc; }
    // The pixels (without the unused byte) after GDI has finished drawing.
    std::vector<DWORD> Pixels() const {
        ::GdiFlush();
        std::vector<DWORD> pixels(m_bits, m_bits + size_t(m_size.cx) * size_t(m_size.cy));
        for (DWORD& pixel : pixels) {
            pixel &= 0xFFFFFF;
        }
        return pixels;
    }

private:
    SIZE m_size;
    HDC m_dc;
    HBITMAP m_bitmap;
    const DWORD* m_bits = nullptr;
    HGDIOBJ m_oldBitmap;
    HGDIOBJ m_oldFont;
};

SIZE Extent(HDC dc, const std::wstring& text) {
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    return size;
}

// `text` as DT_PATH_ELLIPSIS shortens it for a line `width` pixels wide.
std::wstring PathElided(HDC dc, const std::wstring& text, int width) {
    std::vector<wchar_t> buffer(text.begin(), text.end());
    buffer.resize(text.size() + 8, L'\0'); // DT_MODIFYSTRING may add up to four units
    RECT rect{0, 0, width, 1000};
    ::DrawTextW(dc, buffer.data(), int(text.size()), &rect,
                DT_SINGLELINE | DT_NOPREFIX | DT_PATH_ELLIPSIS | DT_MODIFYSTRING | DT_CALCRECT);
    return buffer.data();
}

// `text` drawn as the static control draws it, in the system's colours of a dialog.
std::vector<DWORD> Drawn(HFONT font, SIZE size, const std::wstring& text) {
    CCanvas canvas(font, size);
    RECT rect{0, 0, size.cx, size.cy};
    HBRUSH face = ::GetSysColorBrush(COLOR_3DFACE);
    ::FillRect(canvas.Dc(), &rect, face);
    ::SetBkColor(canvas.Dc(), ::GetSysColor(COLOR_3DFACE));
    ::SetTextColor(canvas.Dc(), ::GetSysColor(COLOR_WINDOWTEXT));
    ::DrawTextW(canvas.Dc(), text.c_str(), int(text.size()), &rect,
                DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    return canvas.Pixels();
}

// What the screen shows of `control`'s client area.
std::vector<DWORD> OnScreen(HWND control, HFONT font, SIZE size) {
    CCanvas canvas(font, size);
    POINT origin{0, 0};
    ::ClientToScreen(control, &origin);
    HDC screen = ::GetDC(nullptr);
    ::BitBlt(canvas.Dc(), 0, 0, size.cx, size.cy, screen, origin.x, origin.y, SRCCOPY);
    ::ReleaseDC(nullptr, screen);
    return canvas.Pixels();
}

size_t Differing(const std::vector<DWORD>& a, const std::vector<DWORD>& b) {
    size_t count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        count += a[i] != b[i];
    }
    return count + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

SIZE ClientSize(HWND window) {
    RECT rect{};
    ::GetClientRect(window, &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// The current file's line: its path, too long for it, shows with the middle left out
// and the file name whole.
void CheckPathLine(HWND control, HFONT font, HDC dc) {
    const std::wstring text = TextOf(control);
    const SIZE size = ClientSize(control);
    const std::wstring name = BaseName(text);
    const std::wstring elided = PathElided(dc, text, size.cx);
    std::printf("  current file: %ld px of path in %ld px, shown as \"%s\" (%ld px)\n",
                Extent(dc, text).cx, size.cx, Utf8(elided).c_str(), Extent(dc, elided).cx);
    Check(Extent(dc, text).cx > size.cx, "the path is longer than its line (the case shown)");
    Check(elided.size() > name.size() &&
              elided.compare(elided.size() - name.size(), name.size(), name) == 0,
          "the shortened path ends with the whole file name");
    Check(elided.find(L"...") != std::wstring::npos, "the shortened path shows its cut");
    Check(Extent(dc, elided).cx <= size.cx, "the shortened path fits its line");

    const std::vector<DWORD> screen = OnScreen(control, font, size);
    const size_t againstElided = Differing(screen, Drawn(font, size, elided));
    const size_t againstWhole = Differing(screen, Drawn(font, size, text));
    std::printf("  current file on screen: %zu pixels differ from the shortened path, %zu from "
                "the path cut at the edge\n",
                againstElided, againstWhole);
    Check(againstElided == 0, "the line on screen is the shortened path");
    Check(againstWhole != 0, "the line on screen is not the path cut at the edge");
}

// One static's or button's text against its client rectangle. A static as high as one
// line is measured as one line; a higher one as the lines it breaks into at its width.
void CheckFits(HWND control, HDC dc, const char* what) {
    const std::wstring text = TextOf(control);
    const SIZE size = ClientSize(control);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    SIZE need = Extent(dc, text);
    if (size.cy >= 2 * metrics.tmHeight) {
        RECT rect{0, 0, size.cx, 0};
        ::DrawTextW(dc, text.c_str(), int(text.size()), &rect,
                    DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        need = {rect.right, rect.bottom};
    }
    std::printf("  %s \"%s\": %ld x %ld px in %ld x %ld\n", what, Utf8(text).c_str(), need.cx,
                need.cy, size.cx, size.cy);
    Check(!text.empty(), std::string(what) + " has its text");
    Check(need.cx <= size.cx && need.cy <= size.cy, std::string(what) + " shows its whole text");
}

void MeasureDialog(HWND dialog, const CTemplateCopy& copy) {
    const HFONT font = copy.Font();
    Check(font != nullptr, "the template's copy has its font");
    if (!font) {
        return;
    }
    const SIZE real = ClientSize(dialog);
    const SIZE copied = ClientSize(copy.Dialog());
    std::printf("  dialog: %ld x %ld px (the template's copy here: %ld x %ld)\n", real.cx, real.cy,
                copied.cx, copied.cy);
    Check(real.cx == copied.cx && real.cy == copied.cy,
          "the copy has the dialog's size, so its font is the dialog's");

    CCanvas measuring(font, SIZE{1, 1});
    HDC dc = measuring.Dc();
    bool sawSentence = false;
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        const std::wstring type = ClassOf(child);
        const LONG style = ::GetWindowLongW(child, GWL_STYLE);
        const int id = ::GetDlgCtrlID(child);
        const std::string what = Utf8(type) + " " + std::to_string(id);
        if (lstrcmpiW(type.c_str(), L"Static") == 0) {
            if ((style & SS_TYPEMASK) == SS_ICON) {
                continue;
            }
            sawSentence = sawSentence || TextOf(child) == kSentence;
            if (id == kCurrentFileId) {
                Check((style & SS_ELLIPSISMASK) == SS_PATHELLIPSIS,
                      "the current file's line shortens paths in the middle");
                CheckPathLine(child, font, dc);
            } else {
                CheckFits(child, dc, what.c_str());
            }
        } else if (lstrcmpiW(type.c_str(), L"Button") == 0) {
            CheckFits(child, dc, what.c_str());
        }
    }
    Check(sawSentence, "the dialog shows the sentence about the folder");
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 5) {
        std::printf("usage: varnel_dialog_fit_e2e <VarnelUpdate.exe> <updpack.exe> <request|-> "
                    "<dpi>\n");
        return 2;
    }
    // Measured in the updater's pixels: this process is as DPI aware as the updater.
    ::SetProcessDPIAware();
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    const int dpi = _wtoi(argv[4]);
    HDC screen = ::GetDC(nullptr);
    const int systemDpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    std::printf("dialog fit at %d DPI\n", systemDpi);
    Check(systemDpi == dpi, "the prefix runs at " + std::to_string(dpi) + " DPI");

    const std::wstring updaterExe = WindowsPath(argv[1]);
    const CHostRequests host(argv[3] == std::wstring(L"-") ? L"-" : WindowsPath(argv[3]));
    {
        CUpdateScene scene(updaterExe, WindowsPath(argv[2]));
        // A game folder as installers make them, a few folders down: the paths are far
        // wider than the current file's line at any scaling.
        scene.SourceFolder(L"Games");
        const std::wstring title = L"ヴァーネル・クロニクル";
        const std::wstring game =
            scene.Game(L"Games\\Varnel Chronicles 製品版 " + scene.Tag(), title, "1.01", L"pkg");
        const std::wstring source = scene.SourceFolder(L"src");
        ::CreateDirectoryW((source + L"\\data").c_str(), nullptr);
        ::CreateDirectoryW((source + L"\\data\\voice").c_str(), nullptr);
        ::CreateDirectoryW((source + L"\\data\\voice\\chapter01").c_str(), nullptr);
        const std::wstring voice = L"data\\voice\\chapter01\\キャラクター音声_001.ogg";
        WriteBytes(source + L"\\" + voice, PatternBytes(300000, 3));
        const std::wstring exe = scene.Package(source, L"pkg", title, L"1.02");
        Check(!exe.empty(), "the package builder made the package");

        CUpdaterProcess updater(exe);
        HWND dialog = WaitForWindow(updater, true, nullptr, kStartTimeoutMs);
        Check(dialog != nullptr, "the update dialog appeared");
        if (dialog) {
            ClickUpdate(dialog);
            HWND box = WaitForWindow(updater, false, dialog, kRunTimeoutMs);
            Check(box != nullptr, "the completion message appeared");
            if (box) {
                CheckText(MessageTextOf(box), kDone, "completion message");
                Check(PressButton(box, IDOK), "answer the completion message");
                Check(PollUntil([&] { return IsItemEnabled(dialog, IDCANCEL); }, kEndTimeoutMs),
                      "閉じる enabled after the run");
                // Entries are installed by their file name, straight into the game's folder.
                const std::wstring installed = game + BaseName(voice);
                CheckText(TextOf(::GetDlgItem(dialog, kCurrentFileId)), installed,
                          "the current file's line holds the whole path");
                Check(ReadFileBytes(std::filesystem::path(installed)) == PatternBytes(300000, 3),
                      "the file landed byte for byte");
                ::SetForegroundWindow(dialog);
                Check(!host.Available() || RequestScreenshot(dialog, host, kEndTimeoutMs),
                      "the screenshot was taken");
                CTemplateCopy copy(updaterExe);
                Check(copy.Dialog() != nullptr, "the updater's template makes a dialog here");
                if (copy.Dialog()) {
                    MeasureDialog(dialog, copy);
                }
                Check(PressButton(dialog, IDCANCEL), "press 閉じる");
                Check(PollUntil([&] { return updater.HasEnded(); }, kEndTimeoutMs),
                      "closing ends the updater");
            }
        }
    }
    std::printf(g_failures == 0 ? "dialog fit e2e: all passed\n" : "dialog fit e2e: %d failed\n",
                g_failures);
    return g_failures == 0 ? 0 : 1;
}
