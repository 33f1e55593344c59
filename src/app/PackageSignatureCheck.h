// An updater that carries its publisher's key installs only packages signed with that key:
// update.sig must be there, well formed, made with that key, and name this very update.sc.
// update.dat is checked during the run, from the bytes it copies (CSignedArchive). An
// updater without a key ignores update.sig.
#pragma once

#include "patch/PublisherKeySlot.h"
#include "patch/UpdateRun.h"
#include "text/StringUTF8.h"

#include <optional>

// The signed update.dat for the run; nullopt when the updater carries no key. Throws
// CMultiString with the signature message when the package cannot be verified, or when
// the updater's own key slot is damaged.
std::optional<CSignedArchive> CheckPackageSignature(const CKeySlotContents& publisherKey,
                                                    const CStringUTF8& packageFolder);
