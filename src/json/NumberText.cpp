#include "json/JsonConfig.h"

#include "json/NumberText.h"

#include <rapidjson/internal/dtoa.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace json_text {

std::string FromDouble(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    // The writer formats doubles with this same routine, so a node's text and the number
    // written for it always agree.
    char buffer[32];
    const char* end = rapidjson::internal::dtoa(value, buffer);
    return std::string(static_cast<const char*>(buffer), end);
}

std::string FromInt64(int64_t value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string FromUInt64(uint64_t value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

bool ToBool(const std::string& text) {
    return text == "1";
}

double ToDouble(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

float ToFloat(const std::string& text) {
    return std::strtof(text.c_str(), nullptr);
}

int64_t ToInt64(const std::string& text) {
    return static_cast<int64_t>(std::strtoll(text.c_str(), nullptr, 10));
}

int32_t ToInt32(const std::string& text) {
    // strtol on Windows has a 32-bit long; clamping the 64-bit reading gives the same
    // result on every platform.
    const long long wide = std::strtoll(text.c_str(), nullptr, 10);
    if (wide > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (wide < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(wide);
}

bool ReadUInt64Digits(const std::string& text, uint64_t& value) {
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        return false;
    }
    const char* end = text.data() + text.size();
    auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

} // namespace json_text
