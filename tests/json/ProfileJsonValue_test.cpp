// Scalar nodes: the kind mask and text a parsed value gets, the form it is written back
// in, and what the setters and getters do with the text.
#include "JsonTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>

namespace {

// literal becomes the value of "v"; mask is the expected GetType, text the expected
// GetStringValue, and written the value as it appears in the saved root.
struct ParsedScalarCase {
    const char* literal;
    int mask;
    const char* text;
    const char* written;
};

class ParsedScalar : public testing::TestWithParam<ParsedScalarCase> {};

TEST_P(ParsedScalar, HasItsMaskAndTextAndIsWrittenBack) {
    const ParsedScalarCase& c = GetParam();
    auto document = ParsedDocument(std::string("{\"v\":") + c.literal + "}");
    ASSERT_FALSE(document->error) << document->errorText.GetData();
    IProfileJson* node = document->GetRootMember("v");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetType(), c.mask);
    EXPECT_STREQ(node->GetStringValue().GetData(), c.text);
    // The whole root is written, with "v" as its only member.
    EXPECT_EQ(WrittenText(*document->root), WrittenMember(c.written));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ParsedScalar,
    testing::Values(
        ParsedScalarCase{"5", 0x30, "5", "5"}, ParsedScalarCase{"-5", 0x30, "-5", "-5"},
        ParsedScalarCase{"0", 0x30, "0", "0"},
        ParsedScalarCase{"2147483647", 0x30, "2147483647", "2147483647"},
        ParsedScalarCase{"-2147483648", 0x30, "-2147483648", "-2147483648"},
        ParsedScalarCase{"2147483648", 0x10, "2147483648", "2147483648"},
        ParsedScalarCase{"4294967296", 0x10, "4294967296", "4294967296"},
        ParsedScalarCase{"-2147483649", 0x10, "-2147483649", "-2147483649"},
        ParsedScalarCase{"9223372036854775807", 0x10, "9223372036854775807", "9223372036854775807"},
        ParsedScalarCase{"-9223372036854775808", 0x10, "-9223372036854775808",
                         "-9223372036854775808"},
        // No kind bit from 2^63 up, yet the digits survive.
        ParsedScalarCase{"9223372036854775808", 0x00, "9223372036854775808", "9223372036854775808"},
        ParsedScalarCase{"18446744073709551615", 0x00, "18446744073709551615",
                         "18446744073709551615"},
        // Past 64 bits an integer is a double, as in RapidJSON.
        ParsedScalarCase{"100000000000000000000", 0x0C, "100000000000000000000.0",
                         "100000000000000000000.0"},
        ParsedScalarCase{"1.5", 0x0C, "1.5", "1.5"},
        ParsedScalarCase{"0.1234567", 0x0C, "0.1234567", "0.1234567"},
        ParsedScalarCase{"1e-7", 0x0C, "1e-7", "1e-7"},
        ParsedScalarCase{"100.0", 0x0C, "100.0", "100.0"},
        ParsedScalarCase{"1E2", 0x0C, "100.0", "100.0"},
        ParsedScalarCase{"1e21", 0x0C, "1e21", "1e21"},
        ParsedScalarCase{"-0.0", 0x0C, "-0.0", "-0.0"},
        ParsedScalarCase{"3.4028234e38", 0x0C, "3.4028234e38", "3.4028234e38"},
        ParsedScalarCase{"3.4028236e38", 0x04, "3.4028236e38", "3.4028236e38"},
        ParsedScalarCase{"1e300", 0x04, "1e300", "1e300"},
        ParsedScalarCase{"1.7976931348623157e308", 0x04, "1.7976931348623157e308",
                         "1.7976931348623157e308"},
        ParsedScalarCase{"5e-324", 0x0C, "5e-324", "5e-324"},
        ParsedScalarCase{"1e-400", 0x0C, "0.0", "0.0"},
        // Beyond the double range: JSON cannot hold the infinity, null keeps it valid.
        ParsedScalarCase{"10e308", 0x04, "inf", "null"},
        ParsedScalarCase{"true", 0x02, "1", "true"}, ParsedScalarCase{"false", 0x02, "0", "false"},
        ParsedScalarCase{"null", 0x00, "", "null"},
        ParsedScalarCase{"\"abc\"", 0x80, "abc", "\"abc\""},
        ParsedScalarCase{"\"\"", 0x80, "", "\"\""},
        // A NUL ends the text.
        ParsedScalarCase{"\"a\\u0000b\"", 0x80, "a", "\"a\""},
        ParsedScalarCase{"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u0001\\u001f\"", 0x80,
                         "\"\\/\b\f\n\r\t\x01\x1f", "\"\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\\u001F\""},
        ParsedScalarCase{"\"日本語\"", 0x80, "日本語", "\"日本語\""},
        ParsedScalarCase{"\"\\u00e9\\ud83d\\ude00\"", 0x80, "é😀", "\"é😀\""}));

// Numbers whose conversion is hard: each must read as the correctly rounded double, and
// its written text must read back to that same double.
TEST(ParsedNumber, ReadsAsTheNearestDoubleAndWritesTextThatReadsBackToIt) {
    // Hard conversions: halfway and boundary cases near the smallest normal and subnormal doubles,
    // an integer no double holds exactly, very long mantissas, and exponents pushed in or out of
    // range by long digit runs.
    const char* literals[] = {
        "0.30000000000000004",
        "2.2250738585072011e-308",
        "2.2250738585072012e-308",
        "4.9406564584124654e-324",
        "1.7976931348623157e308",
        "9007199254740993",
        "9007199254740993.0",
        "0.1e1",
        "123456789012345678901234567890",
        "0.12345678901234567890e-340",
        "1234567890123456789012345e-330",
        "7.038531e-26",
        "8.98846567431158e307",
        "-1.0000000000000002",
        "2.4703282292062328e-324",
    };
    for (const char* literal : literals) {
        SCOPED_TRACE(literal);
        auto document = ParsedDocument(std::string("{\"v\":") + literal + "}");
        ASSERT_FALSE(document->error);
        IProfileJson* node = document->GetRootMember("v");
        // The expected double is strtod's reading of the same literal.
        const double expected = std::strtod(literal, nullptr);
        EXPECT_EQ(node->GetDouble(), expected);

        // Parsing the written text again shows its digits are enough to recover the same double,
        // not only that the first parse was right.
        auto reread = ParsedDocument(WrittenText(*document->root));
        EXPECT_EQ(reread->GetRootMember("v")->GetDouble(), expected);
    }
}

// change runs on the node AddValue made with mask. Afterwards the mask must be unchanged and text
// and written must match.
struct ProgramScalarCase {
    const char* label;
    int mask;
    std::function<void(IProfileJson&)> change;
    const char* text;
    const char* written;
};

class ProgramScalar : public testing::TestWithParam<ProgramScalarCase> {};

TEST_P(ProgramScalar, TextAndWrittenFormFollowTheSetterAndTheMask) {
    const ProgramScalarCase& c = GetParam();
    auto document = ParsedDocument("{}");
    IProfileJson* node = document->root->AddValue("v", c.mask);
    ASSERT_NE(node, nullptr);
    c.change(*node);
    EXPECT_EQ(node->GetType(), c.mask);
    EXPECT_STREQ(node->GetStringValue().GetData(), c.text);
    EXPECT_EQ(WrittenText(*document->root), WrittenMember(c.written));
}

// Keeps the text AddValue gave the node.
void Unchanged(IProfileJson&) {}

// A new node's text is "" for a string and "0" otherwise, even with mask 0, which writes null.
// Setters change only the text, and the mask decides how it is written: 4294967295 on an int node
// is written 2147483647, and 5 on a bool node false. A float is written with the digits of the
// double it widens to. With mask 0, "18446744073709551615" is written as a bare number, but "5" is
// written as null.
INSTANTIATE_TEST_SUITE_P(
    Setters, ProgramScalar,
    testing::Values(
        ProgramScalarCase{"NewString", kTypeString, Unchanged, "", "\"\""},
        ProgramScalarCase{"NewInt", kTypeInt, Unchanged, "0", "0"},
        ProgramScalarCase{"NewBool", kTypeBool, Unchanged, "0", "false"},
        ProgramScalarCase{"NewMaskZero", 0, Unchanged, "0", "null"},
        ProgramScalarCase{"DoubleShortest", kTypeDouble | kTypeFloat,
                          [](IProfileJson& n) { n.SetDouble(0.1); }, "0.1", "0.1"},
        ProgramScalarCase{"DoubleSmall", kTypeDouble, [](IProfileJson& n) { n.SetDouble(1e-7); },
                          "1e-7", "1e-7"},
        ProgramScalarCase{"DoubleWhole", kTypeDouble, [](IProfileJson& n) { n.SetDouble(100); },
                          "100.0", "100.0"},
        ProgramScalarCase{
            "DoubleInfinite", kTypeDouble,
            [](IProfileJson& n) { n.SetDouble(std::numeric_limits<double>::infinity()); }, "inf",
            "null"},
        ProgramScalarCase{
            "DoubleNaN", kTypeDouble,
            [](IProfileJson& n) { n.SetDouble(std::numeric_limits<double>::quiet_NaN()); }, "nan",
            "null"},
        // The float's own value, not the decimal it was written as in the source.
        ProgramScalarCase{"FloatExactValue", kTypeFloat, [](IProfileJson& n) { n.SetFloat(0.1f); },
                          "0.10000000149011612", "0.10000000149011612"},
        ProgramScalarCase{"FloatHalf", kTypeFloat, [](IProfileJson& n) { n.SetFloat(1.5f); }, "1.5",
                          "1.5"},
        ProgramScalarCase{"Int64Lowest", kTypeInt64,
                          [](IProfileJson& n) { n.SetInt64(std::numeric_limits<int64_t>::min()); },
                          "-9223372036854775808", "-9223372036854775808"},
        ProgramScalarCase{"IntNegative", kTypeInt64 | kTypeInt,
                          [](IProfileJson& n) { n.SetInt(-5); }, "-5", "-5"},
        // An int node reads its text as a 32-bit long, which clamps.
        ProgramScalarCase{"UIntOnIntNode", kTypeInt,
                          [](IProfileJson& n) { n.SetUInt(4294967295u); }, "4294967295",
                          "2147483647"},
        ProgramScalarCase{"BoolTrue", kTypeBool, [](IProfileJson& n) { n.SetBool(true); }, "1",
                          "true"},
        // The kind never changes: a boolean whose text is not "1" is false.
        ProgramScalarCase{"IntOnBoolNode", kTypeBool, [](IProfileJson& n) { n.SetInt(5); }, "5",
                          "false"},
        ProgramScalarCase{"StringSet", kTypeString,
                          [](IProfileJson& n) { n.SetStringValue("パス\\file"); }, "パス\\file",
                          "\"パス\\\\file\""},
        ProgramScalarCase{"MaskZeroHugeDigits", 0,
                          [](IProfileJson& n) { n.SetStringValue("18446744073709551615"); },
                          "18446744073709551615", "18446744073709551615"},
        ProgramScalarCase{"MaskZeroSmallDigits", 0, [](IProfileJson& n) { n.SetStringValue("5"); },
                          "5", "null"}),
    [](const testing::TestParamInfo<ProgramScalarCase>& info) { return info.param.label; });

// Expected result of each getter for one text; the expected float is asDouble narrowed.
struct GetterCase {
    const char* text;
    bool asBool;
    int32_t asInt;
    int64_t asInt64;
    double asDouble;
};

// Only "1" reads as true, so "true" and "01" are false. The integer getters skip leading blanks
// and stop at the first non-digit, so "1e3" gives 1 while the double gives 1000. Out-of-range text
// clamps: GetInt to the 32-bit limits, GetInt64 to the 64-bit ones.
TEST(ScalarGetters, ReadTheTextWithTheCConversions) {
    const GetterCase cases[] = {
        {"1", true, 1, 1, 1.0},
        {"true", false, 0, 0, 0.0},
        {"", false, 0, 0, 0.0},
        {"01", false, 1, 1, 1.0},
        {" 7", false, 7, 7, 7.0},
        {"12abc", false, 12, 12, 12.0},
        {"1.5", false, 1, 1, 1.5},
        {"1e3", false, 1, 1, 1000.0},
        {"99999999999", false, 2147483647, 99999999999, 99999999999.0},
        {"-99999999999", false, -2147483647 - 1, -99999999999, -99999999999.0},
        {"99999999999999999999", false, 2147483647, std::numeric_limits<int64_t>::max(), 1e20},
    };
    // One string node is reused; each case only replaces its text.
    auto document = ParsedDocument("{\"v\":\"\"}");
    IProfileJson* node = document->GetRootMember("v");
    for (const GetterCase& c : cases) {
        SCOPED_TRACE(c.text);
        node->SetStringValue(c.text);
        EXPECT_EQ(node->GetBool(), c.asBool);
        EXPECT_EQ(node->GetInt(), c.asInt);
        EXPECT_EQ(node->GetInt64(), c.asInt64);
        EXPECT_EQ(node->GetDouble(), c.asDouble);
        EXPECT_EQ(node->GetFloat(), static_cast<float>(c.asDouble));
    }
}

// A scalar answers member and element lookups with null and refuses every Add. So its Reserved is
// 0, and the written root still holds just the 1.
TEST(ScalarNode, HasNoMembersOrElementsAndAcceptsNoChildren) {
    auto document = ParsedDocument("{\"v\":1}");
    IProfileJson* node = document->GetRootMember("v");
    EXPECT_EQ(node->GetMember("v"), nullptr);
    EXPECT_FALSE(node->HasMember("v"));
    EXPECT_EQ(node->GetElement(0), nullptr);
    EXPECT_EQ(node->AddArray("a"), nullptr);
    EXPECT_EQ(node->AddObject("o"), nullptr);
    EXPECT_EQ(node->AddValue("s", kTypeString), nullptr);
    EXPECT_EQ(node->Reserved(), 0);
    EXPECT_EQ(WrittenText(*document->root), WrittenMember("1"));
}

// Build restores a parsed scalar's text from its source value, discarding SetStringValue, for a
// number, a string and null alike.
TEST(ScalarNode, BuildTakesTheParsedTextAgain) {
    auto document = ParsedDocument("{\"d\":0.5,\"s\":\"x\",\"n\":null}");
    for (const char* name : {"d", "s", "n"}) {
        IProfileJson* node = document->GetRootMember(name);
        const std::string parsed = node->GetStringValue().GetData();
        node->SetStringValue("changed");
        node->Build();
        EXPECT_EQ(node->GetStringValue().GetData(), parsed) << name;
    }
    // The written root matches the parsed values, so the "changed" text left no trace.
    EXPECT_EQ(WrittenText(*document->root), "{\n    \"d\": 0.5,\n    \"s\": \"x\",\n"
                                            "    \"n\": null\n}");
}

// Containers have empty text after parsing but "0" when added by the program, the same "0" a new
// non-string value starts with.
TEST(ContainerNode, TextIsEmptyWhenParsedAndZeroWhenMadeByTheProgram) {
    auto document = ParsedDocument("{\"o\":{},\"a\":[]}");
    EXPECT_STREQ(document->GetRootMember("o")->GetStringValue().GetData(), "");
    EXPECT_STREQ(document->GetRootMember("a")->GetStringValue().GetData(), "");
    EXPECT_STREQ(document->root->AddObject("p")->GetStringValue().GetData(), "0");
    EXPECT_STREQ(document->root->AddArray("b")->GetStringValue().GetData(), "0");
}

// A parsed node points at its own value in the document's dom tree. A node added later has no
// source, so its pointer is null.
TEST(ScalarNode, KnowsItsSourceOnlyWhenParsed) {
    auto document = ParsedDocument("{\"v\":1}");
    const rapidjson::Value* source = document->GetRootMember("v")->GetSourceValue();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source, &document->dom["v"]);
    EXPECT_EQ(document->root->AddValue("w", kTypeInt)->GetSourceValue(), nullptr);
}

} // namespace
