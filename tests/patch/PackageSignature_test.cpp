// update.sig: its bytes laid out as documented, and every byte of them covered either by
// the parser's checks or by the signature.
#include "patch/PackageSignature.h"

#include "support/CryptoVectors.h"

#include <gtest/gtest.h>

namespace {

// A view over the string's bytes without a copy; it is valid only while text lives unchanged.
std::span<const uint8_t> BytesOf(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The length 0x0102030405060708 has eight different bytes, so their order in the file shows the
// byte order.
CPackageSignature Signed() {
    return SignPackage(OpensslPrivateKey(), Sha256Of(BytesOf("update.sc")),
                       Sha256Of(BytesOf("update.dat")), 0x0102030405060708ull);
}

TEST(PackageSignature, BytesAreLaidOutAsDocumented) {
    const std::string file = EncodePackageSignature(Signed());
    // 180 = 12 header + 32 key id + 32 update.sc digest + 32 update.dat digest + 8 length + 64
    // signature, which gives the offsets 12, 44, 76, 108 and 116 used below.
    ASSERT_EQ(file.size(), 180u);
    EXPECT_EQ(file.substr(0, 12), std::string("VarnelSg\x01\x01\x00\x00", 12));
    // The key id is the SHA-256 of the public key's xy bytes.
    const CSha256Digest keyId = Sha256Of(OpensslPublicKey().xy);
    EXPECT_EQ(file.substr(12, 32), std::string(keyId.begin(), keyId.end()));
    const CSha256Digest script = Sha256Of(BytesOf("update.sc"));
    const CSha256Digest archive = Sha256Of(BytesOf("update.dat"));
    EXPECT_EQ(file.substr(44, 32), std::string(script.begin(), script.end()));
    EXPECT_EQ(file.substr(76, 32), std::string(archive.begin(), archive.end()));
    // The lowest byte, 0x08, comes first.
    EXPECT_EQ(file.substr(108, 8), "\x08\x07\x06\x05\x04\x03\x02\x01") << "little-endian";

    // The last 64 bytes sign the first 116, whoever checks them.
    CP256Signature signature;
    std::copy(file.begin() + 116, file.end(), signature.begin());
    // Checked with VerifyP256 directly on the SHA-256 of bytes 0 to 115, not through IsSignedBy,
    // so the layout is confirmed apart from the parser.
    EXPECT_TRUE(VerifyP256(OpensslPublicKey(), Sha256Of(BytesOf(file.substr(0, 116))), signature));
}

TEST(PackageSignature, RoundTrip) {
    const CPackageSignature original = Signed();
    const std::string file = EncodePackageSignature(original);
    const std::optional<CPackageSignature> parsed = ParsePackageSignature(BytesOf(file));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->keyId, PublicKeyId(OpensslPublicKey()));
    EXPECT_EQ(parsed->scriptDigest, original.scriptDigest);
    EXPECT_EQ(parsed->archiveDigest, original.archiveDigest);
    EXPECT_EQ(parsed->archiveLength, 0x0102030405060708ull);
    EXPECT_EQ(parsed->signature, original.signature);
    EXPECT_TRUE(IsSignedBy(*parsed, OpensslPublicKey()));
    // Encoding what was parsed gives the same 180 bytes back.
    EXPECT_EQ(EncodePackageSignature(*parsed), file);
}

// Each region is damaged at its first and last byte, with the lowest and the highest bit; the 12
// header bytes must make parsing fail, and every later byte must still parse but fail
// verification.
TEST(PackageSignature, EveryRegionIsCheckedOrSigned) {
    enum Outcome { refusedByParse, refusedBySignature };
    const struct {
        const char* region;
        size_t byte;
        Outcome outcome;
    } cases[] = {
        {"magic", 0, refusedByParse},
        {"magic", 7, refusedByParse},
        {"version", 8, refusedByParse},
        {"algorithm", 9, refusedByParse},
        {"reserved", 10, refusedByParse},
        {"reserved", 11, refusedByParse},
        {"key id", 12, refusedBySignature},
        {"key id", 43, refusedBySignature},
        {"update.sc digest", 44, refusedBySignature},
        {"update.sc digest", 75, refusedBySignature},
        {"update.dat digest", 76, refusedBySignature},
        {"update.dat digest", 107, refusedBySignature},
        {"length", 108, refusedBySignature},
        {"length", 115, refusedBySignature},
        {"signature r", 116, refusedBySignature},
        {"signature s", 179, refusedBySignature},
    };
    const std::string file = EncodePackageSignature(Signed());
    for (const auto& c : cases) {
        for (uint8_t bit : {uint8_t(0x01), uint8_t(0x80)}) {
            std::string damaged = file;
            damaged[c.byte] = char(damaged[c.byte] ^ bit);
            const std::optional<CPackageSignature> parsed = ParsePackageSignature(BytesOf(damaged));
            if (c.outcome == refusedByParse) {
                EXPECT_FALSE(parsed.has_value()) << c.region << " byte " << c.byte;
            } else {
                // ASSERT ends the whole test at the first such byte that no longer parses, since
                // *parsed is read next.
                ASSERT_TRUE(parsed.has_value()) << c.region << " byte " << c.byte;
                EXPECT_FALSE(IsSignedBy(*parsed, OpensslPublicKey()))
                    << c.region << " byte " << c.byte << " bit " << int(bit);
            }
        }
    }
}

TEST(PackageSignature, OnlyTheWholeFileParses) {
    const std::string file = EncodePackageSignature(Signed());
    // Sizes 0, 179 and 181 are all refused: only exactly 180 bytes parse.
    for (const std::string& wrong : {std::string(), file.substr(0, 179), file + '\0'}) {
        EXPECT_FALSE(ParsePackageSignature(BytesOf(wrong)).has_value()) << wrong.size();
    }
}

TEST(PackageSignature, AnotherKeyIsRefused) {
    const CPackageSignature signature = Signed();
    const CP256PrivateKey other = GenerateP256Key();
    // Refused already because the key id names the first key, not the other.
    EXPECT_FALSE(IsSignedBy(signature, other.publicKey)) << "the key id is not the other key's";

    // Naming the other key does not help either: the signature is still the first key's.
    CPackageSignature renamed = signature;
    // Now the id matches the key passed in, but the signature was still made with the first key.
    renamed.keyId = PublicKeyId(other.publicKey);
    EXPECT_FALSE(IsSignedBy(renamed, other.publicKey));

    // Signed by the other key but claiming to be the first's: the id matches, ECDSA does not.
    CPackageSignature forged = SignPackage(other, signature.scriptDigest, signature.archiveDigest,
                                           signature.archiveLength);
    // The id names the first key while the signature is the other key's, so only the ECDSA check
    // can refuse it.
    forged.keyId = PublicKeyId(OpensslPublicKey());
    EXPECT_FALSE(IsSignedBy(forged, OpensslPublicKey()));
}

} // namespace
