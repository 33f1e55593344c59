// The path splitter: the _wsplitpath_s rules on every platform, and on Windows the real
// _wsplitpath_s over the same table.
#include "text/PathSplit.h"

#include <gtest/gtest.h>

#include "TextTestSupport.h"
#include "text/Conversion.h"

#ifdef _WIN32
#include <stdlib.h>
#endif

using text_test::Units;

namespace {

// A limit includes room for the terminating NUL: a 259-unit name fits a limit of 260 and a
// 260-unit name does not. A limit of 261 therefore gives every component of every table path room
// to spare.
constexpr CSplitPathLimits kRoomy{261, 261, 261, 261};

// Holds one path and the four parts expected from it. All text is UTF-8 and is converted to wide
// before splitting, so the kana rows go through the same wide path as the ASCII ones.
struct Case {
    const char* path;
    const char* drive;
    const char* directory;
    const char* fileName;
    const char* extension;
};

// The drive is taken only when the second unit is a colon, so "1:x" yields "1:" and ":x" yields
// none. The directory runs to the last slash or backslash, of either kind. The extension starts at
// the last dot after that, so ".." splits into "." and ".", and "a.b\c" has no extension because
// its dot lies in the directory.
const Case kCases[] = {
    {"", "", "", "", ""},
    {"C:", "C:", "", "", ""},
    {"C:\\", "C:", "\\", "", ""},
    {"C:\\Games\\Foo\\update.sc", "C:", "\\Games\\Foo\\", "update", ".sc"},
    {"C:/Games/Foo/", "C:", "/Games/Foo/", "", ""},
    {"C:\\a/b\\c.txt", "C:", "\\a/b\\", "c", ".txt"},
    {"C:file.txt", "C:", "", "file", ".txt"},
    {"\\\\server\\share\\a.b.c", "", "\\\\server\\share\\", "a.b", ".c"},
    {"file", "", "", "file", ""},
    {".profile", "", "", "", ".profile"},
    {"..", "", "", ".", "."},
    {"a.b\\c", "", "a.b\\", "c", ""},
    {"dir\\name.", "", "dir\\", "name", "."},
    {"\\", "", "\\", "", ""},
    {"1:x", "1:", "", "x", ""},
    {":x", "", "", ":x", ""},
    {"a:b:c.d", "a:", "", "b:c", ".d"},
    {"C:\\ゲーム\\セーブ１.dat", "C:", "\\ゲーム\\", "セーブ１", ".dat"},
    {"C:\\Games\\v1.2", "C:", "\\Games\\", "v1", ".2"},
};

// Converts results back to UTF-8 so they compare against the narrow literals of the table and
// print readably on failure.
std::string Utf8(const std::wstring& wide) {
    return WideToUtf8(wide);
}

TEST(PathSplit, SplitsIntoDriveDirectoryNameAndExtension) {
    for (const Case& c : kCases) {
        CSplitPath parts;
        // With roomy limits every row is expected to fit, so the first refusal stops the loop
        // instead of reporting four empty parts.
        ASSERT_TRUE(SplitPath(Utf8ToWide(c.path), kRoomy, parts)) << c.path;
        EXPECT_EQ(Utf8(parts.drive), c.drive) << c.path;
        EXPECT_EQ(Utf8(parts.directory), c.directory) << c.path;
        EXPECT_EQ(Utf8(parts.fileName), c.fileName) << c.path;
        EXPECT_EQ(Utf8(parts.extension), c.extension) << c.path;
    }
}

// Units builds a wide string with a NUL inside it. Splitting must stop there, so the later
// backslash never makes a directory and "a.b" splits into "a" and ".b".
TEST(PathSplit, ReadsUpToTheFirstNul) {
    CSplitPath parts;
    ASSERT_TRUE(SplitPath(Units({'a', '.', 'b', 0, '\\', 'c'}), kRoomy, parts));
    EXPECT_EQ(Utf8(parts.fileName), "a");
    EXPECT_EQ(Utf8(parts.extension), ".b");
    EXPECT_TRUE(parts.directory.empty());
}

TEST(PathSplit, ComponentsMustFitTheirBuffers) {
    struct LimitCase {
        const char* name;
        std::wstring path;
        CSplitPathLimits limits;
        bool fits;
    };
    const std::wstring name259(259, L'n');
    const std::wstring name260(260, L'n');
    // The limits are, in order, drive, directory, name and extension, and a zero limit means the
    // part is not asked for, so its length is never checked. The dot counts toward the extension:
    // "x." plus 258 units is a 259-unit extension that fits 260, while "x." plus 259 does not. The
    // drive "C:" needs a limit of 3 to hold its NUL.
    const LimitCase cases[] = {
        {"name one short of its buffer", name259, {0, 0, 260, 0}, true},
        {"name as long as its buffer", name260, {0, 0, 260, 0}, false},
        {"name not asked for", name260, {0, 0, 0, 260}, true},
        {"extension too long", L"x." + name259, {0, 0, 0, 260}, false},
        {"extension fits", L"x." + std::wstring(258, L'e'), {0, 0, 0, 260}, true},
        {"directory too long", name260 + L"\\x", {3, 261, 261, 261}, false},
        {"directory fits", name259 + L"\\x", {3, 261, 261, 261}, true},
        {"drive needs three units", L"C:\\x", {2, 261, 261, 261}, false},
        {"no drive, small drive buffer", L"\\x", {2, 261, 261, 261}, true},
    };
    for (const LimitCase& c : cases) {
        CSplitPath parts;
        // Seeded with stale text so that a refused split is seen clearing every part, not merely
        // leaving the name untouched.
        parts.fileName = L"stale";
        EXPECT_EQ(SplitPath(c.path, c.limits, parts), c.fits) << c.name;
        // A refusal is expected to empty all four parts, including those that would have fit.
        if (!c.fits) {
            EXPECT_TRUE(parts.drive.empty() && parts.directory.empty() && parts.fileName.empty() &&
                        parts.extension.empty())
                << c.name;
        }
    }
}

TEST(PathSplit, ComponentsNotAskedForStayEmpty) {
    CSplitPath parts;
    // Only the extension is asked for. The drive, directory and name present in the path must stay
    // empty.
    ASSERT_TRUE(SplitPath(L"C:\\dir\\name.ext", {0, 0, 0, 260}, parts));
    EXPECT_TRUE(parts.drive.empty());
    EXPECT_TRUE(parts.directory.empty());
    EXPECT_TRUE(parts.fileName.empty());
    EXPECT_EQ(Utf8(parts.extension), ".ext");
}

#ifdef _WIN32
// Does nothing, so that a too-small buffer makes the runtime's checks return an error code instead
// of reaching the default invalid-parameter handler.
void IgnoreInvalidParameter(const wchar_t*, const wchar_t*, const wchar_t*, unsigned, uintptr_t) {}

// The runtime's own splitter on the same table and limits: ours must answer alike.
TEST(PathSplit, AgreesWithTheRuntimesWsplitpathS) {
    const _invalid_parameter_handler previous =
        _set_invalid_parameter_handler(IgnoreInvalidParameter);
    // The mix covers roomy limits, name only, extension only, and small limits. With {3, 6, 5, 4}
    // many table rows overflow some part, and both splitters must refuse the same rows.
    const CSplitPathLimits limits[] = {kRoomy, {0, 0, 260, 0}, {0, 0, 0, 260}, {3, 6, 5, 4}};
    for (const CSplitPathLimits& limit : limits) {
        for (const Case& c : kCases) {
            const std::wstring path = Utf8ToWide(c.path);
            wchar_t buffers[4][261] = {};
            // A zero size passes a null buffer, the runtime's form for a part not asked for. The
            // buffers start zeroed, so an unasked part reads as an empty string.
            auto buffer = [&](int i, size_t size) { return size == 0 ? nullptr : buffers[i]; };
            const errno_t runtime = _wsplitpath_s(path.c_str(), buffer(0, limit.drive), limit.drive,
                                                  buffer(1, limit.directory), limit.directory,
                                                  buffer(2, limit.fileName), limit.fileName,
                                                  buffer(3, limit.extension), limit.extension);
            CSplitPath ours;
            const bool fits = SplitPath(path, limit, ours);
            EXPECT_EQ(fits, runtime == 0) << c.path << " limits " << limit.directory;
            // The parts are compared only when both splitters accepted the path. On a refusal the
            // runtime buffers carry no defined result to match.
            if (fits && runtime == 0) {
                EXPECT_EQ(ours.drive, std::wstring(buffers[0])) << c.path;
                EXPECT_EQ(ours.directory, std::wstring(buffers[1])) << c.path;
                EXPECT_EQ(ours.fileName, std::wstring(buffers[2])) << c.path;
                EXPECT_EQ(ours.extension, std::wstring(buffers[3])) << c.path;
            }
        }
    }
    // Puts back the handler that was active before, so later tests see the runtime's usual checks.
    _set_invalid_parameter_handler(previous);
}
#endif

} // namespace
