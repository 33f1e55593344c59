// Checks the updater's resources as a Windows program sees them: the dialog template
// byte for byte against the intended layout, the dialog the system builds from it, the
// icon's four images, what the manifest does to the process, the version resource, and
// the publisher's key slot.
//
//   varnel_res_checks [gtest options]   run the checks
//   varnel_res_checks --show MARKER     show the dialog until it is closed; MARKER is
//                                       created once it has been painted (for screenshots)

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ModuleResource.h"
#include "resource.h"

// The expected texts below are UTF-8 in this file; make sure the compiler read them so.
static_assert(L"更新"[0] == 0x66F4 && L"更新"[1] == 0x65B0);
static_assert(L"閉じる"[0] == 0x9589);

namespace {

// Marks controls whose text is a string; textOrdinal is compared only when text is null.
constexpr WORD kNoOrdinal = 0;
// Converted to DWORD so it compares with the 32-bit item ids of the template and with the id read
// back from GetWindowLongPtrW.
constexpr DWORD kStaticId = static_cast<DWORD>(IDC_STATIC);

// One control as the template should hold it.
struct ExpectedControl {
    DWORD id;
    const wchar_t* className; // as the system reports it
    DWORD style;
    DWORD exStyle;
    // In dialog units, as the template holds them; the created dialog's pixel rectangles are
    // derived from them through MapDialogRect.
    short x, y, cx, cy;
    const wchar_t* text; // null when the title is a resource ordinal
    WORD textOrdinal;
};

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// Kept in template order. The template test indexes items by this order, and the created-dialog
// test walks the child windows in the same order.
const ExpectedControl kControls[] = {
    {IDOK, L"Button", kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 163, 79, 50, 14, L"更新",
     kNoOrdinal},
    {IDCANCEL, L"Button", kChild | BS_PUSHBUTTON | WS_TABSTOP, 0, 216, 79, 50, 14, L"閉じる",
     kNoOrdinal},
    {kStaticId, L"Static", kChild | SS_ICON, 0, 7, 18, 18, 21, nullptr, IDR_MAINFRAME},
    {IDC_GAME_TITLE, L"Static", kChild | SS_LEFT, 0, 34, 7, 232, 8, L"", kNoOrdinal},
    {kStaticId, L"Static", kChild | SS_LEFT, 0, 34, 20, 232, 8,
     L"アップデートデータを下記のフォルダへインストールします。", kNoOrdinal},
    {IDC_INSTALL_FOLDER, L"Edit", kChild | ES_LEFT | ES_AUTOHSCROLL | ES_READONLY | WS_TABSTOP,
     WS_EX_STATICEDGE, 34, 35, 232, 14, L"", kNoOrdinal},
    {IDC_PROGRESS, L"msctls_progress32", kChild | WS_BORDER, 0, 7, 68, 259, 8, L"", kNoOrdinal},
    {IDC_CURRENT_FILE, L"Static", kChild | SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS, 0, 7, 55, 232,
     8, L"スタティック", kNoOrdinal},
    {IDC_FILE_PERCENT, L"Static", kChild | SS_RIGHT, 0, 242, 55, 18, 8, L"0%", kNoOrdinal},
};

constexpr DWORD kDialogStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kDialogExStyle = WS_EX_APPWINDOW;
constexpr short kDialogCx = 273;
constexpr short kDialogCy = 100;
constexpr wchar_t kFontFace[] = L"MS UI Gothic";
constexpr WORD kFontPoints = 9;

// The executable's own module, whose resources are the ones checked.
HINSTANCE Self() {
    return GetModuleHandleW(nullptr);
}

// Lowers each unit with towlower, so that class names compare without regard to case.
std::wstring Lower(std::wstring_view s) {
    std::wstring out(s);
    for (auto& c : out)
        c = static_cast<wchar_t>(towlower(c));
    return out;
}

// Calls WideCharToMultiByte twice: the first call, with no buffer, returns the UTF-8 byte count,
// and the second fills the resized string. It is used only to make failure messages readable.
std::string Narrow(std::wstring_view s) {
    std::string out;
    int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0,
                                nullptr, nullptr);
    out.resize(n);
    WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

// A resource's bytes, empty when it is missing.
std::string_view ResourceBytes(LPCWSTR name, LPCWSTR type) {
    HRSRC found = FindResourceW(Self(), name, type);
    if (!found)
        return {};
    HGLOBAL loaded = LoadResource(Self(), found);
    if (!loaded)
        return {};
    return {static_cast<const char*>(LockResource(loaded)), SizeofResource(Self(), found)};
}

// --- Reading a DLGTEMPLATEEX -------------------------------------------------------

// A name field of a template: absent, an ordinal, or a string.
struct SzOrOrd {
    bool ordinal = false;
    WORD number = 0;
    std::wstring text;
};

// Copies fields out with memcpy at a cursor, so no alignment is needed. A read that would pass the
// end returns a zero value and sets overrun_ instead of touching memory beyond the bytes.
class TemplateReader {
public:
    explicit TemplateReader(std::string_view bytes) : bytes_(bytes) {}

    // With 3 bytes left and a DWORD asked for, pos_ + 4 > size, so the result is 0 and overrun_ is
    // set.
    template <typename T> T Read() {
        T value{};
        if (pos_ + sizeof(T) > bytes_.size()) {
            overrun_ = true;
            return value;
        }
        std::memcpy(&value, bytes_.data() + pos_, sizeof(T));
        pos_ += sizeof(T);
        return value;
    }
    // Reads UTF-16 units up to the zero unit. An overrun read yields 0 as well, so a missing
    // terminator ends the loop at the end of the bytes.
    std::wstring ReadString() {
        std::wstring s;
        for (WORD c = Read<WORD>(); c != 0 && !overrun_; c = Read<WORD>())
            s.push_back(c);
        return s;
    }
    // 0xFFFF is followed by an ordinal, a lone 0 means the field is absent, and any other first
    // unit is the first character of a zero-terminated string.
    SzOrOrd ReadSzOrOrd() {
        SzOrOrd v;
        WORD first = Read<WORD>();
        if (first == 0xFFFF) {
            v.ordinal = true;
            v.number = Read<WORD>();
        } else if (first != 0) {
            v.text.push_back(first);
            v.text += ReadString();
        }
        return v;
    }
    // Rounds up to a multiple of 4: 22 becomes 24, and 24 stays 24. Each item of an extended
    // template starts on such a boundary.
    void AlignDword() { pos_ = (pos_ + 3) & ~size_t{3}; }
    // May move past the end without reading; overrun() then reports pos_ > size.
    void Skip(size_t n) { pos_ += n; }
    bool overrun() const { return overrun_ || pos_ > bytes_.size(); }

private:
    std::string_view bytes_;
    size_t pos_ = 0;
    bool overrun_ = false;
};

// Holds the fields of one extended item template, in the order they are read.
struct TemplateItem {
    DWORD helpId, exStyle, style;
    short x, y, cx, cy;
    DWORD id;
    SzOrOrd windowClass, title;
    WORD extraCount;
};

struct DialogTemplate {
    WORD version, signature;
    DWORD helpId, exStyle, style;
    WORD itemCount;
    short x, y, cx, cy;
    SzOrOrd menu, windowClass;
    std::wstring title;
    WORD points, weight;
    BYTE italic, charset;
    std::wstring face;
    std::vector<TemplateItem> items;
    bool overrun;
};

// Reads the extended header and, only when DS_SETFONT or DS_SHELLFONT is set, the font fields. It
// then reads itemCount items, each aligned to 4, and stops early once any read has overrun. The
// overrun flag tells the tests whether the values can be trusted.
DialogTemplate ParseTemplate(std::string_view bytes) {
    TemplateReader r(bytes);
    // Zero-initialised so that the font fields stay 0 when the style carries no font.
    DialogTemplate t{};
    t.version = r.Read<WORD>();
    t.signature = r.Read<WORD>();
    t.helpId = r.Read<DWORD>();
    t.exStyle = r.Read<DWORD>();
    t.style = r.Read<DWORD>();
    t.itemCount = r.Read<WORD>();
    t.x = r.Read<short>();
    t.y = r.Read<short>();
    t.cx = r.Read<short>();
    t.cy = r.Read<short>();
    t.menu = r.ReadSzOrOrd();
    t.windowClass = r.ReadSzOrOrd();
    t.title = r.ReadString();
    if (t.style & (DS_SETFONT | DS_SHELLFONT)) {
        t.points = r.Read<WORD>();
        t.weight = r.Read<WORD>();
        t.italic = r.Read<BYTE>();
        t.charset = r.Read<BYTE>();
        t.face = r.ReadString();
    }
    for (WORD i = 0; i < t.itemCount && !r.overrun(); ++i) {
        r.AlignDword();
        TemplateItem item{};
        item.helpId = r.Read<DWORD>();
        item.exStyle = r.Read<DWORD>();
        item.style = r.Read<DWORD>();
        item.x = r.Read<short>();
        item.y = r.Read<short>();
        item.cx = r.Read<short>();
        item.cy = r.Read<short>();
        item.id = r.Read<DWORD>();
        item.windowClass = r.ReadSzOrOrd();
        item.title = r.ReadSzOrOrd();
        item.extraCount = r.Read<WORD>();
        // extraCount is the byte count of the item's creation data, which is skipped unread.
        r.Skip(item.extraCount);
        t.items.push_back(item);
    }
    t.overrun = r.overrun();
    return t;
}

// The predefined classes a template may name by ordinal.
std::wstring ClassName(const SzOrOrd& c) {
    if (!c.ordinal)
        return c.text;
    switch (c.number) {
    case 0x0080:
        return L"Button";
    case 0x0081:
        return L"Edit";
    case 0x0082:
        return L"Static";
    case 0x0083:
        return L"ListBox";
    case 0x0084:
        return L"ScrollBar";
    case 0x0085:
        return L"ComboBox";
    }
    return L"#" + std::to_wstring(c.number);
}

TEST(DialogTemplate, HeaderHasTheStylesSizeCaptionAndFont) {
    std::string_view bytes = ResourceBytes(MAKEINTRESOURCEW(IDD_VARNEL_DIALOG), RT_DIALOG);
    ASSERT_FALSE(bytes.empty()) << "no dialog resource " << IDD_VARNEL_DIALOG;
    DialogTemplate t = ParseTemplate(bytes);
    ASSERT_FALSE(t.overrun) << "the template is shorter than its fields";
    EXPECT_EQ(t.version, 1);
    EXPECT_EQ(t.signature, 0xFFFF) << "not a DIALOGEX template";
    EXPECT_EQ(t.style, kDialogStyle);
    EXPECT_EQ(t.style & WS_SYSMENU, 0u) << "a system menu would give the caption a close box";
    EXPECT_EQ(t.exStyle, kDialogExStyle);
    EXPECT_EQ(t.x, 0);
    EXPECT_EQ(t.y, 0);
    EXPECT_EQ(t.cx, kDialogCx);
    EXPECT_EQ(t.cy, kDialogCy);
    // Both fields must be absent, that is neither an ordinal nor a string.
    EXPECT_FALSE(t.menu.ordinal || !t.menu.text.empty()) << "no menu expected";
    EXPECT_FALSE(t.windowClass.ordinal || !t.windowClass.text.empty()) << "default class expected";
    EXPECT_EQ(t.title, L"") << "the caption is set at run time";
    EXPECT_EQ(t.points, kFontPoints);
    EXPECT_EQ(t.face, kFontFace);
    EXPECT_EQ(t.italic, 0);
    EXPECT_EQ(t.charset, SHIFTJIS_CHARSET);
    EXPECT_EQ(t.items.size(), std::size(kControls));
}

TEST(DialogTemplate, EveryControlInTabOrderWithIdClassStyleRectAndText) {
    DialogTemplate t = ParseTemplate(ResourceBytes(MAKEINTRESOURCEW(IDD_VARNEL_DIALOG), RT_DIALOG));
    ASSERT_FALSE(t.overrun);
    ASSERT_EQ(t.items.size(), std::size(kControls));
    for (size_t i = 0; i < std::size(kControls); ++i) {
        const ExpectedControl& want = kControls[i];
        const TemplateItem& have = t.items[i];
        SCOPED_TRACE("control " + std::to_string(i) + " (id " +
                     std::to_string(static_cast<int>(want.id)) + ")");
        EXPECT_EQ(have.id, want.id);
        // Class names are compared without regard to case, with ordinals first mapped to names
        // through ClassName.
        EXPECT_EQ(Lower(ClassName(have.windowClass)), Lower(want.className))
            << Narrow(ClassName(have.windowClass));
        EXPECT_EQ(have.style, want.style) << std::hex << have.style << " vs " << want.style;
        EXPECT_EQ(have.exStyle, want.exStyle);
        EXPECT_EQ(have.helpId, 0u);
        EXPECT_EQ(have.x, want.x);
        EXPECT_EQ(have.y, want.y);
        EXPECT_EQ(have.cx, want.cx);
        EXPECT_EQ(have.cy, want.cy);
        // Controls with text compare their string; the icon control instead compares its resource
        // ordinal.
        if (want.text) {
            EXPECT_FALSE(have.title.ordinal);
            EXPECT_EQ(have.title.text, want.text) << Narrow(have.title.text);
        } else {
            EXPECT_TRUE(have.title.ordinal);
            EXPECT_EQ(have.title.number, want.textOrdinal);
        }
        EXPECT_EQ(have.extraCount, 0);
    }
}

// --- The dialog the system builds from the template --------------------------------

INT_PTR CALLBACK QuietDialogProc(HWND, UINT message, WPARAM, LPARAM) {
    // Returning TRUE for WM_INITDIALOG lets the system set the default focus; every other message
    // goes to the default dialog handling.
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// One dialog is built per test suite and shared by all its tests, and no message loop runs, so the
// tests query its windows directly. SetUp fails each test on its own when creation failed.
class CreatedDialog : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Common controls are registered first so that the progress bar class the template names
        // exists when the dialog is created.
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&icc);
        dialog_ = CreateDialogParamW(Self(), MAKEINTRESOURCEW(IDD_VARNEL_DIALOG), nullptr,
                                     QuietDialogProc, 0);
    }
    static void TearDownTestSuite() {
        if (dialog_)
            DestroyWindow(dialog_);
        dialog_ = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(dialog_, nullptr) << "CreateDialogParamW failed, error " << GetLastError();
    }
    // Position and size in pixels, each converted on its own as the dialog manager does
    // (converting the right edge instead may differ by a rounding).
    struct Place {
        LONG x, y, cx, cy;
    };
    // right and bottom carry cx and cy, not edges, so the mapped values are the width and height
    // in pixels.
    static Place DialogUnits(int x, int y, int cx, int cy) {
        RECT r{x, y, cx, cy};
        MapDialogRect(dialog_, &r);
        return {r.left, r.top, r.right, r.bottom};
    }
    // Reads at most 511 units, which is enough for the texts here.
    static std::wstring Text(HWND window) {
        wchar_t buffer[512] = {};
        GetWindowTextW(window, buffer, static_cast<int>(std::size(buffer)));
        return buffer;
    }

    static HWND dialog_;
};

HWND CreatedDialog::dialog_ = nullptr;

TEST_F(CreatedDialog, IsAVisiblePopupWithoutCloseBoxOrCaptionText) {
    LONG style = GetWindowLongW(dialog_, GWL_STYLE);
    LONG exStyle = GetWindowLongW(dialog_, GWL_EXSTYLE);
    EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | DS_MODALFRAME),
              WS_POPUP | WS_CAPTION | DS_MODALFRAME);
    EXPECT_EQ(style & WS_SYSMENU, 0);
    EXPECT_EQ(style & WS_CHILD, 0);
    EXPECT_EQ(exStyle & WS_EX_APPWINDOW, WS_EX_APPWINDOW);
    EXPECT_TRUE(IsWindowVisible(dialog_));
    EXPECT_EQ(Text(dialog_), L"");

    RECT client{};
    GetClientRect(dialog_, &client);
    // The client rectangle starts at 0,0, so its right and bottom are the size to compare.
    Place want = DialogUnits(0, 0, kDialogCx, kDialogCy);
    EXPECT_EQ(client.right, want.cx);
    EXPECT_EQ(client.bottom, want.cy);
}

TEST_F(CreatedDialog, UsesTheTemplateFont) {
    // WM_GETFONT returns the font the dialog manager made from the template's font fields.
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog_, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    LOGFONTW logFont{};
    ASSERT_NE(GetObjectW(font, sizeof(logFont), &logFont), 0);
    EXPECT_STREQ(logFont.lfFaceName, kFontFace);
}

TEST_F(CreatedDialog, ChildrenInTemplateOrderWithIdClassStyleTextAndPlace) {
    // GW_CHILD gives the top child and GW_HWNDNEXT walks the z-order, which for a created dialog
    // follows the template order.
    HWND child = GetWindow(dialog_, GW_CHILD);
    for (size_t i = 0; i < std::size(kControls); ++i, child = GetWindow(child, GW_HWNDNEXT)) {
        const ExpectedControl& want = kControls[i];
        SCOPED_TRACE("control " + std::to_string(i) + " (id " +
                     std::to_string(static_cast<int>(want.id)) + ")");
        ASSERT_NE(child, nullptr) << "fewer child windows than controls";

        EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(child, GWLP_ID)), want.id);
        wchar_t className[64] = {};
        GetClassNameW(child, className, static_cast<int>(std::size(className)));
        EXPECT_EQ(Lower(className), Lower(want.className)) << Narrow(className);

        DWORD wantStyle = want.style;
        const DWORD wantExStyle = want.exStyle;
        if (want.id == IDC_PROGRESS) {
            // The progress bar draws its frame itself and clears WS_BORDER when created.
            wantStyle &= ~WS_BORDER;
        }
        DWORD style = static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE));
        DWORD exStyle = static_cast<DWORD>(GetWindowLongW(child, GWL_EXSTYLE));
        // Checked as contained bits, because the system may add style bits of its own when it
        // creates a control.
        EXPECT_EQ(style & wantStyle, wantStyle) << std::hex << style;
        EXPECT_EQ(exStyle & wantExStyle, wantExStyle) << std::hex << exStyle;

        RECT place{};
        GetWindowRect(child, &place);
        // The RECT is passed as two POINTs, turning screen coordinates into the dialog's client
        // coordinates.
        MapWindowPoints(HWND_DESKTOP, dialog_, reinterpret_cast<POINT*>(&place), 2);
        Place expected = DialogUnits(want.x, want.y, want.cx, want.cy);
        EXPECT_EQ(place.left, expected.x);
        EXPECT_EQ(place.top, expected.y);
        if (want.text) {
            // A picture control takes the size of its icon; the others keep the template's.
            EXPECT_EQ(place.right - place.left, expected.cx);
            EXPECT_EQ(place.bottom - place.top, expected.cy);
            EXPECT_EQ(Text(child), want.text) << Narrow(Text(child));
        } else {
            // The icon control has no text to compare, and its size follows its icon, so only its
            // position and the icon it shows are checked.
            EXPECT_NE(SendMessageW(child, STM_GETICON, 0, 0), 0) << "the picture shows no icon";
        }
    }
    // After the last expected control there must be no further sibling.
    EXPECT_EQ(child, nullptr) << "more child windows than controls";
}

TEST_F(CreatedDialog, UpdateButtonIsTheDefaultAndFirstTabStop) {
    // The high word reports DC_HASDEFID and the low word holds the default button's id.
    LRESULT def = SendMessageW(dialog_, DM_GETDEFID, 0, 0);
    EXPECT_EQ(HIWORD(def), DC_HASDEFID);
    EXPECT_EQ(LOWORD(def), IDOK);

    // Tab order: update, close, folder, and round again.
    const int order[] = {IDOK, IDCANCEL, IDC_INSTALL_FOLDER, IDOK};
    // A null start gives the first tab stop. The order ends with IDOK again to show that it wraps
    // after the three tab stops.
    HWND at = GetNextDlgTabItem(dialog_, nullptr, FALSE);
    for (int id : order) {
        ASSERT_NE(at, nullptr);
        EXPECT_EQ(GetDlgCtrlID(at), id);
        at = GetNextDlgTabItem(dialog_, at, FALSE);
    }
}

TEST_F(CreatedDialog, ControlsReachableByTheirIds) {
    for (int id : {IDOK, IDCANCEL, IDC_GAME_TITLE, IDC_INSTALL_FOLDER, IDC_PROGRESS,
                   IDC_CURRENT_FILE, IDC_FILE_PERCENT}) {
        EXPECT_NE(GetDlgItem(dialog_, id), nullptr) << "id " << id;
    }
    // The progress bar takes the 0..100 range the dialog gives it.
    HWND progress = GetDlgItem(dialog_, IDC_PROGRESS);
    SendMessageW(progress, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    // PBM_GETRANGE with FALSE returns the high limit of the range.
    EXPECT_EQ(SendMessageW(progress, PBM_GETRANGE, FALSE, 0), 100);
}

// --- Icon 128 ----------------------------------------------------------------------

#pragma pack(push, 2)
struct GroupIconEntry {
    // Packed to 2, the entry is 14 bytes (4 BYTEs, 2 WORDs, a DWORD, a WORD). With default packing
    // the DWORD alignment would pad it to 16 and shift every later entry.
    BYTE width, height, colorCount, reserved;
    WORD planes, bitCount;
    DWORD bytesInRes;
    WORD id;
};
#pragma pack(pop)

// The group starts with three WORDs (reserved, type, count), and its entries follow at offset 6: 6
// + 4 × 14 = 62 bytes in all.
TEST(Icon, GroupHoldsFour32BitImagesOf16To256Pixels) {
    std::string_view group = ResourceBytes(MAKEINTRESOURCEW(IDR_MAINFRAME), RT_GROUP_ICON);
    ASSERT_GE(group.size(), 6u) << "no icon group " << IDR_MAINFRAME;
    WORD header[3];
    std::memcpy(header, group.data(), sizeof(header));
    EXPECT_EQ(header[1], 1) << "not an icon group";
    ASSERT_EQ(header[2], 4);
    ASSERT_EQ(group.size(), 6 + 4 * sizeof(GroupIconEntry));

    const int sizes[] = {16, 32, 48, 256};
    for (int i = 0; i < 4; ++i) {
        GroupIconEntry e;
        std::memcpy(&e, group.data() + 6 + i * sizeof(e), sizeof(e));
        SCOPED_TRACE("image " + std::to_string(sizes[i]));
        // A width or height byte of 0 means 256.
        EXPECT_EQ(e.width ? e.width : 256, sizes[i]);
        EXPECT_EQ(e.height ? e.height : 256, sizes[i]);
        EXPECT_EQ(e.planes, 1);
        EXPECT_EQ(e.bitCount, 32);

        // Each entry's id names its RT_ICON resource, whose size must match bytesInRes.
        std::string_view image = ResourceBytes(MAKEINTRESOURCEW(e.id), RT_ICON);
        ASSERT_EQ(image.size(), e.bytesInRes);
        if (sizes[i] == 256) {
            // The 256-pixel image is stored with the PNG signature at its start; the smaller ones
            // begin with a bitmap header.
            EXPECT_EQ(image.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
        } else {
            BITMAPINFOHEADER bih;
            ASSERT_GE(image.size(), sizeof(bih));
            std::memcpy(&bih, image.data(), sizeof(bih));
            EXPECT_EQ(bih.biWidth, sizes[i]);
            // A bitmap icon holds the colour image and the mask stacked, so its header height is
            // twice the width.
            EXPECT_EQ(bih.biHeight, 2 * sizes[i]);
            EXPECT_EQ(bih.biBitCount, 32);
            EXPECT_EQ(bih.biCompression, static_cast<DWORD>(BI_RGB));
        }
    }
}

// The image the system makes of one size, as top-down BGRA pixels.
std::vector<RGBQUAD> IconPixels(int size) {
    HICON icon = static_cast<HICON>(
        LoadImageW(Self(), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, size, size, 0));
    if (!icon)
        return {};
    ICONINFO info{};
    std::vector<RGBQUAD> pixels;
    if (GetIconInfo(icon, &info) && info.hbmColor) {
        BITMAP bm{};
        GetObjectW(info.hbmColor, sizeof(bm), &bm);
        if (bm.bmWidth == size && bm.bmHeight == size) {
            BITMAPINFO bi{};
            // A negative height asks for top-down rows, so row 0 is the top, as at() expects.
            bi.bmiHeader = {sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
            pixels.resize(static_cast<size_t>(size) * size);
            HDC dc = GetDC(nullptr);
            // GetDIBits returns the number of rows copied; anything short of size discards the
            // pixels.
            if (GetDIBits(dc, info.hbmColor, 0, size, pixels.data(), &bi, DIB_RGB_COLORS) != size)
                pixels.clear();
            ReleaseDC(nullptr, dc);
        }
    }
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    DestroyIcon(icon);
    return pixels;
}

TEST(Icon, EverySizeLoadsWithItsAlphaAndShowsArrowOverBox) {
    for (int size : {16, 32, 48, 256}) {
        SCOPED_TRACE("size " + std::to_string(size));
        std::vector<RGBQUAD> pixels = IconPixels(size);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(size) * size)
            << "LoadImageW gave no " << size << "-pixel image";
        // Maps fractions to an index. At size 16, at(0.5, 0.2) takes row 3 (from 3.2) and column
        // 8, which is index 3 × 16 + 8 = 56.
        auto at = [&](double fx, double fy) {
            return pixels[static_cast<size_t>(fy * size) * size + static_cast<size_t>(fx * size)];
        };
        // Corners are transparent: the alpha channel came through.
        EXPECT_EQ(at(0, 0).rgbReserved, 0);
        // 0.99 rather than 1.0, because 1.0 × size would index one past the end of the row.
        EXPECT_EQ(at(0.99, 0).rgbReserved, 0);
        // The arrow's shaft is opaque green, the box's front opaque blue.
        RGBQUAD shaft = at(0.5, 0.2);
        EXPECT_EQ(shaft.rgbReserved, 255);
        EXPECT_GT(shaft.rgbGreen, shaft.rgbRed);
        EXPECT_GT(shaft.rgbGreen, shaft.rgbBlue);
        RGBQUAD box = at(0.2, 0.8);
        EXPECT_EQ(box.rgbReserved, 255);
        EXPECT_GT(box.rgbBlue, box.rgbRed);
        EXPECT_GT(box.rgbBlue, box.rgbGreen);
    }
}

// --- Manifest ----------------------------------------------------------------------
// Checked through what the system made of it: the process's default activation context
// is built from the executable's RT_MANIFEST 1 when the process starts.

TEST(Manifest, IsEmbeddedAsTheProcessManifest) {
    EXPECT_FALSE(ResourceBytes(CREATEPROCESS_MANIFEST_RESOURCE_ID, RT_MANIFEST).empty())
        << "no RT_MANIFEST 1";
}

TEST(Manifest, BringsCommonControlsVersion6) {
    // GetModuleHandleW only finds a module already loaded in the process; it does not load one.
    HMODULE comctl = GetModuleHandleW(L"comctl32.dll");
    ASSERT_NE(comctl, nullptr);
    wchar_t path[MAX_PATH] = {};
    ASSERT_NE(GetModuleFileNameW(comctl, path, MAX_PATH), 0u);
    // Version 6 comes from the side-by-side store, version 5 from the system folder.
    std::wstring lower = Lower(path);
    EXPECT_NE(lower.find(L"\\winsxs\\"), std::wstring::npos) << Narrow(path);
    EXPECT_NE(lower.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6."),
              std::wstring::npos)
        << Narrow(path);
}

TEST(Manifest, RequiresAdministrator) {
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION runLevel{};
    ASSERT_TRUE(QueryActCtxW(0, nullptr, nullptr, RunlevelInformationInActivationContext, &runLevel,
                             sizeof(runLevel), nullptr))
        << "error " << GetLastError();
    EXPECT_EQ(runLevel.RunLevel, ACTCTX_RUN_LEVEL_REQUIRE_ADMIN);
    EXPECT_EQ(runLevel.UiAccess, 0u);
}

TEST(Manifest, DeclaresSystemDpiAwareness) {
    // A failed query returns "(absent)", so a missing setting shows up as such in the message
    // instead of as an empty string.
    auto setting = [](const wchar_t* ns, const wchar_t* name) -> std::wstring {
        wchar_t value[64] = {};
        SIZE_T length = 0;
        if (!QueryActCtxSettingsW(0, nullptr, ns, name, value, std::size(value), &length))
            return L"(absent)";
        return value;
    };
    // Both forms must be present: dpiAware in the default namespace and dpiAwareness in the newer
    // one.
    EXPECT_EQ(setting(nullptr, L"dpiAware"), L"true");
    EXPECT_EQ(setting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"),
              L"system");
}

TEST(Manifest, DeclaresLongPathAwareness) {
    wchar_t value[64] = {};
    SIZE_T length = 0;
    ASSERT_TRUE(QueryActCtxSettingsW(0, nullptr,
                                     L"http://schemas.microsoft.com/SMI/2016/WindowsSettings",
                                     L"longPathAware", value, std::size(value), &length))
        << "error " << GetLastError();
    EXPECT_STREQ(value, L"true");
}

TEST(Manifest, ListsWindows7To11AsSupported) {
    // Aligned because the answer is read as a DWORD count followed by structures; 512 bytes leaves
    // room for four entries.
    alignas(8) BYTE buffer[512] = {};
    ASSERT_TRUE(QueryActCtxW(0, nullptr, nullptr, CompatibilityInformationInActivationContext,
                             buffer, sizeof(buffer), nullptr))
        << "error " << GetLastError();
    // The element layout differs between Windows versions (later ones add the highest
    // version tested), so each identifier is looked for in the answer's bytes.
    DWORD count = 0;
    std::memcpy(&count, buffer, sizeof(count));
    const GUID expected[] = {
        {0x35138b9a, 0x5d96, 0x4fbd, {0x8e, 0x2d, 0xa2, 0x44, 0x02, 0x25, 0xf9, 0x3a}}, // 7
        {0x4a2f28e3, 0x53b9, 0x4441, {0xba, 0x9c, 0xd6, 0x9d, 0x4a, 0x4a, 0x6e, 0x38}}, // 8
        {0x1f676c76, 0x80e1, 0x4239, {0x95, 0xbb, 0x83, 0xd0, 0xf6, 0xd0, 0xda, 0x78}}, // 8.1
        {0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}}, // 10, 11
    };
    EXPECT_EQ(count, std::size(expected));
    std::string_view answer(reinterpret_cast<const char*>(buffer), sizeof(buffer));
    for (size_t i = 0; i < std::size(expected); ++i) {
        // Each identifier's raw bytes are looked for anywhere in the answer, whatever the entry
        // layout.
        std::string_view id(reinterpret_cast<const char*>(&expected[i]), sizeof(GUID));
        EXPECT_NE(answer.find(id), std::string_view::npos) << "supportedOS entry " << i;
    }
}

// --- Version resource --------------------------------------------------------------

TEST(VersionResource, CarriesTheProjectVersionAndNames) {
    wchar_t path[MAX_PATH];
    ASSERT_NE(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(path, &handle);
    ASSERT_NE(size, 0u) << "no version resource";
    std::vector<BYTE> data(size);
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, data.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // The fixed block's signature value; any other value means the block was not read as a fixed
    // file info.
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), VARNEL_EXPECTED_VERSION_MAJOR);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), VARNEL_EXPECTED_VERSION_MINOR);
    // The product version's high DWORD must equal the file version's.
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    auto value = [&](const wchar_t* name) -> std::wstring {
        wchar_t* text = nullptr;
        UINT chars = 0;
        // Strings are read from the string table block whose language and code page are named in
        // this key. A missing name gives "(missing)".
        std::wstring key = std::wstring(L"\\StringFileInfo\\041104B0\\") + name;
        if (!VerQueryValueW(data.data(), key.c_str(), reinterpret_cast<void**>(&text), &chars))
            return L"(missing)";
        return text;
    };
    EXPECT_EQ(value(L"ProductName"), L"Varnel Update");
    EXPECT_EQ(value(L"OriginalFilename"), L"VarnelUpdate.exe");
    EXPECT_EQ(value(L"FileDescription"),
              L"Varnel Update: ゲームのアップデートをインストールします");
    std::wstring expectedVersion = std::to_wstring(VARNEL_EXPECTED_VERSION_MAJOR) + L"." +
                                   std::to_wstring(VARNEL_EXPECTED_VERSION_MINOR) + L".";
    // rfind with position 0 is a starts-with test, so FileVersion must begin with "major.minor.".
    EXPECT_EQ(value(L"FileVersion").rfind(expectedVersion, 0), 0u) << Narrow(value(L"FileVersion"));
}

// --- Publisher's key slot ----------------------------------------------------------

TEST(PublisherKeySlot, IsBuiltEmptyAndTheProgramFindsIt) {
    // The whole slot: the 12-byte header given by the literal followed by 64 zero bytes, 76 bytes
    // in all.
    std::string expected("VarnelPK\x01\x00\x00\x00", 12);
    expected.append(64, '\0');
    EXPECT_EQ(ResourceBytes(MAKEINTRESOURCEW(IDR_PUBLISHER_KEY), RT_RCDATA), expected);
    // The slot is looked up under the neutral language, so a copy under another language alone
    // would fail this check.
    EXPECT_NE(FindResourceExW(Self(), RT_RCDATA, MAKEINTRESOURCEW(IDR_PUBLISHER_KEY),
                              MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL)),
              nullptr)
        << "one language-neutral copy, whatever the player's language";

    // OwnRawResource must return the same bytes, and the id after it has no resource, which gives
    // an empty span.
    const std::span<const uint8_t> own = OwnRawResource(IDR_PUBLISHER_KEY);
    EXPECT_EQ(std::string(own.begin(), own.end()), expected);
    EXPECT_TRUE(OwnRawResource(IDR_PUBLISHER_KEY + 1).empty());
}

// --- Showing the dialog ------------------------------------------------------------

INT_PTR CALLBACK ClosingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    // Update and close both destroy the dialog, and ShowDialog's loop then ends through IsWindow.
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        DestroyWindow(dialog);
        return TRUE;
    }
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// Shows the template as it is until the dialog is closed or the process is ended. MARKER
// is created once the dialog has been painted and the window system has had time to put
// it on the screen (a timer's round through the message loop).
int ShowDialog(const wchar_t* marker) {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    HWND dialog = CreateDialogParamW(Self(), MAKEINTRESOURCEW(IDD_VARNEL_DIALOG), nullptr,
                                     ClosingDialogProc, 0);
    if (!dialog)
        return 1;
    // A position of 40 makes the bar visibly part-filled in a screenshot.
    SendMessageW(GetDlgItem(dialog, IDC_PROGRESS), PBM_SETPOS, 40, 0);
    // RDW_UPDATENOW paints the dialog and its children right away, before the timer starts.
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    constexpr UINT_PTR kPaintedTimer = 1;
    SetTimer(dialog, kPaintedTimer, 500, nullptr);
    MSG msg;
    // Also stops when GetMessageW returns 0 for WM_QUIT or -1 for an error.
    while (IsWindow(dialog) && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // The timer has no callback, so its message is caught here. It is killed on its first
        // tick, so the marker is made only once.
        if (msg.message == WM_TIMER && msg.hwnd == dialog && msg.wParam == kPaintedTimer) {
            KillTimer(dialog, kPaintedTimer);
            // CREATE_ALWAYS creates or empties the marker; a failure to create it is ignored.
            HANDLE file = CreateFileW(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE)
                CloseHandle(file);
            continue;
        }
        // IsDialogMessageW gives the dialog its keyboard handling (Tab, Enter, Esc); other
        // messages are dispatched as usual.
        if (!IsDialogMessageW(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    int wargc = 0;
    // The wide command line is read so that a marker path outside ASCII survives. Exactly three
    // arguments starting with --show show the dialog; any other form runs the tests with the
    // narrow argv.
    LPWSTR* wargv = CommandLineToArgvW(GetCommandLineW(), &wargc);
    if (wargv && wargc == 3 && std::wstring_view(wargv[1]) == L"--show") {
        return ShowDialog(wargv[2]);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
