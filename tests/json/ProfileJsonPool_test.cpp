#include "json/ProfileJsonArray.h"
#include "json/ProfileJsonDocument.h"
#include "json/ProfileJsonMerge.h"
#include "json/ProfileJsonObject.h"

#include "JsonTestSupport.h"
#include "support/CountingResource.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

void CollectNodes(IProfileJson* node, std::vector<IProfileJson*>& nodes) {
    nodes.push_back(node);
    if (auto* object = dynamic_cast<IProfileJsonObject*>(node)) {
        for (int32_t i = 0; i < object->GetChildCount(); ++i)
            CollectNodes(object->GetChild(i), nodes);
    } else if (auto* array = dynamic_cast<IProfileJsonArray*>(node)) {
        for (int32_t i = 0; i < array->GetChildCount(); ++i)
            CollectNodes(array->GetChild(i), nodes);
    }
}

std::vector<IProfileJson*> NodesOf(CProfileJsonDocument& document) {
    std::vector<IProfileJson*> nodes;
    CollectNodes(document.root.get(), nodes);
    return nodes;
}

std::string ListOf(int records) {
    std::string text = "{\"list\": [";
    for (int i = 0; i < records; ++i) {
        text += i == 0 ? "" : ", ";
        text += "{\"type\": 1, \"name\": \"C:\\\\Games\\\\Title\\\\data\\\\file" +
                std::to_string(i) + ".dat\"}";
    }
    return text + "]}";
}

// Parsed and added nodes alike: the pool takes a few blocks from its upstream resource
// rather than one per node, and gives every one back when the document goes.
TEST(ProfileJsonPool, EveryNodeOfATreeLivesInItsDocumentsPool) {
    CCountingResource memory;
    {
        CProfileJsonDocument document(&memory);
        document.Parse(CStringUTF8(ListOf(300)));
        ASSERT_FALSE(document.error);
        IProfileJson* list = document.GetRootMember("list");
        for (int i = 0; i < 50; ++i) {
            IProfileJson* record = list->AddObject(CStringUTF8());
            record->AddValue("type", kTypeInt)->SetInt(1);
            record->AddValue("name", kTypeString)->SetStringValue("D:\\Another place\\added.dat");
        }
        const std::vector<IProfileJson*> nodes = NodesOf(document);
        ASSERT_EQ(nodes.size(), 2u + 350u * 3u);
        for (IProfileJson* node : nodes)
            EXPECT_TRUE(memory.Holds(node)) << node->GetNameBytes();
        EXPECT_LT(memory.Allocations(), static_cast<int>(nodes.size()) / 10);
    }
    EXPECT_EQ(memory.BytesInUse(), 0u);
}

const char* const kFirstText =
    R"({"list": [{"type": 1, "name": "C:\\Games\\Old folder\\old.pak"}], "gone": 5})";

const char* const kInstalledText = R"({
  "System": {"Build": 7, "Version": "1.00",
             "UnInstList": "C:\\Games\\A long enough folder\\uninstall.json"},
  "list": [{"type": 1, "name": "C:\\Games\\A long enough folder\\data.pak"}, 2.5, "text"],
  "Options": {"Volume": 0.75, "Names": ["first element, longer than a short string", "second"]},
  "Dup": 1, "Dup": "second of the name"
})";

const char* const kFreshText = R"({
  "System": {"Version": "1.01", "Build": "eight", "Added": {"Deep": [1, {"k": true}]}},
  "Options": {"Names": ["the replacement element, longer than a short string"]},
  "New": null
})";

// What the nodes made one by one on the heap wrote for the same steps.
const char* const kEditedText = R"({
    "System": {
        "Version": "1.01",
        "UnInstList": "C:\\Games\\A long enough folder\\uninstall.json",
        "Build": "eight",
        "Added": {
            "Deep": [
                1,
                {
                    "k": true
                }
            ]
        }
    },
    "list": [
        {
            "type": 1,
            "name": "C:\\Games\\A long enough folder\\data.pak"
        },
        3.25,
        "text",
        {
            "type": 1,
            "name": "C:\\Games\\A long enough folder\\added.pak"
        },
        "an unnamed element, longer than a short string"
    ],
    "Options": {
        "Volume": 0.75,
        "Names": [
            "the replacement element, longer than a short string"
        ]
    },
    "Dup": 1,
    "New": null
})";

// A tree replaced by a second parse, then every kind of change: texts longer than a short
// string given to parsed, named and unnamed nodes, members removed, and a merge that moves
// a member, replaces an array and adds objects. The leak checker sees any destructor that
// does not run (each of those texts is a heap block); the nodes the merge adds go to the
// target's pool, none to the source's.
TEST(ProfileJsonPool, ATreeRebuiltAndEditedWritesWhatTheHeapNodesWrote) {
    CScratchFolder folder;
    WriteFileBytes(folder.Path() / "installed.json", kInstalledText);
    CCountingResource targetMemory;
    CCountingResource sourceMemory;
    {
        CProfileJsonDocument document(&targetMemory);
        document.Parse(kFirstText);
        document.root->AddValue("first tree", kTypeString)
            ->SetStringValue("a text of the first tree, longer than a short string");
        document.GetRootMember("list")->GetElement(0)->GetMember("name")->SetStringValue(
            "C:\\Games\\Old folder\\renamed.pak");
        ASSERT_TRUE(document.Load(CStringUTF8(Utf8Of(folder.Path() / "installed.json"))));
        ASSERT_FALSE(document.error);

        IProfileJson* list = document.GetRootMember("list");
        IProfileJson* record = list->AddObject(CStringUTF8());
        record->AddValue("type", kTypeInt)->SetInt(1);
        record->AddValue("name", kTypeString)
            ->SetStringValue("C:\\Games\\A long enough folder\\added.pak");
        list->AddValue(CStringUTF8(), kTypeString)
            ->SetStringValue("an unnamed element, longer than a short string");
        list->GetElement(1)->SetDouble(3.25);
        document.root->AddValue("note", kTypeString)
            ->SetStringValue("a note, longer than a short string");
        document.root->RemoveMember("note");
        document.root->RemoveMember("Dup");
        document.GetRootMember("System")->GetMember("Version")->SetStringValue(
            "1.00, patched with a long suffix");

        CProfileJsonDocument source(&sourceMemory);
        source.Parse(kFreshText);
        MergeObject(source.root.get(), document.root.get());

        EXPECT_EQ(WrittenText(*document.root), kEditedText);
        for (IProfileJson* node : NodesOf(document)) {
            EXPECT_TRUE(targetMemory.Holds(node)) << node->GetNameBytes();
            EXPECT_FALSE(sourceMemory.Holds(node)) << node->GetNameBytes();
        }
    }
    EXPECT_EQ(targetMemory.BytesInUse(), 0u);
    EXPECT_EQ(sourceMemory.BytesInUse(), 0u);
}

} // namespace
