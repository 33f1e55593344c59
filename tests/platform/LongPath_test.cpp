// The extended-length form the Win32 file functions are given for long paths.
#include "platform/LongPath.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

namespace {

// 60 units each: four make a folder past 240, five a path past 300.
const std::wstring kName(60, L'n');
// k4 is four names and three backslashes, 243 units; k5 adds a separator and a name, 304 units.
const std::wstring k4 = kName + L"\\" + kName + L"\\" + kName + L"\\" + kName;
const std::wstring k5 = k4 + L"\\" + kName;

// what labels the case in failure output; current is passed as the current folder when relative
// and drive-relative paths are resolved.
struct CLongPathCase {
    const char* what;
    std::wstring path;
    std::wstring current;
    std::wstring expected;
};

TEST(LongPath, TableOfPaths) {
    const std::wstring cur = L"C:\\work";
    const CLongPathCase cases[] = {
        {"a short absolute path stays as it is", L"C:\\Games\\a.txt", cur, L"C:\\Games\\a.txt"},
        {"a short path keeps its slashes and dots (the system resolves them)",
         L"C:/Games/./x/../a.txt", cur, L"C:/Games/./x/../a.txt"},
        {"a short relative path stays relative", L"data\\a.txt", cur, L"data\\a.txt"},
        {"247 units stay plain", L"C:\\" + std::wstring(244, L'a'), cur,
         L"C:\\" + std::wstring(244, L'a')},
        {"248 units take the long form", L"C:\\" + std::wstring(245, L'a'), cur,
         L"\\\\?\\C:\\" + std::wstring(245, L'a')},
        {"a long absolute path", L"C:\\" + k5 + L"\\a.txt", cur, L"\\\\?\\C:\\" + k5 + L"\\a.txt"},
        {"slashes become backslashes, doubled ones collapse", L"D:/" + k4 + L"//sub///a.txt", cur,
         L"\\\\?\\D:\\" + k4 + L"\\sub\\a.txt"},
        {"'.' and '..' are resolved", L"C:\\" + k4 + L"\\.\\x\\..\\y\\.\\a.txt", cur,
         L"\\\\?\\C:\\" + k4 + L"\\y\\a.txt"},
        {"'..' stops at the root", L"C:\\..\\..\\" + k5, cur, L"\\\\?\\C:\\" + k5},
        {"a folder keeps its final separator", L"C:\\" + k5 + L"\\", cur,
         L"\\\\?\\C:\\" + k5 + L"\\"},
        {"the last name loses trailing dots and spaces", L"C:\\" + k5 + L"\\a.txt. .", cur,
         L"\\\\?\\C:\\" + k5 + L"\\a.txt"},
        {"a wildcard is a name like any other", L"C:\\" + k5 + L"\\*", cur,
         L"\\\\?\\C:\\" + k5 + L"\\*"},
        {"a long relative path joins the current folder", k5 + L"\\a.txt", cur,
         L"\\\\?\\C:\\work\\" + k5 + L"\\a.txt"},
        {"a short relative path in a long current folder", L"..\\a.txt", L"C:\\" + k5,
         L"\\\\?\\C:\\" + k4 + L"\\a.txt"},
        {"rooted at '\\': the current drive", L"\\" + k5, L"E:\\work", L"\\\\?\\E:\\" + k5},
        {"'C:name' on the current drive: its folder", L"c:" + k5, cur, L"\\\\?\\c:\\work\\" + k5},
        {"'D:name' on another drive: its root", L"D:" + k5, cur, L"\\\\?\\D:\\" + k5},
        {"UNC takes \\\\?\\UNC\\", L"\\\\server\\share\\" + k5, cur,
         L"\\\\?\\UNC\\server\\share\\" + k5},
        {"UNC with slashes and '..'", L"//server/share/" + k5 + L"/x/../a.txt", cur,
         L"\\\\?\\UNC\\server\\share\\" + k5 + L"\\a.txt"},
        {"rooted at '\\' under a UNC current folder", L"\\" + k5, L"\\\\srv\\games\\x",
         L"\\\\?\\UNC\\srv\\games\\" + k5},
        {"already extended: untouched", L"\\\\?\\C:\\" + k5 + L"\\.\\a", cur,
         L"\\\\?\\C:\\" + k5 + L"\\.\\a"},
        {"a device path: untouched", L"\\\\.\\C:", cur, L"\\\\.\\C:"},
        {"names outside ASCII pass through", L"C:\\" + k4 + L"\\ゲーム\\セーブ.dat", cur,
         L"\\\\?\\C:\\" + k4 + L"\\ゲーム\\セーブ.dat"},
    };
    // Each case is converted with its own current folder, and its label is printed on a mismatch.
    for (const CLongPathCase& each : cases) {
        EXPECT_EQ(ExtendedLengthPath(each.path, each.current), each.expected) << each.what;
    }
}

// A fully qualified path never needs the current folder: the updater's own paths take the
// short way, and a relative one still asks for it.
TEST(LongPath, FullyQualifiedPathsNeedNoCurrentFolder) {
    // Only a drive letter followed by a separator, or a UNC prefix, counts as fully qualified.
    // "C:Games", "C:", a single leading backslash and relative names all depend on a current drive
    // or folder.
    const struct {
        const wchar_t* path;
        bool fullyQualified;
    } cases[] = {
        {L"C:\\Games\\a.txt", true}, {L"c:/Games", true},     {L"\\\\server\\share\\a", true},
        {L"//server/share", true},   {L"C:Games", false},     {L"C:", false},
        {L"\\Games\\a.txt", false},  {L"data\\a.txt", false}, {L"", false},
    };
    for (const auto& each : cases) {
        // The message narrows each wide unit to one char, which is enough because every path in
        // the table is ASCII.
        EXPECT_EQ(IsFullyQualifiedPath(each.path), each.fullyQualified)
            << std::string(each.path, each.path + std::wcslen(each.path));
    }
    // Short full paths come back as they are whatever the current folder would say.
    EXPECT_EQ(ExtendedLengthPath(L"C:\\Games\\a.txt", L""), L"C:\\Games\\a.txt");
}

} // namespace
