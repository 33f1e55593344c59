// printf-style formatting. The buffer starts with room for 1,024 characters and grows in
// steps of 1,024; the C99 formatter reports the length it needed, so the loop skips the
// steps that could not have been enough.
#include "text/StringUTF8.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

std::string CStringBase::FormatV(const char* format, va_list args) {
    if (format == nullptr) {
        throw std::invalid_argument("invalid format");
    }
    std::vector<char> buffer(1, '\0');
    size_t size = 1;
    for (;;) {
        size += 1024;
        buffer.resize(size, '\0');
        va_list attempt;
        va_copy(attempt, args);
        const int written = std::vsnprintf(buffer.data(), size, format, attempt);
        va_end(attempt);
        // A negative result is an error of the format or its arguments, which no amount
        // of room cures.
        if (written < 0) {
            throw std::invalid_argument("invalid format");
        }
        const size_t needed = static_cast<size_t>(written);
        if (needed < size - 1) {
            return std::string(buffer.data());
        }
        // Jump to the last step that is still too small; the loop's own step then gives
        // the first size with room for every character and the terminator.
        while (size + 1024 < needed + 2) {
            size += 1024;
        }
    }
}

void CStringUTF8::AssignFormatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    try {
        m_text = FormatV(format, args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
}

CStringUTF8 CStringUTF8::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text;
    try {
        text = FormatV(format, args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
    Assign(text);
    return *this;
}
