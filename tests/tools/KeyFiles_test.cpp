// The publisher's key files: byte for byte what openssl writes, read back whatever shape
// openssl gives them, and every other shape refused with a message that names it.
#include "KeyFiles.h"

#include "ToolError.h"
#include "support/CryptoVectors.h"
#include "support/ScratchFolder.h"

#include "UpdpackTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

// DER and PEM built here, independently of the code under test.
std::string Der(uint8_t tag, const std::string& contents) {
    std::string element(1, char(tag));
    if (contents.size() < 0x80) {
        element += char(contents.size());
    } else if (contents.size() < 0x100) {
        element += "\x81";
        element += char(contents.size());
    } else {
        element += "\x82";
        element += char(contents.size() >> 8);
        element += char(contents.size() & 0xFF);
    }
    return element + contents;
}

std::string Text(std::span<const uint8_t> bytes) {
    return {bytes.begin(), bytes.end()};
}

std::string HexText(const std::string& hex) {
    return Text(HexBytes(hex));
}

const std::string kEcOid = HexText("2a8648ce3d0201");
const std::string kP256Oid = HexText("2a8648ce3d030107");
const std::string kP384Oid = HexText("2b81040022");
const std::string kRsaOid = HexText("2a864886f70d010101");

std::string Pem(const std::string& label, const std::string& der) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string body;
    for (size_t i = 0; i < der.size(); i += 3) {
        uint32_t group = uint32_t(uint8_t(der[i])) << 16;
        if (i + 1 < der.size()) {
            group |= uint32_t(uint8_t(der[i + 1])) << 8;
        }
        if (i + 2 < der.size()) {
            group |= uint8_t(der[i + 2]);
        }
        body += digits[group >> 18 & 63];
        body += digits[group >> 12 & 63];
        body += i + 1 < der.size() ? digits[group >> 6 & 63] : '=';
        body += i + 2 < der.size() ? digits[group & 63] : '=';
    }
    std::string text = "-----BEGIN " + label + "-----\n";
    for (size_t i = 0; i < body.size(); i += 64) {
        text += body.substr(i, 64) + "\n";
    }
    return text + "-----END " + label + "-----\n";
}

std::string PointBits(const CP256PublicKey& key) {
    return Der(0x03, std::string("\x00\x04", 2) + Text(key.xy));
}

std::string Algorithm(const std::string& oid, const std::string& parameters) {
    return Der(0x30, Der(0x06, oid) + parameters);
}

// PKCS#8 around an ECPrivateKey; `inner` is what follows the secret in it.
std::string PrivateDer(const std::string& algorithm, const std::string& d,
                       const std::string& inner) {
    const std::string ecPrivateKey = Der(0x30, Der(0x02, "\x01") + Der(0x04, d) + inner);
    return Der(0x30, Der(0x02, std::string(1, '\0')) + algorithm + Der(0x04, ecPrivateKey));
}

std::string P256PrivateDer(const std::string& d, const CP256PublicKey& key) {
    return PrivateDer(Algorithm(kEcOid, Der(0x06, kP256Oid)), d, Der(0xA1, PointBits(key)));
}

std::string PublicDer(const std::string& algorithm, const std::string& bits) {
    return Der(0x30, algorithm + bits);
}

const std::string kD = Text(OpensslPrivateKey().d);

TEST(KeyFiles, TextIsWhatOpensslWrites) {
    EXPECT_EQ(EncodePrivateKeyPem(OpensslPrivateKey()), kOpensslPrivateKeyPem);
    EXPECT_EQ(EncodePublicKeyPem(OpensslPublicKey()), kOpensslPublicKeyPem);
    // The DER built here is openssl's too, so the refusals below start from its shapes.
    EXPECT_EQ(Pem("PRIVATE KEY", P256PrivateDer(kD, OpensslPublicKey())), kOpensslPrivateKeyPem);
}

TEST(KeyFiles, ReadsWhatOpensslWrites) {
    const CP256PrivateKey key = DecodePrivateKeyPem(kOpensslPrivateKeyPem, "key.pem");
    EXPECT_EQ(key.d, OpensslPrivateKey().d);
    EXPECT_EQ(key.publicKey, OpensslPublicKey());
    EXPECT_EQ(DecodePublicKeyPem(kOpensslPublicKeyPem, "pub.pem"), OpensslPublicKey());
    // Line ends of Windows and spaces around the block are no damage.
    std::string crlf;
    for (char c : std::string(kOpensslPublicKeyPem)) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    EXPECT_EQ(DecodePublicKeyPem("\n  " + crlf + "\r\n\n", "pub.pem"), OpensslPublicKey());
}

TEST(KeyFiles, PrivateKeyWithoutItsPublicHalf) {
#ifdef _WIN32
    const CToolError refusal =
        Refusal([] { DecodePrivateKeyPem(kOpensslKeyNoPublic, "bare.pem"); });
    EXPECT_EQ(refusal.exitCode, kExitRefused);
    EXPECT_NE(refusal.message.find("cannot compute it"), std::string::npos) << refusal.message;
#else
    const CP256PrivateKey key = DecodePrivateKeyPem(kOpensslKeyNoPublic, "bare.pem");
    EXPECT_EQ(key.d, OpensslPrivateKey().d);
    EXPECT_EQ(key.publicKey, OpensslPublicKey()) << "computed from d";
#endif
}

TEST(KeyFiles, RefusesOtherShapes) {
    const std::string privatePem = kOpensslPrivateKeyPem;
    const std::string body = privatePem.substr(28, privatePem.size() - 28 - 26);
    CP256PublicKey otherPoint = GenerateP256Key().publicKey;
    CP256PublicKey zeroPoint{};
    const std::string order =
        HexText("ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551");
    const std::string ecP256 = Algorithm(kEcOid, Der(0x06, kP256Oid));
    const std::string compressed =
        Der(0x03, std::string("\x00\x02", 2) + Text(OpensslPublicKey().xy).substr(0, 32));

    const struct {
        const char* what;
        bool isPrivate;
        std::string text;
        const char* message;
    } cases[] = {
        {"empty file", true, "", "not a PEM file"},
        {"public key given as private", true, kOpensslPublicKeyPem, "the other file of the pair"},
        {"private key given as public", false, kOpensslPrivateKeyPem, "the other file of the pair"},
        {"SEC1 key", true,
         "-----BEGIN EC PRIVATE KEY-----\n" + body + "-----END EC PRIVATE KEY-----\n",
         "openssl pkcs8 -topk8"},
        {"encrypted key", true,
         "-----BEGIN ENCRYPTED PRIVATE KEY-----\n" + body + "-----END ENCRYPTED PRIVATE KEY-----\n",
         "unencrypted"},
        {"text before the block", true, "Bag Attributes\n" + privatePem, "not a PEM file"},
        {"trailing garbage", true, privatePem + "garbage\n", "text after the END line"},
        {"two blocks", false, std::string(kOpensslPublicKeyPem) + kOpensslPublicKeyPem,
         "more than one PEM block"},
        {"no END line", true, privatePem.substr(0, privatePem.size() - 26), "END line is missing"},
        {"base64 cut short", false,
         std::string(kOpensslPublicKeyPem).erase(std::string(kOpensslPublicKeyPem).find("=="), 1),
         "cut short"},
        {"base64 damaged", true, std::string(privatePem).replace(40, 1, "*"), "base64"},
        {"digits after padding", false,
         std::string(kOpensslPublicKeyPem)
             .replace(std::string(kOpensslPublicKeyPem).find("=="), 2, "=A"),
         "base64"},
        {"DER cut short", true,
         Pem("PRIVATE KEY", P256PrivateDer(kD, OpensslPublicKey()).substr(0, 100)), "runs past"},
        {"bytes after the DER", true,
         Pem("PRIVATE KEY", P256PrivateDer(kD, OpensslPublicKey()) + std::string(2, '\0')),
         "unexpected data"},
        {"RSA private key", true,
         Pem("PRIVATE KEY", PrivateDer(Algorithm(kRsaOid, Der(0x05, "")), kD, "")), "an RSA key"},
        {"RSA public key", false,
         Pem("PUBLIC KEY", PublicDer(Algorithm(kRsaOid, Der(0x05, "")), Der(0x03, "\x00\x30"))),
         "an RSA key"},
        {"P-384 private key", true,
         Pem("PRIVATE KEY", PrivateDer(Algorithm(kEcOid, Der(0x06, kP384Oid)), kD, "")), "P-384"},
        {"P-384 public key", false,
         Pem("PUBLIC KEY",
             PublicDer(Algorithm(kEcOid, Der(0x06, kP384Oid)), PointBits(OpensslPublicKey()))),
         "P-384"},
        {"explicit curve", false,
         Pem("PUBLIC KEY", PublicDer(Algorithm(kEcOid, Der(0x30, Der(0x02, "\x01"))),
                                     PointBits(OpensslPublicKey()))),
         "explicit curve parameters"},
        {"compressed point", false, Pem("PUBLIC KEY", PublicDer(ecP256, compressed)),
         "compressed point"},
        {"point at infinity", false, Pem("PUBLIC KEY", PublicDer(ecP256, PointBits(zeroPoint))),
         "not a point of the P-256 curve"},
        {"another key's public half", true, Pem("PRIVATE KEY", P256PrivateDer(kD, otherPoint)),
         "does not belong to its private key"},
        {"secret of zero", true,
         Pem("PRIVATE KEY", P256PrivateDer(std::string(32, '\0'), OpensslPublicKey())),
         "secret is 0"},
        {"secret equal to the order", true,
         Pem("PRIVATE KEY", P256PrivateDer(order, OpensslPublicKey())), "secret is 0 or not below"},
        {"short secret", true, Pem("PRIVATE KEY", P256PrivateDer(kD.substr(1), OpensslPublicKey())),
         "not 32 bytes"},
        {"curve named inside as P-384", true,
         Pem("PRIVATE KEY",
             PrivateDer(ecP256, kD,
                        Der(0xA0, Der(0x06, kP384Oid)) + Der(0xA1, PointBits(OpensslPublicKey())))),
         "names a curve other than P-256"},
    };
    for (const auto& c : cases) {
        const CToolError refusal = Refusal([&] {
            if (c.isPrivate) {
                DecodePrivateKeyPem(c.text, "key.pem");
            } else {
                DecodePublicKeyPem(c.text, "key.pem");
            }
        });
        EXPECT_EQ(refusal.exitCode, kExitRefused) << c.what;
        EXPECT_NE(refusal.message.find(c.message), std::string::npos)
            << c.what << ": " << refusal.message;
        EXPECT_EQ(refusal.message.rfind("key.pem", 0), 0u) << c.what << ": names the file";
    }
}

class KeyFilesOnDisk : public ::testing::Test {
protected:
    CScratchFolder m_temp;
};

TEST_F(KeyFilesOnDisk, RoundTrip) {
    const CP256PrivateKey key = GenerateP256Key();
    const std::string privatePath = m_temp.Text("publisher.key");
    const std::string publicPath = m_temp.Text("publisher.pub");
    WritePrivateKeyFile(privatePath, key);
    WritePublicKeyFile(publicPath, key.publicKey);

    const CP256PrivateKey read = ReadPrivateKeyFile(privatePath);
    EXPECT_EQ(read.d, key.d);
    EXPECT_EQ(read.publicKey, key.publicKey);
    EXPECT_EQ(ReadPublicKeyFile(publicPath), key.publicKey);
#ifndef _WIN32
    namespace fs = std::filesystem;
    EXPECT_EQ(fs::status(m_temp.Path() / "publisher.key").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
#endif
}

TEST_F(KeyFilesOnDisk, NeverReplacesAFile) {
    const std::string path = m_temp.Text("publisher.key");
    WriteFileBytes(m_temp.Path() / "publisher.key", "precious");
    const CToolError privateRefusal =
        Refusal([&] { WritePrivateKeyFile(path, OpensslPrivateKey()); });
    EXPECT_EQ(privateRefusal.exitCode, kExitIoError);
    EXPECT_NE(privateRefusal.message.find("exists already"), std::string::npos);
    EXPECT_EQ(Refusal([&] { WritePublicKeyFile(path, OpensslPublicKey()); }).exitCode,
              kExitIoError);
    EXPECT_EQ(ReadFileBytes(m_temp.Path() / "publisher.key"), "precious");
}

#ifndef _WIN32
TEST_F(KeyFilesOnDisk, DoesNotFollowALink) {
    namespace fs = std::filesystem;
    fs::create_symlink(m_temp.Path() / "elsewhere", m_temp.Path() / "publisher.key");
    EXPECT_EQ(Refusal([&] {
                  WritePrivateKeyFile(m_temp.Text("publisher.key"), OpensslPrivateKey());
              }).exitCode,
              kExitIoError);
    EXPECT_FALSE(fs::exists(m_temp.Path() / "elsewhere")) << "nothing written through the link";
}
#endif

TEST_F(KeyFilesOnDisk, MissingFileIsAnIoFailure) {
    EXPECT_EQ(Refusal([&] { ReadPublicKeyFile(m_temp.Text("missing.pub")); }).exitCode,
              kExitIoError);
}

// The other implementation at work: the openssl command line, when it is installed.
class KeyFilesWithOpenssl : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "the openssl command line runs on the build's host only";
#else
        if (std::system("openssl version >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "no openssl command on PATH";
        }
#endif
    }

    // Runs openssl with `arguments` in the scratch folder; true when it succeeded.
    bool Openssl(const std::string& arguments) {
        const std::string command =
            "cd '" + Utf8Of(m_temp.Path()) + "' && openssl " + arguments + " >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

    CScratchFolder m_temp;
};

// r || s as DER, the form openssl takes a signature in.
std::string SignatureDer(const CP256Signature& signature) {
    auto integer = [](std::string bytes) {
        while (bytes.size() > 1 && bytes[0] == '\0' && !(uint8_t(bytes[1]) & 0x80)) {
            bytes.erase(0, 1);
        }
        if (uint8_t(bytes[0]) & 0x80) {
            bytes.insert(0, 1, '\0');
        }
        return Der(0x02, bytes);
    };
    const std::string bytes = Text(signature);
    return Der(0x30, integer(bytes.substr(0, 32)) + integer(bytes.substr(32)));
}

TEST_F(KeyFilesWithOpenssl, ItsKeysAreReadHere) {
    ASSERT_TRUE(Openssl("genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out k.pem"));
    ASSERT_TRUE(Openssl("pkey -in k.pem -pubout -out k.pub"));
    const CP256PrivateKey key = ReadPrivateKeyFile(m_temp.Text("k.pem"));
    EXPECT_EQ(ReadPublicKeyFile(m_temp.Text("k.pub")), key.publicKey);

    ASSERT_TRUE(Openssl("genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out rsa.pem"));
    EXPECT_NE(Refusal([&] { ReadPrivateKeyFile(m_temp.Text("rsa.pem")); }).message.find("RSA"),
              std::string::npos);
    ASSERT_TRUE(Openssl("genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-384 -out p384.pem"));
    EXPECT_NE(Refusal([&] { ReadPrivateKeyFile(m_temp.Text("p384.pem")); }).message.find("P-384"),
              std::string::npos);
}

TEST_F(KeyFilesWithOpenssl, OursAreReadThereAndItVerifiesOurSignatures) {
    const CP256PrivateKey key = GenerateP256Key();
    WritePrivateKeyFile(m_temp.Text("ours.key"), key);
    WritePublicKeyFile(m_temp.Text("ours.pub"), key.publicKey);
    ASSERT_TRUE(Openssl("pkey -in ours.key -pubout -out derived.pub"));
    EXPECT_EQ(ReadFileBytes(m_temp.Path() / "derived.pub"), EncodePublicKeyPem(key.publicKey));

    const std::string message = "a package's signed bytes";
    WriteFileBytes(m_temp.Path() / "message", message);
    WriteFileBytes(m_temp.Path() / "other", message + "!");
    const CSha256Digest digest =
        Sha256Of({reinterpret_cast<const uint8_t*>(message.data()), message.size()});
    WriteFileBytes(m_temp.Path() / "sig.der", SignatureDer(SignP256(key, digest)));
    EXPECT_TRUE(Openssl("dgst -sha256 -verify ours.pub -signature sig.der message"));
    EXPECT_FALSE(Openssl("dgst -sha256 -verify ours.pub -signature sig.der other"));
}

} // namespace
