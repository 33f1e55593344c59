// Here the ANSI code page is a setting of the process, so the conversion layer does the
// work while the setting names the wanted code page for a moment.
#include "platform/CodePage.h"

#include "text/Conversion.h"

namespace {

class CAnsiCodePageScope {
public:
    explicit CAnsiCodePageScope(unsigned codePage)
        : m_previous(GetAnsiCodePage()), m_ok(SetAnsiCodePage(codePage)) {}
    ~CAnsiCodePageScope() { SetAnsiCodePage(m_previous); }
    CAnsiCodePageScope(const CAnsiCodePageScope&) = delete;
    CAnsiCodePageScope& operator=(const CAnsiCodePageScope&) = delete;
    bool ok() const { return m_ok; }

private:
    unsigned m_previous;
    bool m_ok;
};

} // namespace

bool IsCodePageAvailable(unsigned codePage) {
    return CAnsiCodePageScope(codePage).ok();
}

bool WideToCodePageExactly(unsigned codePage, const std::wstring& wide, std::string& out) {
    CAnsiCodePageScope scope(codePage);
    if (!scope.ok()) {
        return false;
    }
    const std::wstring text = wide.substr(0, wide.find(L'\0'));
    out = WideToAnsi(text);
    return AnsiToWide(out) == text;
}
