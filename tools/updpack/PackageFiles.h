// A package named on the command line: its update.dat, and what the update.sc beside it
// says about it.
#pragma once

#include "UpdateScript.h"

#include <optional>
#include <string>

struct CPackageFiles {
    std::string archivePath; // UTF-8
    // From the update.sc in update.dat's folder; absent when there is none.
    std::optional<CUpdateSettings> settings;

    // The package declares INTEGRITY=crc32c: the extra words are the entries' CRCs.
    bool HasCrc32c() const { return settings && DeclaresCrc32c(*settings); }
    std::optional<unsigned> DeclaredCodePage() const {
        return settings ? settings->codePage : std::nullopt;
    }
};

// `operand` is an update.dat or the package folder holding one. An update.sc that exists
// but cannot be read fails (CToolError, kExitIoError); update.dat is not opened here.
CPackageFiles FindPackageFiles(const std::string& operand);
