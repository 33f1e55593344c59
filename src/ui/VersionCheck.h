// Whether a package may be installed over the installed game: versions are texts such as
// 1.02 compared as numbers, with every "." after the first dropped (1.2.3 counts as 1.23).
#pragma once

#include "text/StringUTF8.h"

// The version as a single-precision number: 0 when it does not start with one.
float VersionToFloat(CStringUTF8 version);

// True when `installed` is `package` byte for byte, or not lower as a number; a text
// that is not a number (NaN) cannot be ordered and does not refuse.
bool IsVersionInstalled(CStringUTF8 installed, CStringUTF8 package);
