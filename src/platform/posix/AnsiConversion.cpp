// The ANSI code page without Windows: a setting of the process (932 unless changed),
// converted with iconv. As with flags 0 on Windows, a character the code page lacks
// becomes its default character instead of failing the conversion.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iconv.h>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "text/Conversion.h"
#include "text/Utf8Codec.h"

namespace {

std::atomic<unsigned> g_ansiCodePage{932};

std::string IconvName(unsigned codePage) {
    // iconv's CP932 is Microsoft's table (wave dash at 8160 is U+FF5E, and so on), which is
    // what Windows uses; plain SHIFT_JIS differs in a handful of characters.
    if (codePage == 65001) {
        return "UTF-8";
    }
    return "CP" + std::to_string(codePage);
}

class Converter {
public:
    Converter(const std::string& to, const std::string& from)
        : m_handle(iconv_open(to.c_str(), from.c_str())) {
        if (m_handle == reinterpret_cast<iconv_t>(-1)) {
            throw std::system_error(errno, std::generic_category(), "iconv_open " + from);
        }
    }
    ~Converter() { iconv_close(m_handle); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts all of `input`. For a sequence iconv cannot convert (or that is cut off at
    // the end), `replace` is asked how many input bytes to skip and what to write.
    template <typename Replace> std::string Run(std::string_view input, Replace replace) {
        std::string output;
        char buffer[256];
        auto* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        while (inLeft > 0) {
            char* out = buffer;
            size_t outLeft = sizeof buffer;
            const size_t result = iconv(m_handle, &in, &inLeft, &out, &outLeft);
            output.append(buffer, static_cast<size_t>(out - buffer));
            if (result != static_cast<size_t>(-1)) {
                continue;
            }
            if (errno == E2BIG) {
                continue;
            }
            if (errno != EILSEQ && errno != EINVAL) {
                throw std::system_error(errno, std::generic_category(), "iconv");
            }
            const auto [skip, text] = replace(std::string_view(in, inLeft));
            output += text;
            in += skip;
            inLeft -= skip;
        }
        return output;
    }

private:
    iconv_t m_handle;
};

// Where Windows' code page 932 and iconv's CP932 differ. Windows maps five single bytes
// that iconv refuses, reads an unknown double-byte pair (or a lead byte at the end) as
// U+30FB as a whole, and lacks five one-way mappings that iconv has (it writes '?').
constexpr unsigned kJapanese = 932;

struct SingleByte {
    unsigned char byte;
    char32_t codePoint;
};
constexpr SingleByte kWindowsOnlyBytes[] = {
    {0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3}};
constexpr char32_t kIconvOnlyTargets[] = {0x2014, 0x2016, 0x203E, 0x2212, 0x301C};
constexpr char32_t kUnknownDoubleByte = 0x30FB;

bool IsLeadByte932(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

std::string Utf8Of(char32_t codePoint) {
    std::string text;
    AppendUtf8(text, codePoint);
    return text;
}

// What Windows reads for bytes the code page does not define.
std::pair<size_t, std::string> ReadUnknownBytes(unsigned codePage, std::string_view rest) {
    const auto lead = static_cast<unsigned char>(rest[0]);
    if (codePage == kJapanese) {
        for (const SingleByte& single : kWindowsOnlyBytes) {
            if (single.byte == lead) {
                return {1, Utf8Of(single.codePoint)};
            }
        }
        if (IsLeadByte932(lead)) {
            return {std::min<size_t>(2, rest.size()), Utf8Of(kUnknownDoubleByte)};
        }
    }
    return {1, Utf8Of(kReplacementCharacter)};
}

// What Windows writes for a character the code page lacks: its default character, once
// per UTF-16 unit.
std::pair<size_t, std::string> WriteUnknownCharacter(unsigned codePage, std::string_view rest) {
    size_t used = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(rest.data());
    const char32_t codePoint = DecodeUtf8(p, p + rest.size(), used);
    if (codePage == kJapanese) {
        for (const SingleByte& single : kWindowsOnlyBytes) {
            if (single.codePoint == codePoint) {
                return {used, std::string(1, static_cast<char>(single.byte))};
            }
        }
    }
    return {used, codePoint >= 0x10000 ? "??" : "?"};
}

// UTF-16 units to UTF-8 for iconv; unpaired surrogates and, in code page 932, the
// characters Windows cannot write become U+FFFD, which iconv refuses in turn.
std::string Utf8ForIconv(unsigned codePage, const std::wstring& wide) {
    std::string utf8;
    for (const wchar_t* p = wide.c_str(); *p != L'\0';) {
        auto codePoint = static_cast<char32_t>(*p++);
        const auto next = static_cast<char32_t>(*p);
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (next - 0xDC00);
            ++p;
        }
        if (codePage == kJapanese &&
            std::find(std::begin(kIconvOnlyTargets), std::end(kIconvOnlyTargets), codePoint) !=
                std::end(kIconvOnlyTargets)) {
            codePoint = kReplacementCharacter;
        }
        AppendUtf8(utf8, codePoint);
    }
    return utf8;
}

} // namespace

std::wstring AnsiToWide(const std::string& ansi) {
    bool exact = false;
    return CodePageToWide(g_ansiCodePage.load(), ansi, exact);
}

std::wstring CodePageToWide(unsigned codePage, const std::string& bytes, bool& exact) {
    exact = false;
    const iconv_t probe = iconv_open("UTF-8", IconvName(codePage).c_str());
    if (probe == reinterpret_cast<iconv_t>(-1)) {
        return AnsiToWide(bytes);
    }
    iconv_close(probe);
    exact = true;
    Converter converter("UTF-8", IconvName(codePage));
    const std::string utf8 =
        converter.Run(std::string_view(bytes.c_str()), [codePage, &exact](std::string_view rest) {
            auto replaced = ReadUnknownBytes(codePage, rest);
            // Windows reads the five extra single bytes of 932 as characters of their own.
            const auto lead = static_cast<unsigned char>(rest[0]);
            exact = exact && codePage == kJapanese &&
                    std::any_of(std::begin(kWindowsOnlyBytes), std::end(kWindowsOnlyBytes),
                                [lead](const SingleByte& single) { return single.byte == lead; });
            return replaced;
        });
    return Utf8ToWide(utf8);
}

std::string WideToAnsi(const std::wstring& wide) {
    const unsigned codePage = g_ansiCodePage.load();
    Converter converter(IconvName(codePage), "UTF-8");
    return converter.Run(Utf8ForIconv(codePage, wide), [codePage](std::string_view rest) {
        return WriteUnknownCharacter(codePage, rest);
    });
}

unsigned GetAnsiCodePage() {
    return g_ansiCodePage.load();
}

bool SetAnsiCodePage(unsigned codePage) {
    const std::string name = IconvName(codePage);
    const iconv_t probe = iconv_open("UTF-8", name.c_str());
    if (probe == reinterpret_cast<iconv_t>(-1)) {
        return false;
    }
    iconv_close(probe);
    g_ansiCodePage.store(codePage);
    return true;
}
