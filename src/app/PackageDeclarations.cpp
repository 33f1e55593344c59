/*
 * Turns the trimmed INTEGRITY and CODEPAGE values of update.sc into the run's package checks: the
 * scheme name is matched without regard to letter case, and the code page text is checked before
 * it becomes a number.
 */
#include "app/PackageDeclarations.h"

#include <algorithm>
#include <cwctype>

namespace {

// No code page has this number: every name read in it is refused.
constexpr unsigned kNoSuchCodePage = 0xFFFFFFFF;

// Empty text gives 0. One to five digits with a value from 1 to 65535 give that value, so "00932"
// gives 932. Anything else, such as "0", "70000" or "-1", gives kNoSuchCodePage.
unsigned CodePageOf(const std::wstring& text) {
    if (text.empty()) {
        return 0;
    }
    if (text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
        return kNoSuchCodePage;
    }
    const unsigned number = static_cast<unsigned>(std::stoul(text));
    return number == 0 || number > 65535 ? kNoSuchCodePage : number;
}

} // namespace

CPackageChecks ReadPackageDeclarations(const std::wstring& integrity,
                                       const std::wstring& codePage) {
    std::wstring scheme = integrity;
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    CPackageChecks checks;
    checks.entryChecksums = scheme == L"crc32c";
    checks.nameCodePage = CodePageOf(codePage);
    return checks;
}
