// AddTrailingBackslash, RemoveTrailingBackslash, GetFileName and joining a folder with a
// file name.
#include "text/StringUTF8.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// An input path and the text expected from it; the tests below share this type.
struct Case {
    const char* path;
    const char* expected;
};

// The argument is changed in place and the same text is returned. A trailing '/' already counts as
// a separator, an empty path stays empty, and a second call adds nothing.
TEST(PathOperations, AddTrailingBackslash) {
    const Case cases[] = {
        {"C:\\Games\\Foo", "C:\\Games\\Foo\\"},
        {"C:\\Games\\Foo\\", "C:\\Games\\Foo\\"},
        {"C:/Games/Foo/", "C:/Games/Foo/"},
        {"C:/Games/Foo", "C:/Games/Foo\\"},
        {"C:", "C:\\"},
        {"", ""},
        {"\\", "\\"},
        {"C:\\Games\\v1.2", "C:\\Games\\v1.2\\"},
        {"Foo", "Foo\\"},
        {"C:\\ゲーム\\セーブ", "C:\\ゲーム\\セーブ\\"},
    };
    for (const Case& c : cases) {
        CStringUTF8 path(c.path);
        CStringUTF8 result = AddTrailingBackslash(path);
        EXPECT_EQ(path.ToStdString(), c.expected) << c.path;
        EXPECT_EQ(result.ToStdString(), c.expected) << c.path;
        AddTrailingBackslash(path);
        EXPECT_EQ(path.ToStdString(), c.expected) << c.path << " twice";
    }
}

// A trailing backslash or slash is taken off both the argument and the result. A lone "\" becomes
// empty, and "C:" is left as it is.
TEST(PathOperations, RemoveTrailingBackslash) {
    const Case cases[] = {
        {"C:\\Games\\Foo\\", "C:\\Games\\Foo"},
        {"C:/Games/", "C:/Games"},
        {"C:\\", "C:"},
        {"\\", ""},
        {"C:\\Games\\Foo", "C:\\Games\\Foo"},
        {"C:", "C:"},
        {"", ""},
        {"C:\\ゲーム\\", "C:\\ゲーム"},
    };
    for (const Case& c : cases) {
        CStringUTF8 path(c.path);
        CStringUTF8 result = RemoveTrailingBackslash(path);
        EXPECT_EQ(path.ToStdString(), c.expected) << c.path;
        EXPECT_EQ(result.ToStdString(), c.expected) << c.path;
    }
}

// With or without a trailing backslash, the folder gets exactly one separator before the file
// name.
TEST(PathOperations, JoiningAFolderAndAFileName) {
    for (const char* folder : {"C:\\Games\\Foo", "C:\\Games\\Foo\\"}) {
        CStringUTF8 path(folder);
        CStringUTF8 file = AddTrailingBackslash(path) + "update.sc";
        EXPECT_EQ(file.ToStdString(), "C:\\Games\\Foo\\update.sc") << folder;
    }
}

// The name is the text after the last backslash, slash or colon; "C:name.ext" gives "name.ext". A
// path ending in a separator gives an empty name. The path itself is left unchanged.
TEST(PathOperations, GetFileName) {
    const Case cases[] = {
        {"C:\\Games\\update.sc", "update.sc"},
        {"C:\\Games\\archive.tar.gz", "archive.tar.gz"},
        {"C:\\Games\\README", "README"},
        {"C:\\Games\\", ""},
        {"C:\\Games\\.profile", ".profile"},
        {"C:/Games/data/b.txt", "b.txt"},
        {"C:\\ゲーム\\セーブ１.dat", "セーブ１.dat"},
        {"name", "name"},
        {"C:name.ext", "name.ext"},
        {"", ""},
    };
    for (const Case& c : cases) {
        CStringUTF8 path(c.path);
        EXPECT_EQ(path.GetFileName().ToStdString(), c.expected) << c.path;
        EXPECT_EQ(path.ToStdString(), c.path);
    }
}

// The component buffers hold MAX_PATH units for the folder helpers and one less for
// GetFileName; longer components are refused rather than cut.
TEST(PathOperations, ComponentLimits) {
    const std::string name259(259, 'n');
    const std::string name260(260, 'n');
    const std::string name261(261, 'n');

    // 260 units is the most a folder helper accepts. Adding the backslash gives 3 + 260 + 1 = 264
    // bytes.
    CStringUTF8 fits(("C:\\" + name260).c_str());
    EXPECT_EQ(AddTrailingBackslash(fits).GetByteLength(), 3 + 260 + 1);
    CStringUTF8 fileFits(("C:\\" + name259).c_str());
    EXPECT_EQ(fileFits.GetFileName().ToStdString(), name259);

    // Each operation must be refused: a 261-unit component for both folder helpers, and for
    // GetFileName a 260-unit name and a 261-unit name with a dot after its first letter.
    const std::function<void()> refused[] = {
        [&] {
            CStringUTF8 p(("C:\\" + name261).c_str());
            AddTrailingBackslash(p);
        },
        [&] {
            CStringUTF8 p(("C:\\" + name261 + "\\").c_str());
            RemoveTrailingBackslash(p);
        },
        [&] { CStringUTF8(("C:\\" + name260).c_str()).GetFileName(); },
        [&] { CStringUTF8(("C:\\x." + name259).c_str()).GetFileName(); },
    };
    // A normal return is a failure, and so is a length_error with a different message. Another
    // exception type is not caught here and fails the test.
    for (const auto& operation : refused) {
        try {
            operation();
            ADD_FAILURE() << "no exception";
        } catch (const std::length_error& e) {
            EXPECT_STREQ(e.what(), "path component too long");
        }
    }
}

// The limit is counted in UTF-16 units, not bytes. This component, far over 260 bytes, is accepted
// like the 260-unit name in ComponentLimits.
TEST(PathOperations, ComponentLimitsCountUtf16Units) {
    // 130 emoji are 520 bytes of UTF-8 but 260 UTF-16 units: exactly MAX_PATH.
    std::string emoji;
    for (int i = 0; i < 130; ++i) {
        emoji += "😀";
    }
    CStringUTF8 path(("C:\\" + emoji).c_str());
    EXPECT_EQ(AddTrailingBackslash(path).ToStdString(), "C:\\" + emoji + "\\");
}

} // namespace
