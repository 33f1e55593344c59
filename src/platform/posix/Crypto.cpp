// SHA-256 and ECDSA P-256 through OpenSSL 3's libcrypto, by its provider interfaces (EVP,
// OSSL_PARAM) only: the EC_KEY functions are deprecated there.
#include "platform/Crypto.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

// A stateless deleter that calls the libcrypto free function named as its template argument. Each
// alias below ties one OpenSSL type to its own free call, so every early return and every throw
// releases what was made. BN_clear_free also wipes the number's memory before freeing it.
template <auto Free> struct CFreer {
    template <class T> void operator()(T* object) const { Free(object); }
};
using CBignum = std::unique_ptr<BIGNUM, CFreer<BN_clear_free>>;
using CEcGroup = std::unique_ptr<EC_GROUP, CFreer<EC_GROUP_free>>;
using CEcPoint = std::unique_ptr<EC_POINT, CFreer<EC_POINT_free>>;
using CEcdsaSig = std::unique_ptr<ECDSA_SIG, CFreer<ECDSA_SIG_free>>;
using CMdContext = std::unique_ptr<EVP_MD_CTX, CFreer<EVP_MD_CTX_free>>;
using CMessageDigest = std::unique_ptr<EVP_MD, CFreer<EVP_MD_free>>;
using CParamBuilder = std::unique_ptr<OSSL_PARAM_BLD, CFreer<OSSL_PARAM_BLD_free>>;
using CParams = std::unique_ptr<OSSL_PARAM, CFreer<OSSL_PARAM_free>>;
using CPkey = std::unique_ptr<EVP_PKEY, CFreer<EVP_PKEY_free>>;
using CPkeyContext = std::unique_ptr<EVP_PKEY_CTX, CFreer<EVP_PKEY_CTX_free>>;

// The group name libcrypto knows P-256 by. It is passed as OSSL_PKEY_PARAM_GROUP_NAME when a key
// is imported.
constexpr char kCurveName[] = "prime256v1";
// 1 format byte, then 32 bytes of X and 32 bytes of Y: 1 + 32 + 32 = 65.
constexpr size_t kPointBytes = 65; // 0x04 || X || Y

// The oldest error OpenSSL queued on this thread, with the queue emptied, so that a
// failure here never shows up in a later, unrelated report.
std::string TakeOpenSslError() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) {
        return "no reason given";
    }
    // ERR_error_string_n cuts the text to fit the buffer and always ends it with a NUL.
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

// Gives messages such as "libcrypto: EVP_DigestUpdate failed: <reason>". Because it goes through
// TakeOpenSslError, every throw from this file also empties the thread's error queue.
[[noreturn]] void ThrowFailure(const char* what) {
    throw std::runtime_error(std::string("libcrypto: ") + what + " failed: " + TakeOpenSslError());
}

// Fetched once: an implicit fetch by EVP_sha256() would search the providers on every
// start. Fetched objects may be shared between threads.
const EVP_MD* Sha256Method() {
    // A function-local static is set up once, and thread-safely. If the fetch throws, the static
    // stays unset and the next call tries the fetch again.
    static const CMessageDigest method = [] {
        CMessageDigest fetched(EVP_MD_fetch(nullptr, "SHA256", nullptr));
        if (!fetched) {
            ThrowFailure("EVP_MD_fetch(SHA256)");
        }
        return fetched;
    }();
    return method.get();
}

// Builds the uncompressed SEC1 form: the 0x04 prefix followed by the 64 bytes of xy.
std::array<uint8_t, kPointBytes> EncodedPoint(const CP256PublicKey& key) {
    std::array<uint8_t, kPointBytes> point;
    point[0] = POINT_CONVERSION_UNCOMPRESSED;
    std::copy(key.xy.begin(), key.xy.end(), point.begin() + 1);
    return point;
}

// A key from parameters; null when libcrypto refuses them. `secret`, when given, is d.
CPkey ImportKey(const CP256PublicKey& key, const std::array<uint8_t, 32>* secret) {
    // Group name, public point and optional d go into a parameter builder. OSSL_PARAM_BLD_to_param
    // turns them into one array, and EVP_PKEY_fromdata builds the key from it. Any failed step
    // returns null and leaves its reason on the error queue.
    CParamBuilder builder(OSSL_PARAM_BLD_new());
    if (!builder) {
        return nullptr;
    }
    const auto point = EncodedPoint(key);
    // A secure number is cleared when the parameters that copy it are freed.
    CBignum d(secret ? BN_secure_new() : nullptr);
    // BN_bin2bn reads the 32 bytes of d as a big-endian number. With no secret, d stays null and
    // its push below is skipped.
    if (secret && (!d || !BN_bin2bn(secret->data(), int(secret->size()), d.get()))) {
        return nullptr;
    }
    // A length of 0 makes the builder take the string's length from its terminating NUL.
    if (!OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, kCurveName,
                                         0) ||
        !OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(),
                                          point.size()) ||
        (d && !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, d.get()))) {
        return nullptr;
    }
    CParams params(OSSL_PARAM_BLD_to_param(builder.get()));
    CPkeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY* imported = nullptr;
    // With a secret the key is imported as a full pair; without one, only as a public key.
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) <= 0 ||
        EVP_PKEY_fromdata(context.get(), &imported, secret ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY,
                          params.get()) <= 0) {
        return nullptr;
    }
    return CPkey(imported);
}

// The full check of a public key: on the curve, not infinity, of the group's order.
bool IsSoundPublicKey(EVP_PKEY* key) {
    // Only a result of exactly 1 passes. A check that fails, errors or is unsupported all count as
    // unsound.
    CPkeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
    return context && EVP_PKEY_public_check(context.get()) == 1;
}

// Imports and checks the key, turns the raw 64-byte r || s into DER and verifies it over the
// digest. Every failure returns false, and VerifyP256 empties the error queue afterwards.
bool VerifyOrFail(const CP256PublicKey& key, const CSha256Digest& digest,
                  const CP256Signature& signature) {
    CPkey publicKey = ImportKey(key, nullptr);
    if (!publicKey || !IsSoundPublicKey(publicKey.get())) {
        return false;
    }
    // libcrypto takes the signature as DER.
    CEcdsaSig sig(ECDSA_SIG_new());
    // Bytes 0 to 31 are r and bytes 32 to 63 are s, both big-endian.
    BIGNUM* r = BN_bin2bn(signature.data(), 32, nullptr);
    BIGNUM* s = BN_bin2bn(signature.data() + 32, 32, nullptr);
    // ECDSA_SIG_set0 takes ownership of r and s only when it succeeds. On any failure they are
    // freed here; BN_free ignores a null.
    if (!sig || !r || !s || !ECDSA_SIG_set0(sig.get(), r, s)) {
        BN_free(r);
        BN_free(s);
        return false;
    }
    unsigned char* der = nullptr;
    // Passing a null output pointer makes i2d_ECDSA_SIG allocate the buffer itself; it is released
    // with OPENSSL_free further down. When the size is not positive, nothing was allocated.
    const int derSize = i2d_ECDSA_SIG(sig.get(), &der);
    if (derSize <= 0) {
        return false;
    }
    CPkeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, publicKey.get(), nullptr));
    // EVP_PKEY_verify gives 1 for a valid signature, 0 for a wrong one and a negative value on
    // error. Only 1 counts as verified.
    const bool verified =
        context && EVP_PKEY_verify_init(context.get()) > 0 &&
        EVP_PKEY_verify(context.get(), der, size_t(derSize), digest.data(), digest.size()) == 1;
    OPENSSL_free(der);
    return verified;
}

} // namespace

// Kept behind a pointer so that a move only hands the pointer over. The moved-from object is left
// with a null m_state, which Update and Finish test for. `started` tells whether the context has
// been set up for a new message.
struct CSha256::CState {
    CMdContext context;
    bool started = false;

    // Sets the context up again only after Finish has cleared `started`. This lets one object hash
    // message after message.
    void Start() {
        if (!started) {
            if (EVP_DigestInit_ex2(context.get(), Sha256Method(), nullptr) != 1) {
                ThrowFailure("EVP_DigestInit_ex2");
            }
            started = true;
        }
    }
};

// Allocates the context and starts it at once. Either failure throws, so a constructed object
// always has a working context.
CSha256::CSha256() : m_state(std::make_unique<CState>()) {
    m_state->context.reset(EVP_MD_CTX_new());
    if (!m_state->context) {
        ThrowFailure("EVP_MD_CTX_new");
    }
    m_state->Start();
}

CSha256::~CSha256() = default;
// The defaulted moves carry m_state across and leave the source's pointer null.
CSha256::CSha256(CSha256&& other) noexcept = default;
CSha256& CSha256::operator=(CSha256&& other) noexcept = default;

void CSha256::Update(const void* data, size_t size) {
    if (!m_state) {
        throw std::logic_error("CSha256 used after it was moved from");
    }
    m_state->Start();
    if (EVP_DigestUpdate(m_state->context.get(), data, size) != 1) {
        ThrowFailure("EVP_DigestUpdate");
    }
}

// Start runs first, so a Finish right after another Finish returns the SHA-256 of empty input. The
// size that libcrypto reports must match the digest array. Clearing `started` makes the next
// Update or Finish begin a new message.
CSha256Digest CSha256::Finish() {
    if (!m_state) {
        throw std::logic_error("CSha256 used after it was moved from");
    }
    m_state->Start();
    CSha256Digest digest;
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(m_state->context.get(), digest.data(), &size) != 1 ||
        size != digest.size()) {
        ThrowFailure("EVP_DigestFinal_ex");
    }
    m_state->started = false;
    return digest;
}

// Clears whatever VerifyOrFail left queued, so a rejected signature leaves no error behind for a
// later report.
bool VerifyP256(const CP256PublicKey& key, const CSha256Digest& digest,
                const CP256Signature& signature) noexcept {
    const bool verified = VerifyOrFail(key, digest, signature);
    ERR_clear_error();
    return verified;
}

// Generates the key, then exports d through BN_bn2binpad. That call pads with leading zeros, so a
// d that is numerically shorter still fills all 32 bytes. The public point must come back as
// exactly 65 uncompressed bytes.
CP256PrivateKey GenerateP256Key() {
    CPkey generated(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!generated) {
        ThrowFailure("EVP_PKEY_Q_keygen(EC, P-256)");
    }
    CP256PrivateKey key;
    BIGNUM* secret = nullptr;
    if (!EVP_PKEY_get_bn_param(generated.get(), OSSL_PKEY_PARAM_PRIV_KEY, &secret)) {
        ThrowFailure("EVP_PKEY_get_bn_param(priv)");
    }
    // Takes ownership of the exported secret, so BN_clear_free wipes it on every exit, throws
    // included.
    const CBignum d(secret);
    if (BN_bn2binpad(d.get(), key.d.data(), int(key.d.size())) != int(key.d.size())) {
        ThrowFailure("BN_bn2binpad");
    }
    std::array<uint8_t, kPointBytes> point;
    size_t pointSize = 0;
    if (!EVP_PKEY_get_octet_string_param(generated.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(),
                                         point.size(), &pointSize) ||
        pointSize != point.size() || point[0] != POINT_CONVERSION_UNCOMPRESSED) {
        ThrowFailure("EVP_PKEY_get_octet_string_param(pub)");
    }
    std::copy(point.begin() + 1, point.end(), key.publicKey.xy.begin());
    return key;
}

// Imports the pair, signs the digest, which yields DER, and decodes the DER back into r and s.
// Each is then written as exactly 32 bytes.
CP256Signature SignP256(const CP256PrivateKey& key, const CSha256Digest& digest) {
    CPkey privateKey = ImportKey(key.publicKey, &key.d);
    if (!privateKey) {
        ThrowFailure("EVP_PKEY_fromdata (P-256 key pair)");
    }
    CPkeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, privateKey.get(), nullptr));
    std::array<unsigned char, 80> der; // at most 72 bytes for P-256
    size_t derSize = der.size();
    if (!context || EVP_PKEY_sign_init(context.get()) <= 0 ||
        EVP_PKEY_sign(context.get(), der.data(), &derSize, digest.data(), digest.size()) <= 0) {
        ThrowFailure("EVP_PKEY_sign");
    }
    const unsigned char* cursor = der.data();
    // d2i_ECDSA_SIG moves the cursor forward; the buffer itself stays on the stack.
    CEcdsaSig sig(d2i_ECDSA_SIG(nullptr, &cursor, long(derSize)));
    if (!sig) {
        ThrowFailure("d2i_ECDSA_SIG");
    }
    CP256Signature signature;
    // BN_bn2binpad returns -1 when the number does not fit in 32 bytes. Otherwise it left-pads
    // with zeros.
    if (BN_bn2binpad(ECDSA_SIG_get0_r(sig.get()), signature.data(), 32) != 32 ||
        BN_bn2binpad(ECDSA_SIG_get0_s(sig.get()), signature.data() + 32, 32) != 32) {
        ThrowFailure("BN_bn2binpad");
    }
    return signature;
}

// The same import and full check that verification uses, but the result is returned, and the error
// queue is cleared so nothing stays queued.
bool IsValidP256PublicKey(const CP256PublicKey& key) noexcept {
    CPkey publicKey = ImportKey(key, nullptr);
    const bool valid = publicKey && IsSoundPublicKey(publicKey.get());
    ERR_clear_error();
    return valid;
}

// Computes d times the generator. A d of zero, or one at or above the group order, gives nullopt
// rather than a throw; any other failure throws.
std::optional<CP256PublicKey> P256PublicKeyOf(const std::array<uint8_t, 32>& d) {
    CEcGroup group(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1));
    CBignum secret(BN_secure_new());
    if (!group || !secret || !BN_bin2bn(d.data(), int(d.size()), secret.get())) {
        ThrowFailure("EC_GROUP_new_by_curve_name");
    }
    if (BN_is_zero(secret.get()) || BN_cmp(secret.get(), EC_GROUP_get0_order(group.get())) >= 0) {
        return std::nullopt;
    }
    CEcPoint point(EC_POINT_new(group.get()));
    std::array<uint8_t, kPointBytes> encoded;
    // With the second scalar and point left null, EC_POINT_mul multiplies the group's generator
    // only.
    if (!point ||
        !EC_POINT_mul(group.get(), point.get(), secret.get(), nullptr, nullptr, nullptr) ||
        EC_POINT_point2oct(group.get(), point.get(), POINT_CONVERSION_UNCOMPRESSED, encoded.data(),
                           encoded.size(), nullptr) != encoded.size()) {
        ThrowFailure("EC_POINT_mul");
    }
    CP256PublicKey key;
    std::copy(encoded.begin() + 1, encoded.end(), key.xy.begin());
    return key;
}

void WipeSecret(void* data, size_t size) noexcept {
    // OPENSSL_cleanse overwrites the memory in a way the compiler cannot drop as a dead store.
    OPENSSL_cleanse(data, size);
}
