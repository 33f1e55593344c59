// The publisher-key slot: its two sound states, and every way of being malformed kept
// apart from being empty.
#include "patch/PublisherKeySlot.h"

#include "support/CryptoVectors.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

TEST(PublisherKeySlot, EmptySlotBytes) {
    const auto slot = EmptyPublisherKeySlot();
    // 76 bytes: eight magic bytes, version 1, state 0, two reserved zeros, then 64 key bytes, all
    // zero when empty.
    std::vector<uint8_t> expected = {'V', 'a', 'r', 'n', 'e', 'l', 'P', 'K', 1, 0, 0, 0};
    expected.resize(76, 0);
    EXPECT_EQ(std::vector<uint8_t>(slot.begin(), slot.end()), expected);
    EXPECT_EQ(ParsePublisherKeySlot(slot).state, KeySlotState::empty);
    // An empty slot gives no key, just as a malformed one does; only ParsePublisherKeySlot tells
    // the two apart.
    EXPECT_FALSE(ReadPublisherKeySlot(slot).has_value());
}

TEST(PublisherKeySlot, FilledSlotGivesItsKey) {
    const auto slot = FilledPublisherKeySlot(OpensslPublicKey());
    // Byte 9 is the state, and 1 marks a filled slot.
    EXPECT_EQ(slot[9], 1) << "state";
    // The key's xy bytes fill offsets 12 to 75.
    EXPECT_TRUE(std::equal(slot.begin() + 12, slot.end(), OpensslPublicKey().xy.begin()));
    const CKeySlotContents contents = ParsePublisherKeySlot(slot);
    EXPECT_EQ(contents.state, KeySlotState::filled);
    EXPECT_EQ(contents.key, OpensslPublicKey());
    EXPECT_EQ(ReadPublisherKeySlot(slot), OpensslPublicKey());
}

TEST(PublisherKeySlot, MalformedIsNotEmpty) {
    using Slot = std::vector<uint8_t>;
    const auto empty = EmptyPublisherKeySlot();
    const auto filled = FilledPublisherKeySlot(OpensslPublicKey());
    // Each case takes a sound empty or filled slot and changes one thing, so that change alone
    // makes it malformed: the size, magic, version, state or reserved bytes, or key bytes that
    // disagree with the state.
    const struct {
        const char* what;
        Slot base;
        std::function<void(Slot&)> damage;
    } cases[] = {
        {"one byte short", {empty.begin(), empty.end()}, [](Slot& s) { s.pop_back(); }},
        {"one byte more", {filled.begin(), filled.end()}, [](Slot& s) { s.push_back(0); }},
        {"nothing", {}, [](Slot&) {}},
        {"magic", {empty.begin(), empty.end()}, [](Slot& s) { s[7] = 'k'; }},
        {"version 2", {filled.begin(), filled.end()}, [](Slot& s) { s[8] = 2; }},
        {"version 0", {empty.begin(), empty.end()}, [](Slot& s) { s[8] = 0; }},
        {"state 2", {filled.begin(), filled.end()}, [](Slot& s) { s[9] = 2; }},
        {"reserved, first", {empty.begin(), empty.end()}, [](Slot& s) { s[10] = 1; }},
        {"reserved, second", {filled.begin(), filled.end()}, [](Slot& s) { s[11] = 0x80; }},
        {"empty with a key byte", {empty.begin(), empty.end()}, [](Slot& s) { s[75] = 1; }},
        {"empty state, key present", {filled.begin(), filled.end()}, [](Slot& s) { s[9] = 0; }},
        {"filled with zeros", {empty.begin(), empty.end()}, [](Slot& s) { s[9] = 1; }},
        {"filled, X beyond the field",
         {filled.begin(), filled.end()},
         [](Slot& s) { std::fill(s.begin() + 12, s.begin() + 44, 0xFF); }},
    };
    // The base is copied before damage, so every case starts from the sound slot it names.
    for (const auto& c : cases) {
        Slot slot = c.base;
        c.damage(slot);
        // Malformed is a state of its own and is never reported as empty.
        EXPECT_EQ(ParsePublisherKeySlot(slot).state, KeySlotState::malformed) << c.what;
        EXPECT_FALSE(ReadPublisherKeySlot(slot).has_value()) << c.what;
    }
}

} // namespace
