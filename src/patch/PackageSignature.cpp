/*
 * Builds and reads update.sig. SignedBytes lays out the first 116 bytes from the fields, always
 * writing the current magic, version and algorithm. SignPackage and IsSignedBy both hash those
 * bytes, so signer and checker derive the same digest. ParsePackageSignature checks only the fixed
 * bytes and slices out the rest, leaving the key id and the ECDSA signature to IsSignedBy.
 */
#include "patch/PackageSignature.h"
#include "patch/ArchiveFormat.h"

#include <algorithm>

using namespace package_signature;

namespace {

// Field offsets inside the file. Each one follows the previous field's width, e.g. kScriptAt =
// kKeyIdAt + 32 = 44.
constexpr size_t kVersionAt = 8;
constexpr size_t kAlgorithmAt = 9;
constexpr size_t kReservedAt = 10;
constexpr size_t kKeyIdAt = 12;
constexpr size_t kScriptAt = 44;
constexpr size_t kArchiveAt = 76;
constexpr size_t kLengthAt = 108;
constexpr size_t kSignatureAt = kSignedBytes;

// The signed bytes, [0, 116), of `fields` (its signature is not read).
std::string SignedBytes(const CPackageSignature& fields) {
    std::string bytes(kMagic, sizeof kMagic);
    bytes += char(kVersion);
    bytes += char(kAlgorithmEcdsaP256Sha256);
    bytes.append(2, '\0');
    bytes.append(fields.keyId.begin(), fields.keyId.end());
    bytes.append(fields.scriptDigest.begin(), fields.scriptDigest.end());
    bytes.append(fields.archiveDigest.begin(), fields.archiveDigest.end());
    // The length is written low byte first: 0x1234 gives 34 12 followed by six zero bytes, the
    // order ReadLittleEndian64 reads back.
    for (int shift = 0; shift < 64; shift += 8) {
        bytes += char((fields.archiveLength >> shift) & 0xFF);
    }
    return bytes;
}

CSha256Digest SignedDigest(const CPackageSignature& fields) {
    const std::string bytes = SignedBytes(fields);
    return Sha256Of({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

// There is no bounds check. Callers pass offsets that, together with N, lie inside a span already
// checked to be kFileBytes long.
template <size_t N> std::array<uint8_t, N> Slice(std::span<const uint8_t> bytes, size_t at) {
    std::array<uint8_t, N> out;
    std::copy_n(bytes.begin() + at, N, out.begin());
    return out;
}

} // namespace

std::string EncodePackageSignature(const CPackageSignature& signature) {
    std::string bytes = SignedBytes(signature);
    bytes.append(signature.signature.begin(), signature.signature.end());
    return bytes;
}

std::optional<CPackageSignature> ParsePackageSignature(std::span<const uint8_t> bytes) {
    // Every fixed byte and the size are checked before any field is copied, so a short span never
    // reaches Slice.
    if (bytes.size() != kFileBytes || !std::equal(kMagic, kMagic + sizeof kMagic, bytes.begin()) ||
        bytes[kVersionAt] != kVersion || bytes[kAlgorithmAt] != kAlgorithmEcdsaP256Sha256 ||
        bytes[kReservedAt] != 0 || bytes[kReservedAt + 1] != 0) {
        return std::nullopt;
    }
    CPackageSignature parsed;
    parsed.keyId = Slice<32>(bytes, kKeyIdAt);
    parsed.scriptDigest = Slice<32>(bytes, kScriptAt);
    parsed.archiveDigest = Slice<32>(bytes, kArchiveAt);
    parsed.archiveLength = archive::ReadLittleEndian64(bytes.data() + kLengthAt);
    parsed.signature = Slice<64>(bytes, kSignatureAt);
    return parsed;
}

CSha256Digest PublicKeyId(const CP256PublicKey& key) {
    return Sha256Of(key.xy);
}

CPackageSignature SignPackage(const CP256PrivateKey& key, const CSha256Digest& script,
                              const CSha256Digest& archive, uint64_t archiveLength) {
    CPackageSignature signature;
    signature.keyId = PublicKeyId(key.publicKey);
    signature.scriptDigest = script;
    signature.archiveDigest = archive;
    signature.archiveLength = archiveLength;
    // The key id, digests and length are set before SignedDigest, since the signed bytes include
    // them. The signature field lies outside the signed range.
    signature.signature = SignP256(key, SignedDigest(signature));
    return signature;
}

// The key id is compared first, and && short-circuits, so a signature naming another key fails
// without an ECDSA verification.
bool IsSignedBy(const CPackageSignature& signature, const CP256PublicKey& key) {
    return signature.keyId == PublicKeyId(key) &&
           VerifyP256(key, SignedDigest(signature), signature.signature);
}
