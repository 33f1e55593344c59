// The program's only character-set conversions. Inputs are read up to their first NUL.
// Wide texts always hold UTF-16 code units, also where wchar_t is 32 bits wide (Linux):
// a code point above U+FFFF is two elements, a surrogate pair, on every platform.
//
// Ill-formed input is replaced, not refused: bad UTF-8 and unpaired surrogates become
// U+FFFD, characters the ANSI code page lacks become its best-fit or default character.
// A failure of the platform's converter throws std::system_error.
#pragma once

#include <string>

std::wstring Utf8ToWide(const std::string& utf8);
std::string WideToUtf8(const std::wstring& wide);
std::wstring AnsiToWide(const std::string& ansi);
std::string WideToAnsi(const std::wstring& wide);
// `bytes` read in the code page a package declares rather than the system's. The text is
// always returned, with replacements as above; `exact` says whether every byte sequence
// was a character of the code page. A code page the system does not know converts nothing
// exactly.
std::wstring CodePageToWide(unsigned codePage, const std::string& bytes, bool& exact);

// The ANSI code page of the process. On Windows this is the system's (read only);
// elsewhere it is a setting of the process that starts as 932.
unsigned GetAnsiCodePage();
// Changes the ANSI code page where the platform lets the process choose it; returns
// false where it does not (Windows) or when the code page is unknown.
bool SetAnsiCodePage(unsigned codePage);
