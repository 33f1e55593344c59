// update.sc read back, for the commands that inspect a package.
#pragma once

#include "UpdateScript.h"

#include <string>

// The settings in `bytes`, found as the profile functions find them: section UPDATE and
// the keys in any letter case, values trimmed of blanks and one pair of quotes. The text
// is UTF-16LE after a byte-order mark, UTF-8 after one or when it is valid UTF-8, and in
// the ANSI code page otherwise. A missing key gives an empty MUTEX, TITLE or VERSION and
// an absent INTEGRITY or CODEPAGE; a CODEPAGE that is not a number from 1 to 65535 is
// refused (CToolError, kExitRefused), as the updater refuses the package.
CUpdateSettings DecodeUpdateScript(const std::string& bytes);
