/*
 * Reads and writes the 76-byte publisher key slot. ParsePublisherKeySlot starts from a malformed
 * result and upgrades it only when the header matches and the state byte agrees with the key
 * bytes. ReadPublisherKeySlot reduces that result to a key or nullopt. Both builders go through
 * Slot.
 */
#include "patch/PublisherKeySlot.h"

#include <algorithm>

using namespace publisher_key_slot;

namespace {

constexpr char kMagic[8] = {'V', 'a', 'r', 'n', 'e', 'l', 'P', 'K'};
constexpr size_t kVersionAt = 8;
constexpr size_t kStateAt = 9;
constexpr size_t kReservedAt = 10;
constexpr size_t kKeyAt = 12;

// The slot{} initialiser zero-fills the array, so the reserved bytes stay zero in every slot built
// here.
std::array<uint8_t, kBytes> Slot(uint8_t state, const CP256PublicKey& key) {
    std::array<uint8_t, kBytes> slot{};
    std::copy(kMagic, kMagic + sizeof kMagic, slot.begin());
    slot[kVersionAt] = kVersion;
    slot[kStateAt] = state;
    std::copy(key.xy.begin(), key.xy.end(), slot.begin() + kKeyAt);
    return slot;
}

} // namespace

CKeySlotContents ParsePublisherKeySlot(std::span<const uint8_t> slot) {
    CKeySlotContents contents;
    if (slot.size() != kBytes || !std::equal(kMagic, kMagic + sizeof kMagic, slot.begin()) ||
        slot[kVersionAt] != kVersion || slot[kReservedAt] != 0 || slot[kReservedAt + 1] != 0) {
        return contents;
    }
    std::copy_n(slot.begin() + kKeyAt, contents.key.xy.size(), contents.key.xy.begin());
    const bool keyIsZero = std::all_of(contents.key.xy.begin(), contents.key.xy.end(),
                                       [](uint8_t byte) { return byte == 0; });
    // A state byte other than 0 or 1, a nonzero key under state 0, or a filled key that
    // IsValidP256PublicKey rejects all leave the state malformed.
    if (slot[kStateAt] == kStateEmpty && keyIsZero) {
        contents.state = KeySlotState::empty;
    } else if (slot[kStateAt] == kStateFilled && IsValidP256PublicKey(contents.key)) {
        contents.state = KeySlotState::filled;
    }
    // This drops the key bytes copied from the slot unless the state is filled, so an empty or
    // malformed result carries only a value-initialized key.
    if (contents.state != KeySlotState::filled) {
        contents.key = {};
    }
    return contents;
}

std::optional<CP256PublicKey> ReadPublisherKeySlot(std::span<const uint8_t> slot) {
    const CKeySlotContents contents = ParsePublisherKeySlot(slot);
    if (contents.state != KeySlotState::filled) {
        return std::nullopt;
    }
    return contents.key;
}

std::array<uint8_t, kBytes> EmptyPublisherKeySlot() {
    return Slot(kStateEmpty, CP256PublicKey{});
}

std::array<uint8_t, kBytes> FilledPublisherKeySlot(const CP256PublicKey& key) {
    return Slot(kStateFilled, key);
}
