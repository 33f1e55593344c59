// update.sig: the publisher's signature over a package, which ties update.sc and update.dat
// to one key. Version 1 is 180 bytes:
//
//   +0    8  magic "VarnelSg"
//   +8    1  format version, 1
//   +9    1  algorithm, 1: ECDSA over P-256 of the SHA-256 digest
//   +10   2  reserved, zero
//   +12  32  key id: SHA-256 of the public key's 64 bytes X || Y
//   +44  32  SHA-256 of update.sc, its bytes as stored
//   +76  32  SHA-256 of update.dat
//   +108  8  length of update.dat in bytes, unsigned, little-endian
//   +116 64  signature r || s (big-endian, 32 bytes each) over SHA-256 of bytes [0, 116)
//
// The signed bytes name the key, so a signature cannot be passed off as another key's; the
// length lets a reader refuse a wrong-sized update.dat before hashing all of it.
#pragma once

#include "platform/Crypto.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace package_signature {

constexpr char kMagic[8] = {'V', 'a', 'r', 'n', 'e', 'l', 'S', 'g'};
constexpr uint8_t kVersion = 1;
constexpr uint8_t kAlgorithmEcdsaP256Sha256 = 1;
constexpr size_t kSignedBytes = 116;
constexpr size_t kFileBytes = 180;

} // namespace package_signature

struct CPackageSignature {
    CSha256Digest keyId{};
    CSha256Digest scriptDigest{};
    CSha256Digest archiveDigest{};
    uint64_t archiveLength = 0;
    CP256Signature signature{};
};

// The file's 180 bytes.
std::string EncodePackageSignature(const CPackageSignature& signature);
// nullopt unless the bytes are a version 1 file: the length, magic, version, algorithm and
// zero reserved bytes. The signature itself is IsSignedBy's to check.
std::optional<CPackageSignature> ParsePackageSignature(std::span<const uint8_t> bytes);

CSha256Digest PublicKeyId(const CP256PublicKey& key);

// Throws std::runtime_error when the system cannot sign with the key.
CPackageSignature SignPackage(const CP256PrivateKey& key, const CSha256Digest& script,
                              const CSha256Digest& archive, uint64_t archiveLength);

// The key id is this key's and the signature over the first 116 bytes verifies with it.
bool IsSignedBy(const CPackageSignature& signature, const CP256PublicKey& key);
