/*
 * Formats digests as hex, signs packages and checks package signatures. MakePackageSignature signs
 * the digest of the update.sc text together with update.dat's digest and length. CheckSignature
 * recomputes those values from the files in a package folder, compares them with update.sig, and
 * checks the key only when one is required. PrepareUpdaterKey either writes the publisher's key
 * into the updater or, for an unsigned package, makes sure the updater carries no key.
 */
#include "PackageSigning.h"

#include "Paths.h"
#include "ToolError.h"
#include "UpdaterKeySlot.h"
#include "patch/PackageSignature.h"
#include "platform/File.h"
#include "platform/FileDigest.h"

namespace {

std::string ReadWholeSmallFile(const std::string& path, size_t limit) {
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        Fail(kExitIoError, "cannot read " + path + ": " + error.GetErrorMessage().GetText());
    }
    // Asks for one byte more than limit, so a file longer than limit comes back with limit + 1
    // bytes instead of being cut to an acceptable length.
    std::string bytes(limit + 1, '\0');
    bytes.resize(file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
    return bytes;
}

// Any failure to open counts as absent, not only a missing file.
bool Exists(const std::string& path) {
    CFile file;
    return file.Open(path, CFile::modeRead | CFile::shareDenyNone);
}

uint64_t LengthOf(const std::string& path) {
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        Fail(kExitIoError, "cannot read " + path + ": " + error.GetErrorMessage().GetText());
    }
    return file.GetLength();
}

CSha256Digest DigestOfBytes(const std::string& bytes) {
    return Sha256Of({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

} // namespace

std::string HexOf(const CSha256Digest& digest) {
    // Each byte becomes two lowercase digits, high nibble first: 0xA7 gives "a7", and a 32-byte
    // digest gives 64 characters.
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

CSha256Digest DigestOfFile(const std::string& path) {
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        Fail(kExitIoError, "cannot read " + path + ": " + error.GetErrorMessage().GetText());
    }
    // Hashes from the position just after opening, which covers the whole file.
    return Sha256OfRest(file);
}

std::string MakePackageSignature(const CP256PrivateKey& key, const std::string& script,
                                 const std::string& archive) {
    // The script is hashed from the text passed in, so the update.sc on disk must hold exactly
    // these bytes for CheckSignature to match it.
    return EncodePackageSignature(
        SignPackage(key, DigestOfBytes(script), DigestOfFile(archive), LengthOf(archive)));
}

void PrepareUpdaterKey(const std::string& updater, const std::optional<CP256PublicKey>& key) {
    if (key) {
        FillUpdaterKey(updater, *key);
        return;
    }
    // An updater from before signing has no slot at all, and takes any package.
    std::optional<CP256PublicKey> carried;
    // An updater with no key slot makes ReadUpdaterKey fail. That failure is taken to mean an
    // updater from before signing, and the unsigned package is let through.
    try {
        carried = ReadUpdaterKey(updater);
    } catch (const CToolError&) {
        return;
    }
    if (carried) {
        Fail(kExitRefused, "the updater carries a publisher's key and would refuse this unsigned "
                           "package: sign it with --sign-key");
    }
}

CSignatureFindings CheckSignature(const std::string& packageFolder,
                                  const std::optional<CP256PublicKey>& requiredKey) {
    CSignatureFindings findings;
    const auto inPackage = [&](const char* name) {
        return PathToUtf8(PathFromUtf8(packageFolder) / name);
    };
    const std::string sigPath = inPackage("update.sig");
    // Without update.sig the package counts as unsigned, which is a problem only when a key is
    // required.
    if (!Exists(sigPath)) {
        if (requiredKey) {
            findings.problems.push_back("update.sig: missing, but a key is required");
        }
        return findings;
    }
    findings.isSigned = true;
    const std::string bytes = ReadWholeSmallFile(sigPath, package_signature::kFileBytes);
    const std::optional<CPackageSignature> signature =
        ParsePackageSignature({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    if (!signature) {
        findings.problems.push_back("update.sig: not a signature file of a known version");
        // keyId stays empty when the file does not parse.
        return findings;
    }
    findings.keyId = HexOf(signature->keyId);
    const std::string script = inPackage("update.sc");
    const std::string archive = inPackage("update.dat");
    if (DigestOfFile(script) != signature->scriptDigest) {
        findings.problems.push_back("update.sc: changed since it was signed");
    }
    // The length is compared first, and || skips the digest when the lengths already differ.
    if (LengthOf(archive) != signature->archiveLength ||
        DigestOfFile(archive) != signature->archiveDigest) {
        findings.problems.push_back("update.dat: changed since it was signed");
    }
    // Without requiredKey, only the digests are compared with what update.sig records. The
    // signature itself is verified only against a required key, and a different key id is reported
    // before verification is tried.
    if (requiredKey) {
        if (signature->keyId != PublicKeyId(*requiredKey)) {
            findings.problems.push_back("update.sig: made with another key (key id " +
                                        findings.keyId + ")");
        } else if (!IsSignedBy(*signature, *requiredKey)) {
            findings.problems.push_back("update.sig: the signature does not verify with the key");
        }
    }
    return findings;
}
