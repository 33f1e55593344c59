/*
 * Reads and writes P-256 key pairs as PEM files: private keys as a PKCS#8 PrivateKeyInfo wrapping
 * an EC private key, and public keys as a SubjectPublicKeyInfo. Writing places the key bytes
 * between fixed DER prefixes and base64-encodes the result in 64-digit lines. Reading takes the
 * file's single PEM block, decodes it, and walks the DER with nested CDerReader instances, each of
 * which fails the tool with kExitRefused on anything out of place. Secret material lives in
 * CSecretBytes buffers reserved to full size and wiped when they end, and key files are only
 * created, never replaced.
 */
#include "KeyFiles.h"

#include "Paths.h"
#include "ToolError.h"
#include "platform/File.h"

#include <algorithm>
#include <filesystem>
#include <span>
#include <vector>

namespace {

using CBytes = std::span<const uint8_t>;

// Object identifiers, as their DER contents.
constexpr uint8_t kEcPublicKey[] = {0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01};
constexpr uint8_t kPrime256v1[] = {0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07};
constexpr uint8_t kRsaEncryption[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01};
constexpr uint8_t kEd25519[] = {0x2B, 0x65, 0x70};

struct CNamedCurve {
    std::vector<uint8_t> oid;
    const char* name;
};

// Curves other than P-256 that openssl offers, so that a refusal can name them.
const CNamedCurve kOtherCurves[] = {
    {{0x2B, 0x81, 0x04, 0x00, 0x22}, "P-384 (secp384r1)"},
    {{0x2B, 0x81, 0x04, 0x00, 0x23}, "P-521 (secp521r1)"},
    {{0x2B, 0x81, 0x04, 0x00, 0x0A}, "secp256k1"},
    {{0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x01}, "P-192 (prime192v1)"},
    {{0x2B, 0x81, 0x04, 0x00, 0x21}, "P-224 (secp224r1)"},
};

// The order n of P-256's group: a secret d lies in [1, n - 1].
constexpr uint8_t kGroupOrder[32] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xBC, 0xE6, 0xFA, 0xAD, 0xA7, 0x17, 0x9E, 0x84, 0xF3, 0xB9, 0xCA, 0xC2, 0xFC, 0x63, 0x25, 0x51};

// The fixed parts of the DER this program writes: the key's bytes go between them.
constexpr uint8_t kPrivateBeforeD[] = {0x30, 0x81, 0x87, 0x02, 0x01, 0x00, 0x30, 0x13, 0x06,
                                       0x07, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01, 0x06,
                                       0x08, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07,
                                       0x04, 0x6D, 0x30, 0x6B, 0x02, 0x01, 0x01, 0x04, 0x20};
constexpr uint8_t kPrivateBeforeXy[] = {0xA1, 0x44, 0x03, 0x42, 0x00, 0x04};
constexpr uint8_t kPublicBeforeXy[] = {0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2A, 0x86, 0x48,
                                       0xCE, 0x3D, 0x02, 0x01, 0x06, 0x08, 0x2A, 0x86, 0x48,
                                       0xCE, 0x3D, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00, 0x04};

// The labels of the BEGIN and END lines; PemContents also compares a found label with them to spot
// the other file of a pair.
constexpr char kPrivateLabel[] = "PRIVATE KEY";
constexpr char kPublicLabel[] = "PUBLIC KEY";
// Far above any key file; a larger file is refused unread.
constexpr uint64_t kLargestKeyFile = 64 * 1024;

// True only when both spans have the same length and the same bytes, so a mere prefix of an
// identifier never matches.
bool Equals(CBytes bytes, std::span<const uint8_t> expected) {
    return std::equal(bytes.begin(), bytes.end(), expected.begin(), expected.end());
}

// Bytes that hold a secret: wiped when they end. The room is reserved up front, so that
// no growth leaves a copy behind in freed memory.
class CSecretBytes {
public:
    // The caller must stay within this capacity; the destructor wipes all of it, including bytes
    // past the current size.
    explicit CSecretBytes(size_t capacity) { m_bytes.reserve(capacity); }
    ~CSecretBytes() { WipeSecret(m_bytes.data(), m_bytes.capacity()); }
    // Copies are deleted so that each secret buffer has one owner and is wiped once.
    CSecretBytes(const CSecretBytes&) = delete;
    CSecretBytes& operator=(const CSecretBytes&) = delete;

    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// Reads DER one element at a time; anything that is not where the key's shape puts it,
// or runs past its enclosing element, refuses the file.
class CDerReader {
public:
    CDerReader(CBytes bytes, const std::string& name) : m_bytes(bytes), m_name(name) {}

    // NextIs is false at the end, so an optional element can be probed without reading past the
    // data.
    bool AtEnd() const { return m_at == m_bytes.size(); }
    bool NextIs(uint8_t tag) const { return !AtEnd() && m_bytes[m_at] == tag; }

    // The contents of the next element, which must carry `tag`.
    CBytes Read(uint8_t tag, const char* what) {
        if (!NextIs(tag)) {
            Refuse(std::string("no ") + what + " where the key's structure puts one");
        }
        size_t at = m_at + 1;
        if (at >= m_bytes.size()) {
            Refuse(std::string("the ") + what + " is cut short");
        }
        // A first length byte below 0x80 is the length itself.
        size_t length = m_bytes[at++];
        if (length >= 0x80) {
            // Long form: the low bits count the big-endian length bytes that follow; e.g. 0x82
            // then 0x01 0x00 gives 256.
            const size_t lengthBytes = length - 0x80;
            // Key files are small: one or two bytes of length are all DER needs for them.
            if (lengthBytes == 0 || lengthBytes > 2 || m_bytes.size() - at < lengthBytes) {
                Refuse(std::string("the ") + what + " has a length DER does not allow here");
            }
            length = 0;
            for (size_t i = 0; i < lengthBytes; ++i) {
                length = length << 8 | m_bytes[at++];
            }
        }
        // Checked against the remaining room rather than at + length, so the sum is never formed
        // unchecked.
        if (length > m_bytes.size() - at) {
            Refuse(std::string("the ") + what + " runs past the end of the data");
        }
        // The reader moves past the whole element, and its contents are handed back for a nested
        // CDerReader to walk.
        m_at = at + length;
        return m_bytes.subspan(at, length);
    }

    // Called after the last expected element, so trailing bytes inside an enclosing element are
    // refused.
    void RequireEnd(const char* what) const {
        if (!AtEnd()) {
            Refuse(std::string("unexpected data after the ") + what);
        }
    }

    // Every refusal fails the tool with kExitRefused, prefixed by the file's name, and never
    // returns to the caller.
    [[noreturn]] void Refuse(const std::string& why) const {
        Fail(kExitRefused, m_name + ": " + why);
    }

private:
    CBytes m_bytes;
    size_t m_at = 0;
    // Held by reference: the name passed in must outlive the reader, as the callers' parameters
    // do.
    const std::string& m_name;
};

// AlgorithmIdentifier: id-ecPublicKey on the named curve P-256, or a refusal that says
// what the key is instead.
void CheckAlgorithm(CBytes algorithm, const std::string& name) {
    CDerReader reader(algorithm, name);
    const CBytes oid = reader.Read(0x06, "algorithm identifier");
    // Other known key types each get a refusal that names them; only id-ecPublicKey goes on.
    if (Equals(oid, kRsaEncryption)) {
        reader.Refuse("an RSA key; updpack signs with EC keys on P-256 "
                      "(openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256)");
    }
    if (Equals(oid, kEd25519)) {
        reader.Refuse("an Ed25519 key; updpack signs with EC keys on P-256");
    }
    if (!Equals(oid, kEcPublicKey)) {
        reader.Refuse("not an EC key; updpack signs with EC keys on P-256");
    }
    // Explicit parameters sit where the curve name would be, so they are caught before Read
    // demands a name.
    if (reader.NextIs(0x30)) {
        reader.Refuse("an EC key with explicit curve parameters; write it with the curve's "
                      "name (openssl pkey -ec_param_enc named_curve)");
    }
    const CBytes curve = reader.Read(0x06, "curve name");
    if (!Equals(curve, kPrime256v1)) {
        // Other curves are looked up only to word the refusal; every curve but P-256 is refused.
        for (const CNamedCurve& other : kOtherCurves) {
            if (Equals(curve, other.oid)) {
                reader.Refuse(std::string("an EC key on ") + other.name +
                              "; updpack needs P-256 (prime256v1)");
            }
        }
        reader.Refuse("an EC key on a curve other than P-256 (prime256v1)");
    }
    reader.RequireEnd("algorithm identifier");
}

// A BIT STRING holding the uncompressed point.
CP256PublicKey PointOf(CBytes bits, const std::string& name) {
    // The first byte is the BIT STRING's count of unused bits and must be 0. A point prefix of 2
    // or 3 marks compression, which is caught first so that the refusal can say how to rewrite the
    // key.
    if (bits.size() >= 2 && bits[0] == 0 && (bits[1] == 0x02 || bits[1] == 0x03)) {
        Fail(kExitRefused, name + ": the public key is a compressed point; write it uncompressed "
                                  "(openssl pkey -ec_conv_form uncompressed)");
    }
    CP256PublicKey key;
    // An uncompressed point is the prefix 4 followed by x and y, which must fill key.xy exactly.
    if (bits.size() != 2 + key.xy.size() || bits[0] != 0 || bits[1] != 0x04) {
        Fail(kExitRefused, name + ": the public key is not a P-256 point");
    }
    std::copy(bits.begin() + 2, bits.end(), key.xy.begin());
    // The right length is not enough: the coordinates must also give a point of the curve.
    if (!IsValidP256PublicKey(key)) {
        Fail(kExitRefused, name + ": the public key is not a point of the P-256 curve");
    }
    return key;
}

// The standard base64 alphabet; a digit's value is its index.
constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
    const char* found = std::find(kBase64Digits, kBase64Digits + 64, c);
    // Returns -1 for anything outside the alphabet, '=' included; PemContents handles '=' on its
    // own.
    return found == kBase64Digits + 64 ? -1 : int(found - kBase64Digits);
}

std::string Pem(const char* label, CBytes der) {
    const std::string begin = std::string("-----BEGIN ") + label + "-----\n";
    const std::string end = std::string("-----END ") + label + "-----\n";
    // All the room at once: growing would leave copies of a secret behind in freed memory.
    std::string text;
    // Example for 100 bytes: 34 groups give 136 digits in lines of 64, 64 and 8, so 100 / 48 + 1 =
    // 3 line feeds.
    text.reserve(begin.size() + (der.size() + 2) / 3 * 4 + der.size() / 48 + 1 + end.size());
    text += begin;
    size_t lineDigits = 0;
    for (size_t i = 0; i < der.size(); i += 3) {
        // Three bytes form one 24-bit group, and bytes past the end count as zero.
        const uint32_t group = uint32_t(der[i]) << 16 |
                               (i + 1 < der.size() ? uint32_t(der[i + 1]) << 8 : 0) |
                               (i + 2 < der.size() ? uint32_t(der[i + 2]) : 0);
        text += kBase64Digits[group >> 18 & 63];
        text += kBase64Digits[group >> 12 & 63];
        // A last group of one byte gets two '=', and a last group of two bytes gets one.
        text += i + 1 < der.size() ? kBase64Digits[group >> 6 & 63] : '=';
        text += i + 2 < der.size() ? kBase64Digits[group & 63] : '=';
        lineDigits += 4;
        // A line feed follows every 64 digits.
        if (lineDigits == 64) {
            text += '\n';
            lineDigits = 0;
        }
    }
    // A partial last line still gets its line feed; a full one already has it.
    if (lineDigits != 0) {
        text += '\n';
    }
    text += end;
    return text;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The DER inside the one PEM block that `text` must be (whitespace around it aside),
// appended to `der`.
void PemContents(std::string_view text, const char* label, const std::string& name,
                 std::vector<uint8_t>& der) {
    auto refuse = [&](const std::string& why) { Fail(kExitRefused, name + ": " + why); };
    constexpr std::string_view kBegin = "-----BEGIN ";
    constexpr std::string_view kDashes = "-----";
    // Trimming first allows blank lines and spaces around the block.
    text = Trimmed(text);
    if (text.substr(0, kBegin.size()) != kBegin) {
        refuse(std::string("not a PEM file (it must begin with -----BEGIN ") + label + "-----)");
    }
    const size_t lineEnd = text.find('\n');
    // labelEnd is the first run of dashes after "-----BEGIN ". A value of npos, or a position past
    // the first line feed, means the BEGIN line has no closing dashes.
    const size_t labelEnd = text.find(kDashes, kBegin.size());
    // Only whitespace may follow the closing dashes on the BEGIN line, such as the carriage return
    // of a CRLF file.
    if (lineEnd == std::string_view::npos || labelEnd > lineEnd ||
        !Trimmed(text.substr(labelEnd + kDashes.size(), lineEnd - labelEnd - kDashes.size()))
             .empty()) {
        refuse("its BEGIN line is damaged");
    }
    const std::string found(text.substr(kBegin.size(), labelEnd - kBegin.size()));
    // A wrong label is refused, with a hint for the traditional EC format, an encrypted key, or
    // the other half of the pair.
    if (found != label) {
        std::string why = "holds \"" + found + "\", not \"" + label + "\"";
        if (found == "EC PRIVATE KEY") {
            why += "; convert it with openssl pkcs8 -topk8 -nocrypt";
        } else if (found == "ENCRYPTED PRIVATE KEY") {
            why += "; updpack reads unencrypted keys (openssl pkcs8 -nocrypt)";
        } else if (found == kPublicLabel || found == kPrivateLabel) {
            // Reached when a public key file is given where a private one is wanted, or the other
            // way round.
            why += ": the other file of the pair";
        }
        refuse(why);
    }
    // The END line must carry the same label, and it is searched for only after the BEGIN line.
    const std::string end = "-----END " + found + "-----";
    const size_t endAt = text.find(end, lineEnd);
    if (endAt == std::string_view::npos) {
        refuse("its END line is missing (is the file cut short?)");
    }
    // text is trimmed, so the END line must be the very end; a second block or any trailing text
    // fails here.
    if (endAt + end.size() != text.size()) {
        refuse("it holds more than one PEM block, or text after the END line");
    }

    // Decodes the lines in between four digits at a time; whitespace is skipped anywhere, so line
    // lengths are not checked.
    uint32_t group = 0;
    size_t digits = 0;
    size_t padding = 0;
    for (char c : text.substr(lineEnd + 1, endAt - lineEnd - 1)) {
        if (IsSpace(c)) {
            continue;
        }
        const int value = Base64Value(c);
        // '=' adds six zero bits and counts as padding. Padding is never reset, so any digit after
        // it, even in a later quartet, is refused.
        if (c == '=') {
            ++padding;
        } else if (value < 0 || padding != 0) {
            refuse("its base64 text is damaged");
        }
        group = group << 6 | uint32_t(value < 0 ? 0 : value);
        // Each quartet yields 3 minus padding bytes: "xxxx" gives 3, "xxx=" gives 2 and "xx=="
        // gives 1.
        if (++digits % 4 == 0) {
            // "x===" cannot be, and "xx==" or "xxx=" end the text.
            if (padding > 2) {
                refuse("its base64 text is damaged");
            }
            der.push_back(uint8_t(group >> 16));
            if (padding < 2) {
                der.push_back(uint8_t(group >> 8));
            }
            if (padding < 1) {
                der.push_back(uint8_t(group));
            }
            group = 0;
        }
    }
    // Leftover digits that do not fill a quartet mean the text was cut.
    if (digits % 4 != 0) {
        refuse("its base64 text is cut short");
    }
    WipeSecret(&group, sizeof group);
}

// Both arrays are 32 big-endian bytes, so lexicographic order is numeric order: d must be nonzero
// and strictly below n. E.g. d = 1 passes, while d = n is refused.
bool IsValidSecret(const std::array<uint8_t, 32>& d) {
    return std::any_of(d.begin(), d.end(), [](uint8_t byte) { return byte != 0; }) &&
           std::lexicographical_compare(d.begin(), d.end(), kGroupOrder,
                                        kGroupOrder + sizeof kGroupOrder);
}

// The public key given beside a secret must be the secret's: a signature made with the one
// must verify with the other. (CNG cannot compute the public key itself.)
bool BelongTogether(const CP256PrivateKey& key) {
    // A fixed digest, first byte 1 and the rest 0, is signed with the secret and verified with the
    // given public key.
    CSha256Digest probe{};
    probe[0] = 1;
    try {
        // Any exception from signing or verifying counts as the keys not belonging together.
        return VerifyP256(key.publicKey, probe, SignP256(key, probe));
    } catch (const std::exception&) {
        return false;
    }
}

// The file's bytes into `bytes`, whose room the caller has reserved when they are secret.
void ReadKeyFile(const std::string& path, std::vector<uint8_t>& bytes) {
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        Fail(kExitIoError, "cannot read " + std::string(error.GetErrorMessage().GetText()));
    }
    try {
        const uint64_t length = file.GetLength();
        // The size is checked before any room is taken. A file of at most this size fits the room
        // ReadPrivateKeyFile reserves, so the resize does not reallocate.
        if (length > kLargestKeyFile) {
            Fail(kExitRefused, path + " is too large to be a key file");
        }
        bytes.resize(size_t(length));
        // Shrinks the vector to the bytes Read actually returned.
        bytes.resize(file.Read(bytes.data(), uint32_t(length)));
    } catch (CFileException& failure) {
        Fail(kExitIoError, "cannot read " + std::string(failure.GetErrorMessage().GetText()));
    }
}

// A view over the vector's bytes, valid only while the vector lives unchanged.
std::string_view TextOf(const std::vector<uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void WriteNewFile(const std::string& path, const std::string& text, unsigned extraFlags) {
    std::error_code ignored;
    // symlink_status counts a link as existing, even a dangling one, so any existing entry of that
    // name, link or not, is refused.
    if (std::filesystem::symlink_status(PathFromUtf8(path), ignored).type() !=
        std::filesystem::file_type::not_found) {
        Fail(kExitIoError, path + " exists already; updpack never replaces a key file");
    }
    // The failure text is carried out of the block so that the CFile is destroyed, and the file
    // closed, before it is removed.
    std::string failure;
    {
        CFile file;
        CFileException error;
        if (!file.Open(path, CFile::modeWrite | CFile::modeCreateNew | extraFlags, &error)) {
            Fail(kExitIoError, "cannot create " + std::string(error.GetErrorMessage().GetText()));
        }
        try {
            file.Write(text.data(), uint32_t(text.size()));
            file.Flush();
            file.Close();
        } catch (CFileException& failed) {
            failure = failed.GetErrorMessage().GetText();
        }
    }
    // Closed by now, so that Windows lets it be removed: a partial key is worse than none.
    if (!failure.empty()) {
        RemoveFile(path);
        Fail(kExitIoError, "cannot write " + failure);
    }
}

} // namespace

std::string EncodePrivateKeyPem(const CP256PrivateKey& key) {
    // The capacity is exactly the sum of the four parts, so the inserts below never reallocate.
    CSecretBytes der(sizeof kPrivateBeforeD + key.d.size() + sizeof kPrivateBeforeXy +
                     key.publicKey.xy.size());
    std::vector<uint8_t>& bytes = der.Bytes();
    bytes.insert(bytes.end(), kPrivateBeforeD, kPrivateBeforeD + sizeof kPrivateBeforeD);
    bytes.insert(bytes.end(), key.d.begin(), key.d.end());
    bytes.insert(bytes.end(), kPrivateBeforeXy, kPrivateBeforeXy + sizeof kPrivateBeforeXy);
    bytes.insert(bytes.end(), key.publicKey.xy.begin(), key.publicKey.xy.end());
    // The returned PEM text holds the secret; WritePrivateKeyFile wipes it after writing.
    return Pem(kPrivateLabel, bytes);
}

std::string EncodePublicKeyPem(const CP256PublicKey& key) {
    // There is no secret here, so a plain vector serves.
    std::vector<uint8_t> der(kPublicBeforeXy, kPublicBeforeXy + sizeof kPublicBeforeXy);
    der.insert(der.end(), key.xy.begin(), key.xy.end());
    return Pem(kPublicLabel, der);
}

CP256PrivateKey DecodePrivateKeyPem(std::string_view text, const std::string& name) {
    // Base64 decodes to fewer bytes than its text, so text.size() bounds the DER and the buffer
    // never grows.
    CSecretBytes der(text.size());
    PemContents(text, kPrivateLabel, name, der.Bytes());

    // At each level, Read returns an element's contents, a new reader walks them, and RequireEnd
    // on the outer reader refuses anything that follows.
    CDerReader file(der.Bytes(), name);
    CDerReader info(file.Read(0x30, "PrivateKeyInfo"), name);
    file.RequireEnd("key");
    // The PrivateKeyInfo version must be exactly one zero byte.
    if (!Equals(info.Read(0x02, "version"), std::array<uint8_t, 1>{0})) {
        info.Refuse("a PKCS#8 version other than 1");
    }
    CheckAlgorithm(info.Read(0x30, "algorithm identifier"), name);
    CDerReader octets(info.Read(0x04, "private key"), name);
    // The private key must be the last element, so any optional attributes are refused.
    info.RequireEnd("private key (attributes are not read)");
    CDerReader ec(octets.Read(0x30, "EC private key"), name);
    octets.RequireEnd("EC private key");
    // The inner version must be exactly one byte of 1.
    if (!Equals(ec.Read(0x02, "EC private key's version"), std::array<uint8_t, 1>{1})) {
        ec.Refuse("an EC private key of a version other than 1");
    }
    const CBytes secret = ec.Read(0x04, "secret");
    CP256PrivateKey key;
    // Exactly 32 bytes are needed; a secret written with its leading zero bytes dropped is
    // refused.
    if (secret.size() != key.d.size()) {
        ec.Refuse("the secret is not 32 bytes long, as P-256's are");
    }
    std::copy(secret.begin(), secret.end(), key.d.begin());
    if (!IsValidSecret(key.d)) {
        ec.Refuse("the secret is 0 or not below the order of P-256's group");
    }
    // Optional curve parameters, when present, must name P-256 and nothing else.
    if (ec.NextIs(0xA0)) {
        CDerReader parameters(ec.Read(0xA0, "curve parameters"), name);
        if (!Equals(parameters.Read(0x06, "curve name"), kPrime256v1)) {
            parameters.Refuse("the private key names a curve other than P-256");
        }
        parameters.RequireEnd("curve name");
    }
    // When the file carries the public key, it must be the last element and pass BelongTogether;
    // otherwise it is computed from d below.
    if (ec.NextIs(0xA1)) {
        CDerReader publicKey(ec.Read(0xA1, "public key"), name);
        key.publicKey = PointOf(publicKey.Read(0x03, "public key"), name);
        publicKey.RequireEnd("public key");
        ec.RequireEnd("public key");
        if (!BelongTogether(key)) {
            ec.Refuse("the public key in the file does not belong to its private key");
        }
        return key;
    }
    ec.RequireEnd("secret");
    const std::optional<CP256PublicKey> computed = P256PublicKeyOf(key.d);
    if (!computed) {
        ec.Refuse("the file holds no public key, and this system cannot compute it from the "
                  "private key; rewrite the file with openssl pkey, which includes it");
    }
    key.publicKey = *computed;
    return key;
}

CP256PublicKey DecodePublicKeyPem(std::string_view text, const std::string& name) {
    std::vector<uint8_t> der;
    // The same PEM and algorithm checks as the private path, without secret buffers.
    PemContents(text, kPublicLabel, name, der);
    CDerReader file(der, name);
    CDerReader info(file.Read(0x30, "SubjectPublicKeyInfo"), name);
    file.RequireEnd("key");
    CheckAlgorithm(info.Read(0x30, "algorithm identifier"), name);
    const CP256PublicKey key = PointOf(info.Read(0x03, "public key"), name);
    info.RequireEnd("public key");
    return key;
}

void WritePrivateKeyFile(const std::string& path, const CP256PrivateKey& key) {
    std::string text = EncodePrivateKeyPem(key);
    try {
        // The private file is created with modeOwnerOnly; the public file gets no extra flags.
        WriteNewFile(path, text, CFile::modeOwnerOnly);
    } catch (...) {
        // The PEM text is wiped on both the failing and the normal path, and the failure then
        // propagates unchanged.
        WipeSecret(text.data(), text.size());
        throw;
    }
    WipeSecret(text.data(), text.size());
}

void WritePublicKeyFile(const std::string& path, const CP256PublicKey& key) {
    WriteNewFile(path, EncodePublicKeyPem(key), 0);
}

CP256PrivateKey ReadPrivateKeyFile(const std::string& path) {
    // Reserves the largest size ReadKeyFile accepts, so its resize never moves the bytes.
    CSecretBytes text{size_t(kLargestKeyFile)};
    ReadKeyFile(path, text.Bytes());
    return DecodePrivateKeyPem(TextOf(text.Bytes()), path);
}

CP256PublicKey ReadPublicKeyFile(const std::string& path) {
    std::vector<uint8_t> text;
    ReadKeyFile(path, text);
    return DecodePublicKeyPem(TextOf(text), path);
}
