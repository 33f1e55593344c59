/*
 * Verifies a package against the key the updater carries. It reads update.sig, checks that the
 * signature was made with that key and names the digest of update.sc, and passes the signed
 * update.dat digest and length on to the run. Every failure, from a missing file to a read error,
 * ends in the same signature message through Refuse.
 */
#include "app/PackageSignatureCheck.h"

#include "patch/PackageSignature.h"
#include "patch/RunFailure.h"
#include "patch/UpdateMessages.h"
#include "platform/File.h"
#include "platform/FileDigest.h"

#include <vector>

namespace {

[[noreturn]] void Refuse() {
    Fail(update_messages::kSignatureNotVerified);
}

// update.sig is read whole; anything longer than the format is not one.
std::vector<uint8_t> ReadSignatureFile(const CStringUTF8& path) {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) {
        Refuse();
    }
    // The buffer holds one byte more than the format allows, so a longer file reads as longer. The
    // vector then shrinks to the number of bytes actually read.
    std::vector<uint8_t> bytes(package_signature::kFileBytes + 1);
    try {
        bytes.resize(file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
    } catch (const CFileException&) {
        Refuse();
    }
    return bytes;
}

CSha256Digest DigestOfFile(const CStringUTF8& path) {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) {
        Refuse();
    }
    try {
        return Sha256OfRest(file);
    } catch (const CFileException&) {
        Refuse();
    }
}

} // namespace

std::optional<CSignedArchive> CheckPackageSignature(const CKeySlotContents& publisherKey,
                                                    const CStringUTF8& packageFolder) {
    if (publisherKey.state == KeySlotState::empty) {
        return std::nullopt;
    }
    // A damaged slot must not turn into "no key": that would take packages from anyone.
    if (publisherKey.state != KeySlotState::filled) {
        Refuse();
    }
    CStringUTF8 folder(packageFolder);
    const std::vector<uint8_t> bytes =
        ReadSignatureFile(AddTrailingBackslash(folder) + "update.sig");
    const std::optional<CPackageSignature> signature = ParsePackageSignature(bytes);
    // The checks short-circuit: update.sc is hashed only after the signature has parsed and
    // matched the key.
    if (!signature || !IsSignedBy(*signature, publisherKey.key) ||
        DigestOfFile(AddTrailingBackslash(folder) + "update.sc") != signature->scriptDigest) {
        Refuse();
    }
    return CSignedArchive{signature->archiveDigest, signature->archiveLength};
}
