// Reading and parsing a JSON file: parse errors and their descriptions, byte-order marks,
// zero bytes, roots that are not objects, and files that cannot be read.
#include "JsonTestSupport.h"

#include "json/ParseErrorText.h"
#include "json/WholeFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds the error text the document is expected to hold after a syntax error: a fixed heading
// line, then "code:" with the error's name and "offset:" with the byte offset, each on its own
// line. For example, name "" and offset 0 give the text the empty-file test checks.
CStringUTF8 ExpectedErrorText(const char* name, int offset) {
    CStringUTF8 text;
    text.Format("JSON 構文エラー\ncode:%s\noffset:%d", name, offset);
    return text;
}

// One syntax-error case: the input text, the numeric RapidJSON code it must produce, the name the
// document prints for that code, and the byte offset where parsing stopped.
struct ParseErrorCase {
    std::string text;
    int code;
    const char* name;
    int offset;
};

class ParseError : public testing::TestWithParam<ParseErrorCase> {};

TEST_P(ParseError, IsDescribedByNameAndOffsetAndLeavesNoRoot) {
    const ParseErrorCase& c = GetParam();
    // RapidJSON's own default parse is the reference for code and offset.
    rapidjson::Document reference;
    // The default flags are used, so comments, trailing commas and NaN are all rejected here too.
    // The table's code and offset are checked against the library before the document's text is
    // compared with them.
    reference.Parse(c.text.c_str());
    EXPECT_EQ(static_cast<int>(reference.GetParseError()), c.code);
    EXPECT_EQ(static_cast<int>(reference.GetErrorOffset()), c.offset);

    CProfileJsonDocument document;
    // The std::string is wrapped in CStringUTF8 so that texts with non-ASCII bytes, such as the
    // "\xFF\xFE{" case, reach Parse unchanged.
    document.Parse(CStringUTF8(c.text));
    EXPECT_TRUE(document.error);
    EXPECT_STREQ(document.errorText.GetData(), ExpectedErrorText(c.name, c.offset).GetData());
    // On a fresh document a syntax error leaves no root at all. GetRootMember must then return
    // null rather than dereference it.
    EXPECT_EQ(document.root, nullptr);
    EXPECT_EQ(document.GetRootMember("a"), nullptr);
}

// Empty and whitespace-only texts give code 1 with an empty name, at the offset just past the
// whitespace (4). A second root value is reported where it starts: 8 after the space, 7 without
// it. "01" reads the 0 as a whole number, so the "1" at offset 6 is a missing comma. Numbers too
// big report the start of the number (5), even for a 310-digit integer.
INSTANTIATE_TEST_SUITE_P(
    Codes, ParseError,
    testing::Values(
        ParseErrorCase{"", 1, "", 0}, ParseErrorCase{" \t\r\n", 1, "", 4},
        ParseErrorCase{"{\"a\":1} 2", 2, "ParseErrorDocumentRootNotSingular", 8},
        ParseErrorCase{"{\"a\":1}{}", 2, "ParseErrorDocumentRootNotSingular", 7},
        ParseErrorCase{"\xFF\xFE{", 3, "ParseErrorValueInvalid", 0},
        ParseErrorCase{"{\"a\":tru}", 3, "ParseErrorValueInvalid", 8},
        ParseErrorCase{"{\"a\":NaN}", 3, "ParseErrorValueInvalid", 5},
        ParseErrorCase{"{\"a\":-}", 3, "ParseErrorValueInvalid", 6},
        ParseErrorCase{"{\"a\":[1,]}", 3, "ParseErrorValueInvalid", 8},
        ParseErrorCase{"{\"a\":1,}", 4, "kParseErrorObjectMissName", 7},
        ParseErrorCase{"{/*c*/}", 4, "kParseErrorObjectMissName", 1},
        ParseErrorCase{"{\"a\" 1}", 5, "kParseErrorObjectMissColon", 5},
        ParseErrorCase{"{\"a\":1", 6, "ParseErrorObjectMissCommaOrCurlyBracket", 6},
        ParseErrorCase{"{\"a\":01}", 6, "ParseErrorObjectMissCommaOrCurlyBracket", 6},
        ParseErrorCase{"{\"a\":[1 2]}", 7, "ParseErrorArrayMissCommaOrSquareBracket", 8},
        ParseErrorCase{"{\"a\":\"\\u12G4\"}", 8, "ParseErrorStringUnicodeEscapeInvalidHex", 6},
        ParseErrorCase{"{\"a\":\"\\uD800\"}", 9, "ParseErrorStringUnicodeSurrogateInvalid", 6},
        ParseErrorCase{"{\"a\":\"\\x\"}", 10, "ParseErrorStringEscapeInvalid", 6},
        ParseErrorCase{"{\"a\":\"abc}", 11, "ParseErrorStringMissQuotationMark", 10},
        ParseErrorCase{"{\"a\":1.}", 14, "ParseErrorNumberMissFraction", 7},
        ParseErrorCase{"{\"a\":1e}", 15, "ParseErrorNumberMissExponent", 7},
        ParseErrorCase{"{\"a\":1e400}", 13, "ParseErrorNumberTooBig", 5},
        ParseErrorCase{"{\"a\":-1e309}", 13, "ParseErrorNumberTooBig", 5},
        ParseErrorCase{"{\"a\":" + std::string(310, '9') + "}", 13, "ParseErrorNumberTooBig", 5}));

// Names are looked up by code in a fixed table covering codes 0 to 17. Code 1 maps to "", and some
// entries carry a "k" prefix; the test pins each entry exactly as it stands.
TEST(ParseErrorName, FollowsTheFixedTable) {
    const char* names[] = {"ParseErrorNone",
                           "",
                           "ParseErrorDocumentRootNotSingular",
                           "ParseErrorValueInvalid",
                           "kParseErrorObjectMissName",
                           "kParseErrorObjectMissColon",
                           "ParseErrorObjectMissCommaOrCurlyBracket",
                           "ParseErrorArrayMissCommaOrSquareBracket",
                           "ParseErrorStringUnicodeEscapeInvalidHex",
                           "ParseErrorStringUnicodeSurrogateInvalid",
                           "ParseErrorStringEscapeInvalid",
                           "ParseErrorStringMissQuotationMark",
                           "ParseErrorStringInvalidEncoding",
                           "ParseErrorNumberTooBig",
                           "ParseErrorNumberMissFraction",
                           "ParseErrorNumberMissExponent",
                           "ParseErrorTermination",
                           "ParseErrorUnspecificSyntaxError"};
    for (int code = 0; code < 18; ++code)
        EXPECT_STREQ(ParseErrorName(static_cast<rapidjson::ParseErrorCode>(code)), names[code])
            << code;
    // The first code past the table also yields the empty name rather than failing.
    EXPECT_STREQ(ParseErrorName(static_cast<rapidjson::ParseErrorCode>(18)), "");
}

// A root that parses but is not an object sets error with a different fixed message, not the
// code/offset form. Unlike a syntax error, it installs an empty object root, which writes as "{}".
TEST(ParseRoot, ThatIsNotAnObjectGivesAnErrorAndAnEmptyRoot) {
    for (const char* text : {"[1,2]", "\"text\"", "5", "1.5", "null", "true", "false"}) {
        SCOPED_TRACE(text);
        CProfileJsonDocument document;
        document.Parse(text);
        EXPECT_TRUE(document.error);
        EXPECT_STREQ(document.errorText.GetData(), "ParseError no Object in the Document");
        // ASSERT, not EXPECT, so the dereferences below never run on a null root.
        ASSERT_NE(document.root, nullptr);
        EXPECT_EQ(document.root->GetChildCount(), 0);
        EXPECT_STREQ(document.root->GetStringValue().GetData(), "");
        EXPECT_EQ(WrittenText(*document.root), "{}");
    }
}

// A syntax error keeps the previous tree, the same object as before. The next successful parse
// replaces the tree wholly, so "a" is gone after "{\"b\":2}".
TEST(ParseRoot, FailedParseKeepsTheEarlierRoot) {
    CProfileJsonDocument document;
    document.Parse("{\"a\":1}");
    ASSERT_FALSE(document.error);
    IProfileJsonObject* first = document.root.get();
    document.Parse("{\"a\":");
    EXPECT_TRUE(document.error);
    EXPECT_EQ(document.root.get(), first);
    EXPECT_EQ(document.GetRootMember("a")->GetInt(), 1);

    document.Parse("{\"b\":2}");
    // A successful parse clears the error flag left by the failed one.
    EXPECT_FALSE(document.error);
    EXPECT_EQ(document.GetRootMember("a"), nullptr);
    EXPECT_EQ(document.GetRootMember("b")->GetInt(), 2);
}

// Each test gets its own scratch folder. FileWith always writes "SystemInfo.json", so every call
// overwrites the bytes of the previous one.
class LoadFile : public testing::Test {
protected:
    CStringUTF8 PathOf(const std::string& name) {
        return CStringUTF8(Utf8Of(m_folder.Path() / name));
    }
    CStringUTF8 FileWith(const std::string& bytes) {
        WriteFileBytes(m_folder.Path() / "SystemInfo.json", bytes);
        return PathOf("SystemInfo.json");
    }

    CScratchFolder m_folder;
};

// Load returns false when the file cannot be read. The error flag and text stay untouched, and a
// tree from an earlier Load survives.
TEST_F(LoadFile, MissingFileIsFalseAndChangesNothing) {
    CProfileJsonDocument fresh;
    EXPECT_FALSE(fresh.Load(PathOf("absent.json")));
    EXPECT_FALSE(fresh.error);
    EXPECT_TRUE(fresh.errorText.IsEmpty());
    EXPECT_EQ(fresh.root, nullptr);

    CProfileJsonDocument loaded;
    ASSERT_TRUE(loaded.Load(FileWith("{\"a\":1}")));
    EXPECT_FALSE(loaded.Load(PathOf("absent.json")));
    EXPECT_EQ(loaded.GetRootMember("a")->GetInt(), 1);
}

// An empty file is read successfully, so Load returns true. The failure shows only through error,
// with the empty name and offset 0.
TEST_F(LoadFile, EmptyFileLoadsWithAnErrorAndNoRoot) {
    CProfileJsonDocument document;
    EXPECT_TRUE(document.Load(FileWith("")));
    EXPECT_TRUE(document.error);
    EXPECT_STREQ(document.errorText.GetData(), "JSON 構文エラー\ncode:\noffset:0");
    EXPECT_EQ(document.root, nullptr);
}

// A UTF-8 byte-order mark is dropped before parsing, so marked and unmarked files write identical
// text.
TEST_F(LoadFile, ByteOrderMarkIsSkipped) {
    const std::string text = "{\"System\":{\"Version\":\"1.0\"},\"n\":[1.5,\"日本\"]}";
    CProfileJsonDocument plain;
    ASSERT_TRUE(plain.Load(FileWith(text)));
    CProfileJsonDocument marked;
    ASSERT_TRUE(marked.Load(FileWith("\xEF\xBB\xBF" + text)));
    EXPECT_FALSE(marked.error);
    EXPECT_EQ(WrittenText(*marked.root), WrittenText(*plain.root));

    // Offsets count from after the mark.
    CProfileJsonDocument broken;
    ASSERT_TRUE(broken.Load(FileWith("\xEF\xBB\xBF{\"a\":1,}")));
    // 7 is the same offset the unmarked "{\"a\":1,}" gives in the ParseError table.
    EXPECT_STREQ(broken.errorText.GetData(),
                 ExpectedErrorText("kParseErrorObjectMissName", 7).GetData());
}

TEST_F(LoadFile, ZeroByteEndsTheText) {
    CProfileJsonDocument document;
    // The length 13 is passed explicitly because the literal contains a zero byte, where the
    // char-pointer constructor would stop. Parsing ends at that zero, so the incomplete "{\"b\":"
    // after it causes no error.
    ASSERT_TRUE(document.Load(FileWith(std::string("{\"a\":1}\0{\"b\":", 13))));
    EXPECT_FALSE(document.error);
    EXPECT_EQ(document.GetRootMember("a")->GetInt(), 1);
    EXPECT_EQ(document.GetRootMember("b"), nullptr);
}

// The UTF-16 mark is not recognised. Its first byte is an invalid value at offset 0, the same
// result as the "\xFF\xFE{" case in the ParseError table.
TEST_F(LoadFile, Utf16FileIsAnInvalidValueAtOffsetZero) {
    CProfileJsonDocument document;
    ASSERT_TRUE(document.Load(FileWith(std::string("\xFF\xFE{\0}\0", 6))));
    EXPECT_TRUE(document.error);
    EXPECT_STREQ(document.errorText.GetData(),
                 ExpectedErrorText("ParseErrorValueInvalid", 0).GetData());
    EXPECT_EQ(document.root, nullptr);
}

// A directory with the file's name fails Load and leaves no root.
TEST_F(LoadFile, FolderIsNotAFile) {
    std::filesystem::create_directory(m_folder.Path() / "folder.json");
    CProfileJsonDocument document;
    EXPECT_FALSE(document.Load(PathOf("folder.json")));
    EXPECT_EQ(document.root, nullptr);
}

// Opens the real file, then fails at the chosen step the way a failing disk does.
class CFailingReadFile : public CFile {
public:
    // Each step names the one override that throws; the other two pass straight through to CFile.
    enum Step { length, read, close };
    explicit CFailingReadFile(Step step) : m_step(step) {}

    uint64_t GetLength() override {
        // Fail runs before delegating, so on the chosen step the real call never happens.
        Fail(length);
        return CFile::GetLength();
    }
    uint32_t Read(void* buffer, uint32_t count) override {
        Fail(read);
        return CFile::Read(buffer, count);
    }
    void Close() override {
        Fail(close);
        CFile::Close();
    }

private:
    void Fail(Step step) {
        // Throws a generic CFileException carrying the fixed values shown and the file's path.
        if (step == m_step)
            throw CFileException(CFileException::generic, 5, GetFilePath());
    }
    Step m_step;
};

// A throw at any of the three steps, including Close after every byte was read, makes
// ReadWholeFile return false without changing the caller's vector.
TEST_F(LoadFile, ReadErrorAfterOpeningIsFalseAndLeavesTheBytesUntouched) {
    const CStringUTF8 path = FileWith("{\"a\":1}");
    for (auto step : {CFailingReadFile::length, CFailingReadFile::read, CFailingReadFile::close}) {
        SCOPED_TRACE(step);
        CFailingReadFile file(step);
        // Pre-filled with one byte so that any partial write or clearing would show in the
        // comparison below.
        std::vector<char> bytes{'x'};
        EXPECT_FALSE(ReadWholeFile(file, path, bytes));
        EXPECT_EQ(bytes, std::vector<char>{'x'});
    }
    CFile file;
    std::vector<char> bytes;
    ASSERT_TRUE(ReadWholeFile(file, path, bytes));
    // On success the vector holds the 7 file bytes plus one appended zero byte, 8 in all.
    EXPECT_EQ(std::string(bytes.data(), bytes.size()), std::string("{\"a\":1}\0", 8));
}

} // namespace
