// Conversions in a code page that the caller names, for the package builder: it writes
// names for the players' machines (code page 932), whatever its own machine uses.
#pragma once

#include <string>

// Whether the platform can convert in `codePage`.
bool IsCodePageAvailable(unsigned codePage);

// Converts `wide` (UTF-16 units, read up to the first NUL) to `codePage`. True only when
// the bytes convert back to the same text: a character the code page lacks, or one it
// would replace by a look-alike, makes the conversion fail rather than change the name.
bool WideToCodePageExactly(unsigned codePage, const std::wstring& wide, std::string& out);
