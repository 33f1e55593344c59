// The publisher's signature on the tool's side: update.sig made for a package being
// created, the key written into its updater, and the signature checked by verify.
#pragma once

#include "platform/Crypto.h"

#include <optional>
#include <string>
#include <vector>

// SHA-256 of a file, read in large chunks.
CSha256Digest DigestOfFile(const std::string& path);

// update.sig's bytes for update.sc (`script`, its bytes) and the update.dat at `archive`.
std::string MakePackageSignature(const CP256PrivateKey& key, const std::string& script,
                                 const std::string& archive);

// The updater copied into a package: with a key, the key goes into its slot (refused when
// it holds another, or is Authenticode-signed); without one, an updater that already
// carries a key is refused, since it would accept no unsigned package.
void PrepareUpdaterKey(const std::string& updater, const std::optional<CP256PublicKey>& key);

// What verify finds about a package folder's signature. Without update.sig: `signed`
// false, and a problem when `requiredKey` is given. With it: each mismatch with
// update.sc, update.dat or `requiredKey` is a problem line.
struct CSignatureFindings {
    bool isSigned = false;
    std::string keyId; // hex, when signed
    std::vector<std::string> problems;
};
CSignatureFindings CheckSignature(const std::string& packageFolder,
                                  const std::optional<CP256PublicKey>& requiredKey);

std::string HexOf(const CSha256Digest& digest);
