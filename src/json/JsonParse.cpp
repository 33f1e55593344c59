/*
 * Parses JSON text through RapidJSON's iterative reader, with numbers passed as text.
 * ExactNumberHandler converts each number and forwards every event into the document's own handler
 * while counting open containers. TextParse runs the reader inside Document::Populate, so a failed
 * parse leaves the document untouched.
 */
#include "json/JsonParse.h"

#include <rapidjson/reader.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace {

using rapidjson::SizeType;

// Passes every event to the document, except that a number arrives as its text, and
// stops the parse at an object or array one level beyond kJsonDepthLimit.
class ExactNumberHandler {
public:
    explicit ExactNumberHandler(rapidjson::Document& dom) : m_dom(dom) {}

    bool Null() { return m_dom.Null(); }
    bool Bool(bool b) { return m_dom.Bool(b); }
    bool Int(int i) { return m_dom.Int(i); }
    bool Uint(unsigned u) { return m_dom.Uint(u); }
    bool Int64(int64_t i) { return m_dom.Int64(i); }
    bool Uint64(uint64_t u) { return m_dom.Uint64(u); }
    bool Double(double d) { return m_dom.Double(d); }
    bool String(const char* s, SizeType length, bool copy) { return m_dom.String(s, length, copy); }
    bool StartObject() { return Enter() && m_dom.StartObject(); }
    bool Key(const char* s, SizeType length, bool copy) { return m_dom.Key(s, length, copy); }
    bool EndObject(SizeType count) {
        // A closing bracket only arrives after its Enter succeeded, so the count stays in step
        // with the open containers.
        --m_depth;
        return m_dom.EndObject(count);
    }
    bool StartArray() { return Enter() && m_dom.StartArray(); }
    bool EndArray(SizeType count) {
        --m_depth;
        return m_dom.EndArray(count);
    }

    // The reader has checked the grammar: -?digits(.digits)?([eE][+-]?digits)?, and the
    // copy it passes ends in a NUL.
    bool RawNumber(const char* str, SizeType length, bool) {
        const std::string_view number(str, length);
        if (number.find_first_of(".eE") != std::string_view::npos) {
            return m_dom.Double(std::strtod(str, nullptr));
        }
        // The grammar guarantees at least one digit after the sign, so digits is never empty.
        const bool minus = number.front() == '-';
        const char* digits = str + (minus ? 1 : 0);
        uint64_t magnitude = 0;
        // from_chars fails on overflow. For example, 18446744073709551616 (2^64) becomes a double.
        if (std::from_chars(digits, str + length, magnitude).ec != std::errc()) {
            return m_dom.Double(std::strtod(str, nullptr)); // beyond 64 bits
        }
        if (!minus) {
            // 4294967295 stays Uint, and 4294967296 becomes Uint64, matching RapidJSON's own
            // classification.
            if (magnitude <= std::numeric_limits<uint32_t>::max()) {
                return m_dom.Uint(static_cast<unsigned>(magnitude));
            }
            return m_dom.Uint64(magnitude);
        }
        constexpr uint64_t kInt32Magnitude = uint64_t{1} << 31;
        constexpr uint64_t kInt64Magnitude = uint64_t{1} << 63;
        if (magnitude <= kInt32Magnitude) {
            // The negation is done in 64 bits: 2147483648 becomes -2147483648, which fits an int
            // even though its magnitude does not.
            return m_dom.Int(static_cast<int>(-static_cast<int64_t>(magnitude)));
        }
        if (magnitude < kInt64Magnitude) {
            return m_dom.Int64(-static_cast<int64_t>(magnitude));
        }
        if (magnitude == kInt64Magnitude) {
            // -9223372036854775808 cannot be made by negating an int64, so the minimum is used
            // directly.
            return m_dom.Int64(std::numeric_limits<int64_t>::min());
        }
        // Magnitudes above 2^63, such as -9223372036854775809, fall back to a double.
        return m_dom.Double(std::strtod(str, nullptr));
    }

private:
    // The depth is counted before the container opens. The 65th nested object or array returns
    // false, which the reader reports as kParseErrorTermination at that bracket.
    bool Enter() { return ++m_depth <= kJsonDepthLimit; }

    rapidjson::Document& m_dom;
    int m_depth = 0;
};

class TextParse {
public:
    explicit TextParse(const char* text) : m_text(text) {}

    bool operator()(rapidjson::Document& dom) {
        rapidjson::Reader reader;
        rapidjson::StringStream stream(m_text);
        ExactNumberHandler handler(dom);
        constexpr unsigned kFlags =
            rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseIterativeFlag;
        m_result = reader.Parse<kFlags>(stream, handler);
        return !m_result.IsError();
    }

    rapidjson::ParseResult Result() const { return m_result; }

private:
    const char* m_text;
    rapidjson::ParseResult m_result;
};

} // namespace

rapidjson::ParseResult ParseJsonText(rapidjson::Document& dom, const char* text) {
    TextParse parse(text);
    dom.Populate(parse);
    return parse.Result();
}
