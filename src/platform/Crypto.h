// SHA-256 and ECDSA over NIST P-256, computed by the system's own cryptography: CNG
// (bcrypt) on Windows, OpenSSL's libcrypto elsewhere. Nothing here implements an algorithm
// of its own; the two halves only translate between these types and the system's.
//
// Every multi-byte number is big-endian, as the standards write them: a public key is its
// X and Y coordinates, a signature is r and s (IEEE P1363), 32 bytes each.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

using CSha256Digest = std::array<uint8_t, 32>;

// An incremental SHA-256. Platform failures throw std::runtime_error carrying the
// system's status. One object serves one thread at a time, any thread.
class CSha256 {
public:
    CSha256();
    ~CSha256();
    CSha256(CSha256&& other) noexcept;
    CSha256& operator=(CSha256&& other) noexcept;
    CSha256(const CSha256&) = delete;
    CSha256& operator=(const CSha256&) = delete;

    void Update(const void* data, size_t size);
    // The digest of everything given since construction or the previous Finish; the
    // object then starts over with an empty message, so one object can hash many files.
    CSha256Digest Finish();

private:
    struct CState; // the system's hash object, defined by each half
    std::unique_ptr<CState> m_state;
};

CSha256Digest Sha256Of(std::span<const uint8_t> bytes);

struct CP256PublicKey {
    std::array<uint8_t, 64> xy; // X || Y

    bool operator==(const CP256PublicKey&) const = default;
};

// The secret scalar d with its public key; every copy wipes its d when it ends.
struct CP256PrivateKey {
    std::array<uint8_t, 32> d;
    CP256PublicKey publicKey;

    ~CP256PrivateKey();
};

using CP256Signature = std::array<uint8_t, 64>; // r || s

// False for a wrong signature, and for a key or signature the system cannot use.
bool VerifyP256(const CP256PublicKey& key, const CSha256Digest& digest,
                const CP256Signature& signature) noexcept;
// A new key from the system's random source; throws std::runtime_error on failure.
CP256PrivateKey GenerateP256Key();
// Throws std::runtime_error when the system refuses the key (d out of range, say).
CP256Signature SignP256(const CP256PrivateKey& key, const CSha256Digest& digest);
// Whether the point lies on the curve (the point at infinity has no X || Y form). Wine's
// bcrypt takes any pair of coordinates below the field prime; there a point off the curve
// shows only when every signature fails to verify with it.
bool IsValidP256PublicKey(const CP256PublicKey& key) noexcept;
// d times the curve's generator; nullopt when d is not a valid secret (0 or beyond the
// group's order) or the system offers no way to compute it (CNG takes a private key only
// together with its public key).
std::optional<CP256PublicKey> P256PublicKeyOf(const std::array<uint8_t, 32>& d);

// Overwrites secret bytes in a way the compiler may not leave out.
void WipeSecret(void* data, size_t size) noexcept;
