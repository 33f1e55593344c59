// SHA-256 and ECDSA P-256 through CNG (bcrypt.dll), as Windows 7 has it: no pseudo-handles
// for the algorithms and no reusable hash objects.
#include "platform/Crypto.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Every CNG failure becomes a std::runtime_error that names the call and gives its NTSTATUS in
// hex.
[[noreturn]] void ThrowFailure(const char* what, NTSTATUS status) {
    char text[128];
    std::snprintf(text, sizeof text, "bcrypt: %s failed: NTSTATUS 0x%08lX", what,
                  static_cast<unsigned long>(status));
    throw std::runtime_error(text);
}

// An algorithm provider, opened once per process: opening one is slow (the system looks it
// up and loads it), and a provider handle may be used from several threads at once.
class CProvider {
public:
    // Throws when the algorithm cannot be opened; as a function-local static below, a throwing
    // constructor leaves the static uninitialized, so the next call tries again.
    explicit CProvider(const wchar_t* algorithm) {
        const NTSTATUS status = BCryptOpenAlgorithmProvider(&m_handle, algorithm, nullptr, 0);
        if (!BCRYPT_SUCCESS(status)) {
            ThrowFailure("BCryptOpenAlgorithmProvider", status);
        }
    }
    ~CProvider() { BCryptCloseAlgorithmProvider(m_handle, 0); }
    // Not copyable, because a copy would close the same handle twice.
    CProvider(const CProvider&) = delete;
    CProvider& operator=(const CProvider&) = delete;

    BCRYPT_ALG_HANDLE Handle() const { return m_handle; }

private:
    BCRYPT_ALG_HANDLE m_handle = nullptr;
};

// Each provider is opened on first use and closed at process exit; C++ makes that first
// initialization thread-safe.
BCRYPT_ALG_HANDLE Sha256Provider() {
    static const CProvider provider(BCRYPT_SHA256_ALGORITHM);
    return provider.Handle();
}

BCRYPT_ALG_HANDLE EcdsaProvider() {
    static const CProvider provider(BCRYPT_ECDSA_P256_ALGORITHM);
    return provider.Handle();
}

// Owns one CNG key handle and destroys it when it goes out of scope.
class CKey {
public:
    CKey() = default;
    ~CKey() {
        if (m_handle) {
            BCryptDestroyKey(m_handle);
        }
    }
    CKey(const CKey&) = delete;
    CKey& operator=(const CKey&) = delete;

    // A handle already held is not destroyed first, so Receive is called only on an empty CKey, as
    // the API that creates the key fills this slot.
    BCRYPT_KEY_HANDLE* Receive() { return &m_handle; }
    BCRYPT_KEY_HANDLE Handle() const { return m_handle; }

private:
    BCRYPT_KEY_HANDLE m_handle = nullptr;
};

// Each P-256 coordinate and the private scalar d take 32 bytes, stored big-endian in CNG's blobs.
constexpr size_t kCoordinateBytes = 32;

// A key blob: the header, X, Y and, for a private key, d.
std::vector<uint8_t> KeyBlob(ULONG magic, const CP256PublicKey& key, const uint8_t* d) {
    // cbKey is the length of one coordinate; with the 8-byte header, a public blob is 8 + 64 = 72
    // bytes and a private one 8 + 96 = 104.
    BCRYPT_ECCKEY_BLOB header{magic, kCoordinateBytes};
    std::vector<uint8_t> blob(sizeof header + key.xy.size() + (d ? kCoordinateBytes : 0));
    std::memcpy(blob.data(), &header, sizeof header);
    std::copy(key.xy.begin(), key.xy.end(), blob.begin() + sizeof header);
    if (d) {
        std::copy(d, d + kCoordinateBytes, blob.begin() + sizeof header + key.xy.size());
    }
    return blob;
}

// A failed import leaves imported empty and hands back the status instead of throwing, though
// opening the provider can still throw.
NTSTATUS ImportPublicKey(const CP256PublicKey& key, CKey& imported) {
    std::vector<uint8_t> blob = KeyBlob(BCRYPT_ECDSA_PUBLIC_P256_MAGIC, key, nullptr);
    return BCryptImportKeyPair(EcdsaProvider(), nullptr, BCRYPT_ECCPUBLIC_BLOB, imported.Receive(),
                               blob.data(), ULONG(blob.size()), 0);
}

// The prime of P-256's field: a coordinate must lie below it.
constexpr uint8_t kFieldPrime[kCoordinateBytes] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// A big-endian byte comparison that is true only when the coordinate is strictly less than p, so a
// coordinate equal to p is refused.
bool IsBelowFieldPrime(const uint8_t* coordinate) {
    return std::lexicographical_compare(coordinate, coordinate + kCoordinateBytes, kFieldPrime,
                                        kFieldPrime + kCoordinateBytes);
}

} // namespace

// Holds the CNG hash object for the message in progress; hash is null whenever no message is open.
struct CSha256::CState {
    BCRYPT_HASH_HANDLE hash = nullptr;

    ~CState() { End(); }
    // A finished hash object cannot take more data before Windows 8, so each message gets
    // its own; the object's memory is the system's (no buffer of ours to size).
    void Start() {
        // Start does nothing while a hash is open, so successive Update calls feed the same
        // message, and the first Update after Finish opens a new one.
        if (!hash) {
            const NTSTATUS status =
                BCryptCreateHash(Sha256Provider(), &hash, nullptr, 0, nullptr, 0, 0);
            if (!BCRYPT_SUCCESS(status)) {
                // The handle is reset on failure so that the next Start tries again.
                hash = nullptr;
                ThrowFailure("BCryptCreateHash", status);
            }
        }
    }
    void End() {
        if (hash) {
            BCryptDestroyHash(hash);
            hash = nullptr;
        }
    }
};

// The hash object is made at once, so a provider that cannot be opened throws from the
// constructor.
CSha256::CSha256() : m_state(std::make_unique<CState>()) {
    m_state->Start();
}

CSha256::~CSha256() = default;
// Moving hands over the state pointer and leaves the source's pointer null, which Update and
// Finish detect.
CSha256::CSha256(CSha256&& other) noexcept = default;
CSha256& CSha256::operator=(CSha256&& other) noexcept = default;

void CSha256::Update(const void* data, size_t size) {
    if (!m_state) {
        throw std::logic_error("CSha256 used after it was moved from");
    }
    m_state->Start();
    // BCryptHashData counts in ULONG, 32 bits even on 64-bit Windows.
    constexpr size_t kLargestPiece = size_t(1) << 30;
    // CNG's parameter is not const, but the data is only read.
    auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
    while (size > 0) {
        const size_t piece = std::min(size, kLargestPiece);
        const NTSTATUS status = BCryptHashData(m_state->hash, bytes, ULONG(piece), 0);
        if (!BCRYPT_SUCCESS(status)) {
            ThrowFailure("BCryptHashData", status);
        }
        bytes += piece;
        size -= piece;
    }
}

// Finishing with no Update hashes the empty message, since Start opens the object when needed.
CSha256Digest CSha256::Finish() {
    if (!m_state) {
        throw std::logic_error("CSha256 used after it was moved from");
    }
    m_state->Start();
    CSha256Digest digest;
    const NTSTATUS status = BCryptFinishHash(m_state->hash, digest.data(), ULONG(digest.size()), 0);
    // The object is destroyed before any throw, so even a failed finish leaves CSha256 ready for a
    // new message.
    m_state->End();
    if (!BCRYPT_SUCCESS(status)) {
        ThrowFailure("BCryptFinishHash", status);
    }
    return digest;
}

// Every failure, from the import to a signature that does not match, gives false; nothing is
// thrown.
bool VerifyP256(const CP256PublicKey& key, const CSha256Digest& digest,
                const CP256Signature& signature) noexcept {
    try {
        CKey publicKey;
        if (!BCRYPT_SUCCESS(ImportPublicKey(key, publicKey))) {
            return false;
        }
        // CNG takes ECDSA signatures as r || s, as they are here.
        return BCRYPT_SUCCESS(BCryptVerifySignature(
            publicKey.Handle(), nullptr, const_cast<PUCHAR>(digest.data()), ULONG(digest.size()),
            const_cast<PUCHAR>(signature.data()), ULONG(signature.size()), 0));
    } catch (const std::exception&) {
        return false; // no provider: nothing can be verified
    }
}

// The private blob is exported to copy out X, Y and d, and the whole blob is checked before any of
// it is used.
CP256PrivateKey GenerateP256Key() {
    CKey generated;
    NTSTATUS status = BCryptGenerateKeyPair(EcdsaProvider(), generated.Receive(), 256, 0);
    if (!BCRYPT_SUCCESS(status)) {
        ThrowFailure("BCryptGenerateKeyPair", status);
    }
    status = BCryptFinalizeKeyPair(generated.Handle(), 0);
    if (!BCRYPT_SUCCESS(status)) {
        ThrowFailure("BCryptFinalizeKeyPair", status);
    }
    // The header plus X, Y and d: 8 + 96 = 104 bytes.
    uint8_t blob[sizeof(BCRYPT_ECCKEY_BLOB) + 3 * kCoordinateBytes];
    ULONG exported = 0;
    status = BCryptExportKey(generated.Handle(), nullptr, BCRYPT_ECCPRIVATE_BLOB, blob, sizeof blob,
                             &exported, 0);
    BCRYPT_ECCKEY_BLOB header;
    std::memcpy(&header, blob, sizeof header);
    // Anything but a complete P-256 private blob of exactly this size is refused.
    const bool complete = BCRYPT_SUCCESS(status) && exported == sizeof blob &&
                          header.dwMagic == BCRYPT_ECDSA_PRIVATE_P256_MAGIC &&
                          header.cbKey == kCoordinateBytes;
    CP256PrivateKey key;
    if (complete) {
        const uint8_t* xy = blob + sizeof header;
        std::copy(xy, xy + key.publicKey.xy.size(), key.publicKey.xy.begin());
        std::copy(xy + key.publicKey.xy.size(), xy + key.publicKey.xy.size() + key.d.size(),
                  key.d.begin());
    }
    // The exported secret is wiped from the stack whether or not the export was complete, and
    // before the throw.
    SecureZeroMemory(blob, sizeof blob);
    if (!complete) {
        ThrowFailure("BCryptExportKey(BCRYPT_ECCPRIVATE_BLOB)", status);
    }
    return key;
}

CP256Signature SignP256(const CP256PrivateKey& key, const CSha256Digest& digest) {
    // The blob holds d, so it is wiped right after the import, before its status is looked at.
    std::vector<uint8_t> blob =
        KeyBlob(BCRYPT_ECDSA_PRIVATE_P256_MAGIC, key.publicKey, key.d.data());
    CKey privateKey;
    NTSTATUS status = BCryptImportKeyPair(EcdsaProvider(), nullptr, BCRYPT_ECCPRIVATE_BLOB,
                                          privateKey.Receive(), blob.data(), ULONG(blob.size()), 0);
    SecureZeroMemory(blob.data(), blob.size());
    if (!BCRYPT_SUCCESS(status)) {
        ThrowFailure("BCryptImportKeyPair(BCRYPT_ECCPRIVATE_BLOB)", status);
    }
    CP256Signature signature;
    ULONG size = 0;
    status =
        BCryptSignHash(privateKey.Handle(), nullptr, const_cast<PUCHAR>(digest.data()),
                       ULONG(digest.size()), signature.data(), ULONG(signature.size()), &size, 0);
    // A signature of any size but the array's would leave the array partly unwritten, so a size
    // mismatch also counts as a failure.
    if (!BCRYPT_SUCCESS(status) || size != signature.size()) {
        ThrowFailure("BCryptSignHash", status);
    }
    return signature;
}

// The curve's equation is left to CNG's import. The coordinates' range and the point at
// infinity (all zero) are checked here, so that even an importer that looks no further
// (Wine's) refuses those.
bool IsValidP256PublicKey(const CP256PublicKey& key) noexcept {
    // The all-zero check covers the point at infinity; each coordinate is then bounded by p before
    // CNG checks the curve.
    if (std::all_of(key.xy.begin(), key.xy.end(), [](uint8_t byte) { return byte == 0; }) ||
        !IsBelowFieldPrime(key.xy.data()) || !IsBelowFieldPrime(key.xy.data() + kCoordinateBytes)) {
        return false;
    }
    try {
        CKey publicKey;
        return BCRYPT_SUCCESS(ImportPublicKey(key, publicKey));
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<CP256PublicKey> P256PublicKeyOf(const std::array<uint8_t, 32>&) {
    return std::nullopt;
}

// SecureZeroMemory is not optimized away, even when the memory is never read again.
void WipeSecret(void* data, size_t size) noexcept {
    SecureZeroMemory(data, size);
}
