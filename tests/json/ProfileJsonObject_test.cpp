// Objects and arrays: lookups, repeated names, removal, member order and written forms.
// Small and large objects find their members in different ways, so the lookup tests run
// for both sizes.
#include "JsonTestSupport.h"

#include "json/ProfileJsonArray.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A name made of a prefix and a number: "p7".
std::string Numbered(const char* prefix, int number) {
    std::string name(prefix);
    name.append(std::to_string(number));
    return name;
}

// {"<prefix>0":<0 * factor>,"<prefix>1":<1 * factor>,...}
std::string NumberedObject(const char* prefix, int count, int factor) {
    // For example, NumberedObject("p", 3, 1) gives {"p0":0,"p1":1,"p2":2}, and a count of 0 gives
    // "{}".
    std::string text("{");
    for (int i = 0; i < count; ++i) {
        // A comma goes before every member except the first.
        if (i)
            text.push_back(',');
        text.append("\"").append(Numbered(prefix, i)).append("\":");
        text.append(std::to_string(i * factor));
    }
    text.push_back('}');
    return text;
}

// An object with `padding` members "p0".."pN" before the ones a test adds.
class ObjectLookup : public testing::TestWithParam<int> {
protected:
    // A fatal failure here stops gtest before the test body runs, so no test works on a failed
    // parse.
    void SetUp() override {
        m_document = ParsedDocument(NumberedObject("p", GetParam(), 1));
        ASSERT_FALSE(m_document->error);
    }

    IProfileJsonObject& Root() { return *m_document->root; }

    // The members written after the padding, as "name=value" pairs.
    std::string WrittenTail() {
        // RapidJSON's DOM keeps repeated names and their order. The tail therefore shows exactly
        // what was written, including hidden repeats.
        auto reread = ParsedDocument(WrittenText(Root()));
        const rapidjson::Value& dom = reread->dom;
        std::string tail;
        int index = 0;
        for (auto member = dom.MemberBegin(); member != dom.MemberEnd(); ++member, ++index) {
            // Skips the padding members, which come first in file order.
            if (index < GetParam())
                continue;
            rapidjson::StringBuffer value;
            rapidjson::Writer<rapidjson::StringBuffer> writer(value);
            member->value.Accept(writer);
            // Each value is written as compact JSON, so strings appear quoted, as in "=\"e\";".
            tail += std::string(member->name.GetString()) + "=" + value.GetString() + ";";
        }
        return tail;
    }

    std::unique_ptr<CProfileJsonDocument> m_document;
};

// With padding, this also checks that adding a member leaves the last padding member findable with
// its value: for 40, "p39" is still 39.
TEST_P(ObjectLookup, AbsentNameIsNullUntilAdded) {
    EXPECT_EQ(Root().GetMember("x"), nullptr);
    EXPECT_FALSE(Root().HasMember("x"));
    IProfileJson* added = Root().AddValue("x", kTypeInt);
    EXPECT_EQ(Root().GetMember("x"), added);
    EXPECT_TRUE(Root().HasMember("x"));
    if (GetParam() > 0) {
        IProfileJson* last = Root().GetMember(Numbered("p", GetParam() - 1).c_str());
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->GetInt(), GetParam() - 1);
    }
}

// Lookups are case-sensitive and exact. A shorter prefix or a trailing space does not match, and
// multibyte names match byte for byte.
TEST_P(ObjectLookup, NamesCompareByEveryByte) {
    Root().AddValue("Version", kTypeString)->SetStringValue("a");
    Root().AddValue("version", kTypeString)->SetStringValue("b");
    Root().AddValue("バージョン", kTypeString)->SetStringValue("c");
    EXPECT_STREQ(Root().GetMember("Version")->GetStringValue().GetData(), "a");
    EXPECT_STREQ(Root().GetMember("version")->GetStringValue().GetData(), "b");
    EXPECT_STREQ(Root().GetMember("バージョン")->GetStringValue().GetData(), "c");
    EXPECT_EQ(Root().GetMember("Versio"), nullptr);
    EXPECT_EQ(Root().GetMember("Version "), nullptr);
}

// AddValue neither rejects nor replaces a repeated name. Both are kept and written, but lookup
// returns the first one added.
TEST_P(ObjectLookup, RepeatedNameFindsTheFirstAndWritesBoth) {
    IProfileJson* first = Root().AddValue("a", kTypeInt);
    first->SetInt(1);
    IProfileJson* second = Root().AddValue("a", kTypeInt);
    second->SetInt(2);
    EXPECT_EQ(Root().GetMember("a"), first);
    EXPECT_EQ(WrittenTail(), "a=1;a=2;");
}

// RemoveMember takes the member lookup finds, the first "a". The second is still written but is
// not found by name. A later AddValue makes the new member findable while the older repeat stays
// hidden.
TEST_P(ObjectLookup, RemovingTheIndexedRepeatHidesTheNameUntilAddedAgain) {
    Root().AddValue("a", kTypeInt)->SetInt(1);
    IProfileJson* hidden = Root().AddValue("a", kTypeInt);
    hidden->SetInt(2);
    Root().RemoveMember("a");
    EXPECT_EQ(Root().GetMember("a"), nullptr);
    EXPECT_FALSE(Root().HasMember("a"));
    EXPECT_EQ(WrittenTail(), "a=2;");

    IProfileJson* third = Root().AddValue("a", kTypeInt);
    third->SetInt(3);
    EXPECT_EQ(Root().GetMember("a"), third);
    EXPECT_EQ(WrittenTail(), "a=2;a=3;");
}

// Removing an absent name changes nothing. Removing "b" leaves the padding plus two members and
// keeps "c" findable.
TEST_P(ObjectLookup, RemoveMemberTakesOnlyThatMember) {
    Root().AddValue("a", kTypeInt)->SetInt(1);
    Root().AddValue("b", kTypeInt)->SetInt(2);
    Root().AddValue("c", kTypeInt)->SetInt(3);
    Root().RemoveMember("absent");
    EXPECT_EQ(WrittenTail(), "a=1;b=2;c=3;");
    Root().RemoveMember("b");
    EXPECT_EQ(Root().GetMember("b"), nullptr);
    EXPECT_EQ(Root().GetMember("c")->GetInt(), 3);
    EXPECT_EQ(WrittenTail(), "a=1;c=3;");
    EXPECT_EQ(Root().GetChildCount(), GetParam() + 2);
}

TEST_P(ObjectLookup, EmptyNameIsAMemberLikeAnyOther) {
    Root().AddValue("", kTypeString)->SetStringValue("e");
    EXPECT_STREQ(Root().GetMember("")->GetStringValue().GetData(), "e");
    EXPECT_EQ(WrittenTail(), "=\"e\";");
}

// The parameter is the number of padding members: an empty, a small and a larger object.
INSTANTIATE_TEST_SUITE_P(Sizes, ObjectLookup, testing::Values(0, 3, 40));

// Parsing keeps all four members and resolves "a" to child 0. Later repeats are written with the
// first value, 1, even where the file gave 2 or "three".
TEST(ParsedObject, RepeatedNamesAllTakeTheFirstValue) {
    auto document = ParsedDocument("{\"a\":1,\"b\":true,\"a\":2,\"a\":\"three\"}");
    ASSERT_FALSE(document->error);
    IProfileJsonObject& root = *document->root;
    ASSERT_EQ(root.GetChildCount(), 4);
    EXPECT_EQ(root.GetMember("a"), root.GetChild(0));
    EXPECT_EQ(root.GetChild(2)->GetType(), 0x30);
    EXPECT_EQ(root.GetChild(3)->GetInt(), 1);
    EXPECT_EQ(WrittenText(root),
              "{\n    \"a\": 1,\n    \"b\": true,\n    \"a\": 1,\n    \"a\": 1\n}");
}

// Members keep file order rather than being sorted. Additions go to the end of their own
// container, so "list" follows "b" inside "a".
TEST(ParsedObject, MembersAreWrittenInFileOrderThenAdditions) {
    auto document = ParsedDocument(R"({"z":1,"a":{"y":[],"b":{}},"m":[1,"x",[2]]})");
    ASSERT_FALSE(document->error);
    document->root->AddValue("new", kTypeString)->SetStringValue("n");
    document->GetRootMember("a")->AddArray("list")->AddValue("", kTypeBool)->SetBool(true);
    EXPECT_EQ(WrittenText(*document->root), R"({
    "z": 1,
    "a": {
        "y": [],
        "b": {},
        "list": [
            true
        ]
    },
    "m": [
        1,
        "x",
        [
            2
        ]
    ],
    "new": "n"
})");
}

// Empty keys are written as "" at every depth, and empty strings inside arrays likewise.
TEST(ParsedObject, EmptyNameIsWrittenAsAnEmptyKey) {
    auto document = ParsedDocument(R"({"":{"":[""]}})");
    ASSERT_FALSE(document->error);
    EXPECT_EQ(WrittenText(*document->root), "{\n    \"\": {\n        \"\": [\n            \"\"\n"
                                            "        ]\n    }\n}");
}

// Values are i * 7, so each lookup also checks that the right member was found, not just any
// member. "k1000" is one past the last name.
TEST(ParsedObject, LargeObjectFindsEveryMember) {
    auto document = ParsedDocument(NumberedObject("k", 1000, 7));
    ASSERT_FALSE(document->error);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(document->GetRootMember(Numbered("k", i).c_str())->GetInt(), i * 7);
    EXPECT_EQ(document->GetRootMember("k1000"), nullptr);
}

// GetElement returns null past either end. Arrays answer no member lookups, even when an element
// is an object holding that name.
TEST(ParsedArray, ElementsKeepTheirOrderAndWriteNoKey) {
    auto document = ParsedDocument(R"({"list":[3,"two",{"one":1},null]})");
    ASSERT_FALSE(document->error);
    IProfileJson* list = document->GetRootMember("list");
    ASSERT_EQ(list->GetType(), kTypeArray);
    EXPECT_EQ(list->GetElement(0)->GetInt(), 3);
    EXPECT_STREQ(list->GetElement(1)->GetStringValue().GetData(), "two");
    EXPECT_EQ(list->GetElement(2)->GetMember("one")->GetInt(), 1);
    EXPECT_EQ(list->GetElement(3)->GetType(), 0);
    EXPECT_EQ(list->GetElement(4), nullptr);
    EXPECT_EQ(list->GetElement(-1), nullptr);
    EXPECT_EQ(list->GetMember("one"), nullptr);
    EXPECT_FALSE(list->HasMember("one"));

    // A name given to an element is kept but never written: arrays have no keys.
    list->AddValue("named", kTypeInt)->SetInt(4);
    EXPECT_EQ(WrittenText(*document->root), "{\n    \"list\": [\n        3,\n        \"two\",\n"
                                            "        {\n            \"one\": 1\n        },\n"
                                            "        null,\n        4\n    ]\n}");
}

// AddObject and AddArray with an empty name append unnamed elements to an array. Backslashes in
// strings are escaped when written.
TEST(ParsedArray, ProgramCanBuildNestedContainers) {
    auto document = ParsedDocument("{}");
    IProfileJson* list = document->root->AddArray("list");
    IProfileJson* record = list->AddObject("");
    record->AddValue("type", kTypeInt)->SetInt(1);
    record->AddValue("name", kTypeString)->SetStringValue("C:\\Games\\a.dat");
    list->AddArray("");
    EXPECT_EQ(record->GetType(), kTypeObject);
    EXPECT_EQ(list->GetElement(1)->GetType(), kTypeArray);
    EXPECT_EQ(WrittenText(*document->root), R"({
    "list": [
        {
            "type": 1,
            "name": "C:\\Games\\a.dat"
        },
        []
    ]
})");
}

} // namespace
