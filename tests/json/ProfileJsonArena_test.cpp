#include "json/ProfileJsonArena.h"
#include "json/ProfileJsonObject.h"

#include "JsonTestSupport.h"

#include <gtest/gtest.h>

#include <memory_resource>
#include <string>

namespace {

// Counts what is taken from it; keeps everything until it goes, like an arena.
class CCountingArena : public std::pmr::memory_resource {
public:
    int allocations = 0;

private:
    void* do_allocate(size_t bytes, size_t alignment) override {
        ++allocations;
        return m_memory.allocate(bytes, alignment);
    }
    void do_deallocate(void*, size_t, size_t) override {}
    bool do_is_equal(const memory_resource& other) const noexcept override {
        return this == &other;
    }

    std::pmr::monotonic_buffer_resource m_memory;
};

const std::string kList =
    R"({"list": [{"type": 1, "name": "C:\\Games\\A long enough folder name\\data.pak"}]})";

// A list parsed and extended inside a scope writes exactly what the same list made on
// the heap writes; it is destroyed before its arena, and a member removed from it
// releases what it owned (the leak checker would see it otherwise).
TEST(ProfileJsonArena, TreesMadeInAScopeLiveInItsArenaAndBehaveAlike) {
    auto build = [](CProfileJsonDocument& document) {
        document.Parse(CStringUTF8(kList));
        IProfileJson* record = document.GetRootMember("list")->AddObject(CStringUTF8());
        record->AddValue("type", kTypeInt)->SetInt(1);
        record->AddValue("name", kTypeString)
            ->SetStringValue("C:\\Games\\Another long folder name\\data2.pak");
        document.root->AddValue("note", kTypeString)->SetStringValue("text longer than SSO");
        static_cast<IProfileJsonObject*>(document.root.get())->RemoveMember("note");
    };
    CProfileJsonDocument onHeap;
    build(onHeap);

    CCountingArena arena;
    {
        auto inArena = std::make_unique<CProfileJsonDocument>();
        {
            CProfileJsonArenaScope scope(arena);
            build(*inArena);
        }
        EXPECT_GT(arena.allocations, 8);
        EXPECT_EQ(WrittenText(*inArena->root), WrittenText(*onHeap.root));

        // Outside the scope, nodes are heap nodes again, even in the same tree.
        const int before = arena.allocations;
        inArena->GetRootMember("list")->AddValue("", kTypeInt)->SetInt(7);
        EXPECT_EQ(arena.allocations, before);
        onHeap.GetRootMember("list")->AddValue("", kTypeInt)->SetInt(7);
        EXPECT_EQ(WrittenText(*inArena->root), WrittenText(*onHeap.root));
    }
}

// A tree that lives longer than a scope may still be changed inside it: what the change
// allocates must not land in the arena, which goes first.
TEST(ProfileJsonArena, ChangesToNodesMadeOutsideAScopeStayOffItsArena) {
    CProfileJsonDocument document;
    document.Parse(CStringUTF8(kList));
    IProfileJson* record = document.GetRootMember("list")->GetElement(0);
    {
        CCountingArena arena;
        CProfileJsonArenaScope scope(arena);
        record->GetMember("type")->SetInt(2);
        record->GetMember("name")->SetStringValue("D:\\Another place entirely\\data.pak");
        EXPECT_EQ(arena.allocations, 0);
    }
    EXPECT_EQ(record->GetMember("type")->GetInt(), 2);
    EXPECT_STREQ(record->GetMember("name")->GetStringValue().GetText(),
                 "D:\\Another place entirely\\data.pak");
}

TEST(ProfileJsonArena, ScopesNestAndRestoreTheOuterArena) {
    CCountingArena outer;
    CCountingArena inner;
    EXPECT_EQ(CurrentProfileJsonArena(), nullptr);
    {
        CProfileJsonArenaScope first(outer);
        {
            CProfileJsonArenaScope second(inner);
            EXPECT_EQ(CurrentProfileJsonArena(), &inner);
        }
        EXPECT_EQ(CurrentProfileJsonArena(), &outer);
    }
    EXPECT_EQ(CurrentProfileJsonArena(), nullptr);
}

} // namespace
