// Small helpers the string type's source files share: how text arguments are read.
#pragma once

#include <string>
#include <string_view>

namespace string_text {

// Texts that are stored or inserted end at their first NUL.
inline std::string_view BeforeNul(const std::string& s) {
    const size_t nul = s.find('\0');
    return std::string_view(s.data(), nul == std::string::npos ? s.size() : nul);
}

// A null pointer reads as an empty text rather than crashing the caller.
inline std::string_view FromCString(const char* s) {
    return s == nullptr ? std::string_view() : std::string_view(s);
}

} // namespace string_text
