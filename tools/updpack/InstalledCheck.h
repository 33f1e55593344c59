// verify --installed: an installed game's files against the package, for support to tell
// a damaged installation from a damaged package.
#pragma once

#include "Checksums.h"
#include "PackageFiles.h"
#include "Updpack.h"
#include "patch/ArchiveFile.h"

#include <string>

// One line per name the updater installs, in header order of the first entry of the name,
// comparing the file of that name in `gameFolder` with the last entry of the name; then a
// summary. Fails (CToolError, kExitRefused) when any file does not match.
void CompareInstalled(CArchiveFile& archive, const CPackageFiles& package,
                      const std::string& gameFolder, CChecksummer& checksummer,
                      CToolContext& context);
