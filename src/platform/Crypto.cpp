// The parts of Crypto.h that only build on the system's halves.
#include "platform/Crypto.h"

CSha256Digest Sha256Of(std::span<const uint8_t> bytes) {
    CSha256 hash;
    hash.Update(bytes.data(), bytes.size());
    return hash.Finish();
}

CP256PrivateKey::~CP256PrivateKey() {
    WipeSecret(d.data(), d.size());
}
