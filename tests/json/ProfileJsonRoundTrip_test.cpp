// Load and save keep a file's JSON value: loading, saving and loading again gives the same
// value, and saving a second time gives the same bytes. Checked on a table of documents
// and on random trees.
#include "JsonTestSupport.h"

#include <rapidjson/reader.h>

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// The value of a JSON text as a flat list of tokens, independent of white space and of
// how a number is spelled: integers by their exact value, fractions by their double.
class CTokenList {
public:
    // Null, Bool and the string, key and bracket handlers record one token each and return true so
    // the reader carries on.
    bool Null() { return Add("null"); }
    bool Bool(bool b) { return Add(b ? "true" : "false"); }
    // Returning false stops the parse. With kParseNumbersAsStringsFlag the reader hands every
    // number to RawNumber instead, so these five are reached only if that flag is dropped.
    bool Int(int) { return false; }
    bool Uint(unsigned) { return false; }
    bool Int64(int64_t) { return false; }
    bool Uint64(uint64_t) { return false; }
    bool Double(double) { return false; }
    // Text with no '.', 'e' or 'E' is an integer. It is tried first as int64, then as uint64, so
    // "-0" and "0" both become "int 0" and 18446744073709551615 becomes "int
    // 18446744073709551615". Only a digit run that fits neither, such as 18446744073709551616,
    // falls through to the double path.
    bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
        const std::string number(text, length);
        if (number.find_first_of(".eE") == std::string::npos) {
            int64_t signedValue = 0;
            uint64_t unsignedValue = 0;
            const char* end = number.data() + number.size();
            auto read = std::from_chars(number.data(), end, signedValue);
            if (read.ec == std::errc() && read.ptr == end)
                return Add("int " + std::to_string(signedValue));
            read = std::from_chars(number.data(), end, unsignedValue);
            if (read.ec == std::errc() && read.ptr == end)
                return Add("int " + std::to_string(unsignedValue));
        }
        // Fractions and over-long integers compare by the bit pattern of their double. So 0.1 and
        // 0.10 match, but -0.0 and 0.0 do not, and strtod turns 1e-400 into 0.
        const double value = std::strtod(number.c_str(), nullptr);
        char bits[32];
        // "double " plus sixteen hex digits for the 64 bits plus the NUL is 24 bytes, within the
        // 32-byte buffer.
        std::snprintf(bits, sizeof bits, "double %016" PRIx64, std::bit_cast<uint64_t>(value));
        return Add(bits);
    }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        return Add("string " + std::string(text, length));
    }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        return Add("key " + std::string(text, length));
    }
    bool StartObject() { return Add("{"); }
    bool EndObject(rapidjson::SizeType) { return Add("}"); }
    bool StartArray() { return Add("["); }
    bool EndArray(rapidjson::SizeType) { return Add("]"); }

    // Filled in document order, so comparing two lists also compares the order of object members.
    std::vector<std::string> tokens;

private:
    bool Add(std::string token) {
        tokens.push_back(std::move(token));
        return true;
    }
};

// Numbers reach RawNumber as their literal text. A parse error is recorded as a test failure with
// its offset, and the tokens read before it are still returned.
std::vector<std::string> TokensOf(const std::string& text) {
    CTokenList list;
    rapidjson::Reader reader;
    rapidjson::StringStream stream(text.c_str());
    const auto result = reader.Parse<rapidjson::kParseNumbersAsStringsFlag>(stream, list);
    EXPECT_FALSE(result.IsError()) << "at " << result.Offset() << " in " << text;
    return list.tokens;
}

// Two passes through disk. The first save must keep the original's token list. Loading that output
// and saving again must reproduce its bytes exactly, so after one pass the written form no longer
// changes.
void ExpectRoundTrip(const std::string& text) {
    CScratchFolder folder;
    const CStringUTF8 original(Utf8Of(folder.Path() / "original.json"));
    const CStringUTF8 first(Utf8Of(folder.Path() / "first.json"));
    const CStringUTF8 second(Utf8Of(folder.Path() / "second.json"));
    // Written as raw bytes, so white space, escapes and number spellings reach Load unchanged.
    WriteFileBytes(folder.Path() / "original.json", text);

    CProfileJsonDocument loaded;
    ASSERT_TRUE(loaded.Load(original));
    ASSERT_FALSE(loaded.error) << loaded.errorText.GetData();
    ASSERT_TRUE(loaded.Save(first));
    const std::string firstBytes = ReadFileBytes(folder.Path() / "first.json");
    // Compared by tokens, not bytes, because the saved text may differ from the source in white
    // space and number spelling.
    EXPECT_EQ(TokensOf(firstBytes), TokensOf(text)) << text;

    CProfileJsonDocument reloaded;
    ASSERT_TRUE(reloaded.Load(first));
    ASSERT_FALSE(reloaded.error);
    ASSERT_TRUE(reloaded.Save(second));
    // Byte equality here, since both texts are now in the saver's own form.
    EXPECT_EQ(ReadFileBytes(folder.Path() / "second.json"), firstBytes);
}

TEST(RoundTrip, KeepsTheValueOfEachDocument) {
    // Covers empty containers and names, deep nesting, backslashed paths, Japanese keys and
    // values, integers at and past the 32- and 64-bit limits, an exponent too long for any type,
    // subnormal and maximal doubles, escapes, and white space around the whole text.
    const char* documents[] = {
        R"({})",
        R"({"list":[{"type":1,"name":"C:\\Games\\Title\\data\\file000001.dat"}]})",
        R"({"System":{"Version":"1.02","UnInstList":"C:\\ゲーム\\uninst.json"},"表示":true})",
        R"({"a":null,"b":[null,[],{}],"c":{"d":{"e":{"f":[[[]]]}}}})",
        R"({"":1,"x":{"":[""]}})",
        R"({"i":[0,-0,1,-1,2147483647,-2147483648,2147483648,-2147483649]})",
        R"({"i":[9223372036854775807,-9223372036854775808,9223372036854775808]})",
        R"({"u":[18446744073709551615,18446744073709551616,1e-400000000000000000000000000]})",
        R"({"d":[0.1,0.1234567,1e-7,1.5,100.0,1E21,-0.0,2.5e-308,1.7976931348623157e308]})",
        R"({"d":[5e-324,0.30000000000000004,123456789.123456789,1e-400,3.4028235e38]})",
        R"({"s":"\"\\\/\b\f\n\r\t\u0001\u001f\u007f","t":"é😀日本語"})",
        " \t\r\n{ \"spaced\" : [ 1 , 2 ] } \r\n",
    };
    for (const char* document : documents)
        ExpectRoundTrip(document);
}

// Writes random JSON texts: nested objects with distinct names, arrays, strings with
// escapes, control characters and Japanese text, integers at the 32- and 64-bit edges,
// doubles across the magnitudes, booleans and null.
class CRandomJson {
public:
    // The seed fixes the whole sequence, so a failing run is repeated by constructing with the
    // traced seed.
    explicit CRandomJson(uint32_t seed) : m_random(seed) {}

    // The top level is always an object, generated at depth 0.
    std::string Document() {
        std::string text;
        Object(text, 0);
        return text;
    }

private:
    // Uniform in [0, n-1]; n must be at least 1, since n = 0 wraps n - 1 to the largest size_t.
    size_t Below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(m_random); }

    void Value(std::string& text, int depth) {
        // Below depth 4 there are nine outcomes, the last two opening an object or array. From
        // depth 4 there are only seven, all scalars. So a value at depth 3 may open a container at
        // depth 4, whose values are then all scalars. Integers and strings each take two of the
        // outcomes.
        switch (Below(depth < 4 ? 9 : 7)) {
        case 0:
            text += "null";
            break;
        case 1:
            text += Below(2) ? "true" : "false";
            break;
        case 2:
        case 3:
            text += Integer();
            break;
        case 4:
            text += Fraction();
            break;
        case 5:
        case 6:
            text += Quoted(String());
            break;
        case 7:
            Object(text, depth + 1);
            break;
        default:
            Array(text, depth + 1);
            break;
        }
    }

    // Names come from String(), so repeats are likely. A repeat is skipped rather than written,
    // which keeps names unique within the object and makes count an upper bound. The comma test
    // uses the set's size, which is 1 right after the first accepted name.
    void Object(std::string& text, int depth) {
        std::set<std::string> names;
        text += '{';
        const size_t count = Below(depth == 0 ? 12 : 6);
        for (size_t i = 0; i < count; ++i) {
            std::string name = String();
            if (!names.insert(name).second)
                continue;
            if (names.size() > 1)
                text += ',';
            text += Quoted(name) + ':';
            Value(text, depth);
        }
        text += '}';
    }

    void Array(std::string& text, int depth) {
        text += '[';
        // Zero to five elements, so "[]" is possible.
        const size_t count = Below(6);
        for (size_t i = 0; i < count; ++i) {
            if (i)
                text += ',';
            Value(text, depth);
        }
        text += ']';
    }

    std::string Integer() {
        // Values at and just past the int32, uint32, int64 and uint64 limits, plus "-0".
        static const char* edges[] = {"0",
                                      "-0",
                                      "2147483647",
                                      "2147483648",
                                      "-2147483648",
                                      "-2147483649",
                                      "4294967295",
                                      "4294967296",
                                      "9223372036854775807",
                                      "9223372036854775808",
                                      "-9223372036854775808",
                                      "18446744073709551615",
                                      "18446744073709551616"};
        if (Below(2))
            return edges[Below(std::size(edges))];
        // Otherwise a random 64-bit pattern read as signed and shifted right arithmetically by 0
        // to 63 bits. Magnitudes therefore run from the full width down to 0 or -1 at a shift of
        // 63.
        const int64_t value = static_cast<int64_t>(m_random()) >> Below(64);
        return std::to_string(value);
    }

    std::string Fraction() {
        double value = 0;
        // Any finite bit pattern, subnormals and huge exponents included; NaN and infinity are
        // redrawn.
        do {
            value = std::bit_cast<double>(m_random());
        } while (!std::isfinite(value));
        if (Below(2))
            value = std::ldexp(static_cast<double>(m_random() % 2000000) - 1e6, -int(Below(40)));
        char text[40];
        // %.17g prints enough digits to identify the double. %.6g rounds to a nearby shorter
        // value, which must survive the trip as well.
        std::snprintf(text, sizeof text, Below(2) ? "%.17g" : "%.6g", value);
        std::string result = text;
        // %g drops the point from whole values, so "100" becomes "100.0" and stays a fraction
        // rather than an integer. "1e+06" keeps its 'e' and is left alone.
        if (result.find_first_of(".eE") == std::string::npos)
            result += ".0";
        return result;
    }

    // Zero to seven pieces, so the empty string occurs. The pieces include the quote, backslash,
    // slash, control characters that need escapes, DEL, two- and three-byte UTF-8, and a four-byte
    // emoji.
    std::string String() {
        static const char* pieces[] = {"a",          "Z",    "0",      " ",    "\"",
                                       "\\",         "/",    "\b",     "\f",   "\n",
                                       "\r",         "\t",   "\x01",   "\x1f", "\x7f",
                                       "é",          "日本", "ゲーム", "😀",    "file000001.dat",
                                       "C:\\Games\\"};
        std::string text;
        const size_t count = Below(8);
        for (size_t i = 0; i < count; ++i)
            text += pieces[Below(std::size(pieces))];
        return text;
    }

    // RapidJSON's Writer adds the quotes and escapes quote, backslash and control characters, so
    // any drawn string yields a JSON string literal.
    static std::string Quoted(const std::string& text) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
        return buffer.GetString();
    }

    // A 64-bit engine, because Fraction bit-casts one draw straight to a double.
    std::mt19937_64 m_random;
};

TEST(RoundTrip, KeepsTheValueOfRandomTrees) {
    // A fresh seed each run; the trace prints it with any failure so that run can be repeated.
    const uint32_t seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    CRandomJson generator(seed);
    for (int i = 0; i < 200; ++i) {
        ExpectRoundTrip(generator.Document());
        // Stops at the first failing document instead of going on through the rest of the 200.
        if (HasFailure())
            return;
    }
}

} // namespace
