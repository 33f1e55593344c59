// The publisher's key inside the updater: an RCDATA resource (IDR_PUBLISHER_KEY) that the
// build leaves empty and updpack fills in, before the executable is signed, with the key
// whose packages this updater accepts. 76 bytes:
//
//   +0   8  magic "VarnelPK"
//   +8   1  version, 1
//   +9   1  state: 0 empty, 1 key present
//   +10  2  reserved, zero
//   +12 64  the public key X || Y (zero while empty)
//
// A malformed slot is told apart from an empty one: an updater whose slot was damaged must
// refuse to run rather than take packages from anyone.
#pragma once

#include "platform/Crypto.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace publisher_key_slot {

constexpr size_t kBytes = 76;
constexpr uint8_t kVersion = 1;
constexpr uint8_t kStateEmpty = 0;
constexpr uint8_t kStateFilled = 1;

} // namespace publisher_key_slot

enum class KeySlotState {
    empty,
    filled,
    malformed, // wrong size, magic, version, state or reserved bytes, a key in an empty
               // slot, or a filled slot whose key is no point of the curve
};

struct CKeySlotContents {
    KeySlotState state = KeySlotState::malformed;
    CP256PublicKey key{}; // when filled
};

CKeySlotContents ParsePublisherKeySlot(std::span<const uint8_t> slot);
// The key of a well-formed, filled slot; nullopt for an empty or a malformed one.
std::optional<CP256PublicKey> ReadPublisherKeySlot(std::span<const uint8_t> slot);

std::array<uint8_t, publisher_key_slot::kBytes> EmptyPublisherKeySlot();
std::array<uint8_t, publisher_key_slot::kBytes> FilledPublisherKeySlot(const CP256PublicKey& key);
