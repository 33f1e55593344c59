/*
 * Checks a UTF-8 file name against the rules Windows applies when the updater creates it, and
 * derives a case-folded key for telling names apart. CheckInstallName runs its tests in a fixed
 * order (empty, dot names, forbidden bytes, device names, then a trailing dot or space) and
 * reports the first problem found. DescribeInstallNameProblem turns that result into text.
 * InstallNameKey converts with Utf8ToWide before folding, so FoldCase works on wide units rather
 * than on UTF-8 bytes.
 */
#include "patch/InstallName.h"

#include "text/Conversion.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Only bytes below 0x20 count as control characters. Bytes 0x80 and above, which make up
// multi-byte UTF-8 characters, pass.
bool IsForbidden(unsigned char c) {
    return c < 0x20 ||
           std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos;
}

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// Windows keeps these names for devices in every folder, whatever the extension, and
// ignores spaces before the extension ("NUL .txt" is the device too).
bool IsDeviceName(const std::string& fileName) {
    // The base is everything before the first dot, so "nul.tar.gz" gives "nul". With no dot, find
    // returns npos and substr keeps the whole name.
    std::string base = fileName.substr(0, fileName.find('.'));
    while (!base.empty() && base.back() == ' ') {
        base.pop_back();
    }
    // Folding only ASCII letters is enough, since every name compared below is ASCII.
    std::transform(base.begin(), base.end(), base.begin(), AsciiUpper);
    static constexpr std::array<std::string_view, 4> kFixed = {"CON", "PRN", "AUX", "NUL"};
    if (std::find(kFixed.begin(), kFixed.end(), base) != kFixed.end()) {
        return true;
    }
    // The digit must be 1 to 9, so COM0 and LPT0 are not device names here.
    return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
           base[3] >= '1' && base[3] <= '9';
}

// Capitals folded by +0x20 are Latin A-Z, Latin-1 0xC0-0xDE except the multiplication sign 0xD7,
// Greek 0x391-0x3A9 and Cyrillic 0x410-0x42F. Cyrillic 0x400-0x40F sits 0x50 below its lowercase,
// so 0x401 folds to 0x451.
wchar_t FoldCase(wchar_t c) {
    if ((c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
        (c >= 0x391 && c <= 0x3A9) || (c >= 0x410 && c <= 0x42F)) {
        return static_cast<wchar_t>(c + 0x20);
    }
    if (c >= 0x400 && c <= 0x40F) {
        return static_cast<wchar_t>(c + 0x50);
    }
    if (c >= 0xFF21 && c <= 0xFF3A) // full-width Latin capitals
        return static_cast<wchar_t>(c + 0x20);
    return c;
}

} // namespace

InstallNameProblem CheckInstallName(const std::string& fileName) {
    if (fileName.empty()) {
        return InstallNameProblem::empty;
    }
    // This runs early because both names end in a dot and would otherwise be reported as
    // trailingDotOrSpace.
    if (fileName == "." || fileName == "..") {
        return InstallNameProblem::dotName;
    }
    if (std::any_of(fileName.begin(), fileName.end(),
                    [](char c) { return IsForbidden(static_cast<unsigned char>(c)); })) {
        return InstallNameProblem::forbiddenCharacter;
    }
    // This runs before the trailing check, so "CON." reports deviceName, not trailingDotOrSpace.
    if (IsDeviceName(fileName)) {
        return InstallNameProblem::deviceName;
    }
    if (fileName.back() == '.' || fileName.back() == ' ') {
        return InstallNameProblem::trailingDotOrSpace;
    }
    return InstallNameProblem::none;
}

const char* DescribeInstallNameProblem(InstallNameProblem problem) {
    switch (problem) {
    case InstallNameProblem::none:
        return "a valid file name";
    case InstallNameProblem::empty:
        return "the file name is empty";
    case InstallNameProblem::dotName:
        return "\".\" and \"..\" are not file names";
    case InstallNameProblem::forbiddenCharacter:
        return "the file name holds a character Windows does not allow (< > : \" / \\ | ? * "
               "or a control character)";
    case InstallNameProblem::deviceName:
        return "the file name is a Windows device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9)";
    case InstallNameProblem::trailingDotOrSpace:
        return "Windows drops a trailing dot or space from a file name";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return "unknown problem";
}

std::wstring InstallNameKey(const std::string& fileName) {
    std::wstring key = Utf8ToWide(fileName);
    std::transform(key.begin(), key.end(), key.begin(), FoldCase);
    return key;
}
