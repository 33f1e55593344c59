// The publisher's key files, in the PEM forms the openssl command line writes and reads:
//
//   private key  "PRIVATE KEY": PKCS#8 of an EC key on P-256 (named curve), as
//                `openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256` writes it;
//                read with or without the public key inside
//   public key   "PUBLIC KEY": SubjectPublicKeyInfo with the uncompressed point, as
//                `openssl pkey -pubout` writes it
//
// Everything read is checked before it is used; another algorithm or curve, a damaged
// file, or a public key that does not belong to its private key is refused (CToolError,
// kExitRefused) with a message that says what the file holds. A file that cannot be read
// or written is kExitIoError.
#pragma once

#include "platform/Crypto.h"

#include <string>
#include <string_view>

// Creates the file, which must not exist (a link in its place is not followed), readable
// by its owner alone. A file left half-written by a failure is removed.
void WritePrivateKeyFile(const std::string& path, const CP256PrivateKey& key);
// Creates the file, which must not exist, with the usual permissions.
void WritePublicKeyFile(const std::string& path, const CP256PublicKey& key);

CP256PrivateKey ReadPrivateKeyFile(const std::string& path);
CP256PublicKey ReadPublicKeyFile(const std::string& path);

// The files' text. `name` is what messages call the text.
std::string EncodePrivateKeyPem(const CP256PrivateKey& key); // the caller wipes it
std::string EncodePublicKeyPem(const CP256PublicKey& key);
CP256PrivateKey DecodePrivateKeyPem(std::string_view text, const std::string& name);
CP256PublicKey DecodePublicKeyPem(std::string_view text, const std::string& name);
