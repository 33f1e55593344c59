// The publisher-key slot (patch/PublisherKeySlot.h) of an updater executable on disk:
// found through the PE headers, the section table and the resource directory (RCDATA
// IDR_PUBLISHER_KEY, any language), read, and filled in place. The executable is outside
// input: every offset and size in it is checked against the file before it is followed.
//
// Failures throw CToolError: kExitRefused for a file that is no PE image, holds no slot or
// a malformed one, or may not be changed; kExitIoError when it cannot be read or written.
#pragma once

#include "platform/Crypto.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct CKeySlotLocation {
    uint64_t offset = 0;             // of the resource's bytes in the file
    uint32_t size = 0;               // as the resource directory gives it; a sound slot has 76
    bool authenticodeSigned = false; // the security data directory is not empty
};

// `name` is the file's name for messages.
CKeySlotLocation LocatePublisherKeySlot(std::span<const uint8_t> image, const std::string& name);

// The key the updater at `path` accepts packages from; nullopt while its slot is empty.
std::optional<CP256PublicKey> ReadUpdaterKey(const std::string& path);

enum class KeyFill {
    written,
    alreadyThere, // the slot held this key: the file was left untouched
};

// Writes `key` into the updater's empty slot, changing no other byte. Refuses a signed
// executable (the key must be in place before signing, or the signature breaks) and one
// whose slot holds another key.
KeyFill FillUpdaterKey(const std::string& path, const CP256PublicKey& key);
