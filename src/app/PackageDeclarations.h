// What update.sc says about the package beyond MUTEX, TITLE and VERSION. Older updaters
// ignore these keys, so a package that has them installs everywhere.
#pragma once

#include "patch/UpdateRun.h"

#include <string>

// INTEGRITY=crc32c (any letter case) turns the entries' checksums on; another value is a
// scheme this updater does not know and checks nothing. CODEPAGE is a decimal code page;
// a value that is not one reads no name at all, so such a package is refused rather than
// installed under garbled names. Values as the profile functions return them (trimmed).
CPackageChecks ReadPackageDeclarations(const std::wstring& integrity, const std::wstring& codePage);
