// Merging a freshly installed systemInfo.json into the installed one.
#include "JsonTestSupport.h"

#include "json/ProfileJsonMerge.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The target after merging the source into it, written compactly.
std::string Merged(const std::string& source, const std::string& target) {
    // Both texts must parse as objects, since the merge takes their roots directly.
    auto from = ParsedDocument(source);
    auto into = ParsedDocument(target);
    EXPECT_FALSE(from->error) << source;
    EXPECT_FALSE(into->error) << target;
    // The merge changes only the target tree; the source is read.
    MergeObject(from->root.get(), into->root.get());
    // The indented written form is reparsed and rewritten compactly, so the expected results can
    // be one-line strings. The reparse also proves the written text is valid JSON.
    rapidjson::Document reread;
    reread.Parse(WrittenText(*into->root).c_str());
    rapidjson::StringBuffer compact;
    rapidjson::Writer<rapidjson::StringBuffer> writer(compact);
    reread.Accept(writer);
    return compact.GetString();
}

struct MergeCase {
    const char* label;
    const char* source;
    const char* target;
    const char* merged;
};

class Merge : public testing::TestWithParam<MergeCase> {};

TEST_P(Merge, GivesTheTargetEveryMemberOfTheSource) {
    const MergeCase& c = GetParam();
    EXPECT_EQ(Merged(c.source, c.target), c.merged);
}

// A member whose kind matches keeps its place and takes the source value. A kind change removes
// the target member and appends the source's at the end: int 5 against double 1.5 gives
// {"b":1,"a":1.5}. 4294967296 does not fit an int, so against 7 it counts as a kind change. Arrays
// are replaced whole, nested arrays included. Target-only members stay, new members are appended
// in source order, and a repeated source name merges its first value only.
INSTANTIATE_TEST_SUITE_P(
    Cases, Merge,
    testing::Values(
        MergeCase{"NestedObjectsKeepOldMembers", R"({"System":{"Version":"1.1","New":5}})",
                  R"({"System":{"Version":"1.0","Old":true}})",
                  R"({"System":{"Version":"1.1","Old":true,"New":5}})"},
        MergeCase{"KindChangeMovesToTheEnd", R"({"a":1.5})", R"({"a":5,"b":1})",
                  R"({"b":1,"a":1.5})"},
        MergeCase{"SameKindKeepsItsPlace", R"({"a":2.5})", R"({"a":1.5,"b":1})",
                  R"({"a":2.5,"b":1})"},
        MergeCase{"Int64OverIntIsAKindChange", R"({"n":4294967296})", R"({"n":7,"m":0})",
                  R"({"m":0,"n":4294967296})"},
        MergeCase{"NegativeIntKeepsItsPlace", R"({"n":-5})", R"({"n":-7,"m":0})",
                  R"({"n":-5,"m":0})"},
        MergeCase{"ArrayIsReplacedWhole", R"({"list":[1,{"x":"y"}]})", R"({"list":["a","b","c"]})",
                  R"({"list":[1,{"x":"y"}]})"},
        MergeCase{"ArrayCopiesNestedArrays", R"({"list":[[true,null],[]]})", R"({"list":[0]})",
                  R"({"list":[[true,null],[]]})"},
        MergeCase{"EmptyObjectIsAdded", R"({"o":{}})", R"({"a":1})", R"({"a":1,"o":{}})"},
        MergeCase{"TargetOnlyMembersStay", R"({"b":2})", R"({"a":"x","b":1,"c":[1]})",
                  R"({"a":"x","b":2,"c":[1]})"},
        MergeCase{"NewMembersInSourceOrder", R"({"z":1,"y":"s","x":false})", R"({"w":0})",
                  R"({"w":0,"z":1,"y":"s","x":false})"},
        MergeCase{"NullReplacesAnotherKind", R"({"a":null})", R"({"a":"text","b":1})",
                  R"({"b":1,"a":null})"},
        MergeCase{"NullIsAdded", R"({"a":null})", R"({"b":1})", R"({"b":1,"a":null})"},
        MergeCase{"ObjectReplacesScalar", R"({"a":{"k":[1]}})", R"({"a":3})", R"({"a":{"k":[1]}})"},
        MergeCase{"StringsAndBooleans", R"({"s":"新","t":true,"f":false})",
                  R"({"s":"旧","t":false,"f":true})", R"({"s":"新","t":true,"f":false})"},
        MergeCase{"FractionsKeepTheirValue", R"({"d":0.1234567,"e":1e-7})", R"({"d":0.5,"e":0.5})",
                  R"({"d":0.1234567,"e":1e-7})"},
        MergeCase{"RepeatedSourceNameTakesTheFirstValue", R"({"a":1,"a":2})", R"({})",
                  R"({"a":1})"}),
    [](const testing::TestParamInfo<MergeCase>& info) { return info.param.label; });

// 9223372036854775807, the largest int64, replaces int 7. The new node moves to index 1, reports
// kTypeInt64, has no source value, and keeps every digit in its string form.
TEST(MergeNodes, KindChangeReplacesTheNodeWithTheSourceKindAndText) {
    auto source = ParsedDocument(R"({"n":9223372036854775807})");
    auto target = ParsedDocument(R"({"n":7,"m":0})");
    MergeObject(source->root.get(), target->root.get());
    ASSERT_EQ(target->root->GetChildCount(), 2);
    IProfileJson* replaced = target->root->GetChild(1);
    EXPECT_EQ(target->GetRootMember("n"), replaced);
    EXPECT_EQ(replaced->GetType(), kTypeInt64);
    EXPECT_EQ(replaced->GetSourceValue(), nullptr);
    EXPECT_STREQ(replaced->GetStringValue().GetData(), "9223372036854775807");
}

// When kinds match, nested objects merge recursively and existing nodes are updated rather than
// rebuilt. Pointers taken before the merge still find the same nodes.
TEST(MergeNodes, SameKindUpdatesTheNodeInPlace) {
    auto source = ParsedDocument(R"({"System":{"Version":"1.1"}})");
    auto target = ParsedDocument(R"({"System":{"Version":"1.0"}})");
    IProfileJson* system = target->GetRootMember("System");
    IProfileJson* version = system->GetMember("Version");
    MergeObject(source->root.get(), target->root.get());
    EXPECT_EQ(target->GetRootMember("System"), system);
    EXPECT_EQ(system->GetMember("Version"), version);
    EXPECT_STREQ(version->GetStringValue().GetData(), "1.1");
}

// The source's written form is unchanged, even where its array replaces a target object and its
// object merges into another.
TEST(MergeNodes, LeavesTheSourceUnchanged) {
    const std::string text = R"({"a":[1,2],"b":{"c":"d"},"e":1.5})";
    auto source = ParsedDocument(text);
    auto target = ParsedDocument(R"({"a":{"x":1},"b":{"y":2}})");
    const std::string before = WrittenText(*source->root);
    MergeObject(source->root.get(), target->root.get());
    EXPECT_EQ(WrittenText(*source->root), before);
}

// MergeObject needs an object on both sides and MergeArray an array on both sides. Any other
// pairing leaves the target exactly as it was written.
TEST(MergeNodes, NodesOfTheWrongClassAreLeftAlone) {
    auto source = ParsedDocument(R"({"a":1,"list":[1]})");
    auto target = ParsedDocument(R"({"b":2,"list":[2]})");
    const std::string before = WrittenText(*target->root);
    MergeObject(source->GetRootMember("a"), target->root.get());
    MergeObject(source->root.get(), target->GetRootMember("b"));
    MergeArray(source->root.get(), target->GetRootMember("list"));
    MergeArray(source->GetRootMember("list"), target->root.get());
    EXPECT_EQ(WrittenText(*target->root), before);
}

// AddChildOfType chooses the node class by the exact mask. kTypeArray alone gives an array, and
// kTypeObject alone an object. A combined mask gives a scalar node that keeps the combined type,
// refuses AddValue with null and writes as 0. A string child starts empty.
TEST(AddChildOfType, PicksTheNodeClassByTheExactMask) {
    auto document = ParsedDocument("{}");
    IProfileJsonObject* root = document->root.get();
    EXPECT_EQ(AddChildOfType("a", kTypeArray, root)->AddValue("", kTypeInt)->GetType(), kTypeInt);
    EXPECT_NE(AddChildOfType("o", kTypeObject, root)->AddValue("k", kTypeInt), nullptr);
    IProfileJson* scalar = AddChildOfType("s", kTypeArray | kTypeInt, root);
    EXPECT_EQ(scalar->GetType(), kTypeArray | kTypeInt);
    EXPECT_EQ(scalar->AddValue("", kTypeInt), nullptr);
    EXPECT_STREQ(AddChildOfType("t", kTypeString, root)->GetStringValue().GetData(), "");
    // The written form uses four-space indentation and keeps children in the order they were
    // added; new int values write as 0.
    EXPECT_EQ(WrittenText(*root),
              "{\n    \"a\": [\n        0\n    ],\n    \"o\": {\n        \"k\": 0\n    },\n"
              "    \"s\": 0,\n    \"t\": \"\"\n}");
}

} // namespace
