// A P-256 key and a signature made once by the openssl command line (OpenSSL 3.0), so that
// both builds check their verification against a signature that another implementation
// made, and the key files against the files that program writes:
//
//   openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out key.pem
//   openssl pkey -in key.pem -pubout -out pub.pem
//   printf 'signed once by the openssl command line' > msg
//   openssl dgst -sha256 -sign key.pem -out sig.der msg    (r and s read with asn1parse)
//   openssl ec -in key.pem -no_public | openssl pkcs8 -topk8 -nocrypt    (kOpensslKeyNoPublic)
#pragma once

#include "platform/Crypto.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

inline std::vector<uint8_t> HexBytes(const std::string& hex) {
    auto nibble = [](char c) -> uint8_t {
        if (c >= '0' && c <= '9') {
            return uint8_t(c - '0');
        }
        if (c >= 'a' && c <= 'f') {
            return uint8_t(c - 'a' + 10);
        }
        if (c >= 'A' && c <= 'F') {
            return uint8_t(c - 'A' + 10);
        }
        throw std::invalid_argument("not a hex digit");
    };
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(uint8_t(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
    }
    return bytes;
}

template <size_t N> std::array<uint8_t, N> HexArray(const std::string& hex) {
    const std::vector<uint8_t> bytes = HexBytes(hex);
    if (bytes.size() != N) {
        throw std::invalid_argument("wrong number of hex digits");
    }
    std::array<uint8_t, N> array;
    std::copy(bytes.begin(), bytes.end(), array.begin());
    return array;
}

inline std::string HexOf(std::span<const uint8_t> bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

inline const char kOpensslMessage[] = "signed once by the openssl command line";

inline CP256PublicKey OpensslPublicKey() {
    return {HexArray<64>("90602a25a23b483df0ffdc6d43e2da636eff11735ed62dbe7220a4756e752c29"
                         "a96ba1939bfc2286b668bebb3f1134c703e1cd58983983e805ee1d6386dad334")};
}

inline CP256PrivateKey OpensslPrivateKey() {
    return {HexArray<32>("f6f33937beff627facd3ecb81469a4d1bfb92a263c8701267ed6d6727e2a4dc0"),
            OpensslPublicKey()};
}

inline CSha256Digest OpensslDigest() {
    return HexArray<32>("c7e77736a914a4fa79e50c111652661ccf2417c9f1562f69f3a60b0b16113626");
}

inline CP256Signature OpensslSignature() {
    return HexArray<64>("63feea112e82e5973c82ce6d395dccd7cff3e0813cfeabc75b0eb2c1044d79e1"
                        "13dbb3de1036421ce0c35d20d2c2f7577cfef79dcf914b08a74440ffef426a00");
}

inline const char kOpensslPrivateKeyPem[] =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg9vM5N77/Yn+s0+y4\n"
    "FGmk0b+5KiY8hwEmftbWcn4qTcChRANCAASQYColojtIPfD/3G1D4tpjbv8Rc17W\n"
    "Lb5yIKR1bnUsKalroZOb/CKGtmi+uz8RNMcD4c1YmDmD6AXuHWOG2tM0\n"
    "-----END PRIVATE KEY-----\n";

inline const char kOpensslPublicKeyPem[] =
    "-----BEGIN PUBLIC KEY-----\n"
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEkGAqJaI7SD3w/9xtQ+LaY27/EXNe\n"
    "1i2+ciCkdW51LCmpa6GTm/wihrZovrs/ETTHA+HNWJg5g+gF7h1jhtrTNA==\n"
    "-----END PUBLIC KEY-----\n";

inline const char kOpensslKeyNoPublic[] =
    "-----BEGIN PRIVATE KEY-----\n"
    "MEECAQAwEwYHKoZIzj0CAQYIKoZIzj0DAQcEJzAlAgEBBCD28zk3vv9if6zT7LgU\n"
    "aaTRv7kqJjyHASZ+1tZyfipNwA==\n"
    "-----END PRIVATE KEY-----\n";
