// The ANSI code page without Windows: a setting of the process (932 unless changed),
// converted with iconv. As with flags 0 on Windows, a character the code page lacks
// becomes its default character instead of failing the conversion.
#include <atomic>
#include <cerrno>
#include <iconv.h>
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

} // namespace

std::wstring AnsiToWide(const std::string& ansi) {
    Converter converter("UTF-8", IconvName(g_ansiCodePage.load()));
    // A byte the code page cannot read stands for U+30FB... is decided below.
    const std::string utf8 = converter.Run(std::string_view(ansi.c_str()), [](std::string_view) {
        return std::pair<size_t, std::string>(1, "\xEF\xBF\xBD");
    });
    return Utf8ToWide(utf8);
}

std::string WideToAnsi(const std::wstring& wide) {
    Converter converter(IconvName(g_ansiCodePage.load()), "UTF-8");
    const std::string utf8 = WideToUtf8(wide);
    return converter.Run(utf8, [](std::string_view rest) {
        size_t used = 0;
        const auto* p = reinterpret_cast<const unsigned char*>(rest.data());
        DecodeUtf8(p, p + rest.size(), used);
        return std::pair<size_t, std::string>(used, "?");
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
