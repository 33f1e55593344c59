// SHA-256 against published vectors and ECDSA P-256 against a signature made by another
// implementation (support/CryptoVectors.h), on whichever system the build is for.
#include "platform/Crypto.h"

#include "support/CryptoVectors.h"
#include "support/Wine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <new>
#include <string>
#include <thread>

namespace {

// Views the string's bytes without copying, so the span is valid only while text lives; a
// temporary argument lasts until the end of the full expression that uses the span.
std::span<const uint8_t> BytesOf(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(Sha256, PublishedVectors) {
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto& c : cases) {
        // The expected digests are lowercase, so HexOf has to produce lowercase hex for these to
        // match.
        EXPECT_EQ(HexOf(Sha256Of(BytesOf(c.message))), c.digest) << '"' << c.message << '"';
    }
}

TEST(Sha256, OneMillionAInUnevenPieces) {
    const std::string as(1000000, 'a');
    CSha256 hash;
    size_t done = 0;
    // Pieces of 1, 2, 3, ... bytes cross every boundary of the 64-byte blocks.
    for (size_t piece = 1; done < as.size(); ++piece) {
        // piece % 997 gives pieces of 1 to 996 bytes, then one empty Update at piece 997, then
        // starts again; one cycle feeds 496506 bytes, so the million ends partway into the third
        // cycle, where min trims the last piece.
        const size_t size = std::min(piece % 997, as.size() - done);
        hash.Update(as.data() + done, size);
        done += size;
    }
    EXPECT_EQ(HexOf(hash.Finish()),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, FinishStartsANewMessage) {
    CSha256 hash;
    hash.Update("ab", 2);
    hash.Update("c", 1);
    EXPECT_EQ(HexOf(hash.Finish()),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(HexOf(hash.Finish()),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855")
        << "nothing given since the first Finish";
}

TEST(Sha256, MovesAndWorksOnAnotherThread) {
    CSha256 started;
    started.Update("a", 1);
    // The moved-to object carries the "a" already fed to started, so "bc" on the worker completes
    // "abc".
    CSha256 moved(std::move(started));
    CSha256Digest digest{};
    std::thread worker([&] {
        moved.Update("bc", 2);
        digest = moved.Finish();
    });
    worker.join();
    EXPECT_EQ(HexOf(digest), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(P256, VerifiesTheSignatureOpensslMade) {
    // Checking the digest first separates a hashing fault from a verification fault in the
    // assertion below.
    EXPECT_EQ(Sha256Of(BytesOf(kOpensslMessage)), OpensslDigest());
    EXPECT_TRUE(IsValidP256PublicKey(OpensslPublicKey()));
    EXPECT_TRUE(VerifyP256(OpensslPublicKey(), OpensslDigest(), OpensslSignature()));
}

TEST(P256, SignedHereVerifiesWithTheKeysPublicHalf) {
    const CP256PrivateKey generated = GenerateP256Key();
    EXPECT_TRUE(IsValidP256PublicKey(generated.publicKey));
    const CSha256Digest digest = Sha256Of(BytesOf("a package"));
    // SignP256 takes the whole private key object, which also holds its public half, and signs the
    // digest rather than the message.
    const CP256Signature signature = SignP256(generated, digest);
    EXPECT_TRUE(VerifyP256(generated.publicKey, digest, signature));
    EXPECT_FALSE(VerifyP256(OpensslPublicKey(), digest, signature)) << "another key";

    // The key openssl made signs here too: the private half crosses intact.
    const CP256Signature again = SignP256(OpensslPrivateKey(), digest);
    EXPECT_TRUE(VerifyP256(OpensslPublicKey(), digest, again));
}

TEST(P256, TwoKeysDiffer) {
    // Two calls must draw different keys; a repeatable generator would fail here.
    EXPECT_NE(GenerateP256Key().publicKey, GenerateP256Key().publicKey);
}

TEST(P256, OneFlippedBitFailsVerification) {
    struct Case {
        const char* what;
        size_t byte;
        // Each flip receives all three values but changes only one of them, at the index given by
        // byte.
        std::function<void(CP256PublicKey&, CSha256Digest&, CP256Signature&, size_t)> flip;
    };
    const auto inDigest = [](CP256PublicKey&, CSha256Digest& d, CP256Signature&, size_t i) {
        d[i] ^= 0x01;
    };
    const auto inSignature = [](CP256PublicKey&, CSha256Digest&, CP256Signature& s, size_t i) {
        s[i] ^= 0x80;
    };
    const auto inKey = [](CP256PublicKey& k, CSha256Digest&, CP256Signature&, size_t i) {
        k.xy[i] ^= 0x10;
    };
    // The signature is r in bytes 0 to 31 and s in bytes 32 to 63, and the key's xy is X then Y in
    // the same way, so each case hits one end of one field.
    const Case cases[] = {
        {"digest, first byte", 0, inDigest}, {"digest, last byte", 31, inDigest},
        {"r, first byte", 0, inSignature},   {"r, last byte", 31, inSignature},
        {"s, first byte", 32, inSignature},  {"s, last byte", 63, inSignature},
        {"key X, first byte", 0, inKey},     {"key X, last byte", 31, inKey},
        {"key Y, first byte", 32, inKey},    {"key Y, last byte", 63, inKey},
    };
    for (const Case& c : cases) {
        // Fresh copies for each case, so exactly one bit differs from the valid triple each time.
        CP256PublicKey key = OpensslPublicKey();
        CSha256Digest digest = OpensslDigest();
        CP256Signature signature = OpensslSignature();
        c.flip(key, digest, signature, c.byte);
        EXPECT_FALSE(VerifyP256(key, digest, signature)) << c.what;
    }
}

TEST(P256, SignatureOutsideTheGroupIsRefused) {
    CP256Signature zeroR = OpensslSignature();
    // r is set to zero while s stays valid; the next two lines do the same for s.
    std::fill(zeroR.begin(), zeroR.begin() + 32, 0);
    CP256Signature zeroS = OpensslSignature();
    std::fill(zeroS.begin() + 32, zeroS.end(), 0);
    CP256Signature ones;
    // With every byte 0xFF, r and s are each larger than the group order, whose top bytes are
    // ffffffff00000000.
    ones.fill(0xFF);
    for (const CP256Signature& signature : {zeroR, zeroS, ones}) {
        EXPECT_FALSE(VerifyP256(OpensslPublicKey(), OpensslDigest(), signature))
            << HexOf(signature);
    }
}

TEST(P256, PointsOffTheCurveAreNotKeys) {
    CP256PublicKey infinity{};
    CP256PublicKey beyondPrime = OpensslPublicKey();
    // An X coordinate made of 0xFF bytes is larger than the field prime, so it cannot be a
    // coordinate at all.
    std::fill(beyondPrime.xy.begin(), beyondPrime.xy.begin() + 32, 0xFF);
    CP256PublicKey offCurve = OpensslPublicKey();
    // Flipping Y's lowest bit keeps both coordinates in range but moves the point off the curve.
    offCurve.xy[63] ^= 0x01;
    EXPECT_FALSE(IsValidP256PublicKey(infinity));
    EXPECT_FALSE(IsValidP256PublicKey(beyondPrime));
    if (RunningUnderWine()) {
        GTEST_SKIP() << "Wine's bcrypt imports points without looking at the curve";
    }
    EXPECT_FALSE(IsValidP256PublicKey(offCurve));
}

TEST(P256, PublicKeyOfASecret) {
    const std::optional<CP256PublicKey> derived = P256PublicKeyOf(OpensslPrivateKey().d);
#ifdef _WIN32
    // On Windows the call gives no value even for a good secret.
    EXPECT_FALSE(derived.has_value()) << "CNG cannot derive it";
#else
    ASSERT_TRUE(derived.has_value());
    EXPECT_EQ(*derived, OpensslPublicKey());
    // The group's order n: neither 0 nor n is a secret.
    EXPECT_FALSE(P256PublicKeyOf({}).has_value());
    EXPECT_FALSE(
        P256PublicKeyOf(
            HexArray<32>("ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551"))
            .has_value());
#endif
}

TEST(P256, PrivateKeyWipesItsSecret) {
    // With d at offset 0, the first sizeof d bytes of storage are exactly the secret.
    static_assert(offsetof(CP256PrivateKey, d) == 0);
    alignas(CP256PrivateKey) unsigned char storage[sizeof(CP256PrivateKey)];
    // Placement new into a local buffer lets the test read the bytes the destructor leaves behind,
    // which an ordinary object would not allow.
    auto* key = new (storage) CP256PrivateKey(OpensslPrivateKey());
    key->~CP256PrivateKey();
    const CP256PrivateKey expected = OpensslPrivateKey();
    EXPECT_EQ(std::count(storage, storage + sizeof expected.d, 0),
              std::ptrdiff_t(sizeof expected.d));
}

} // namespace
