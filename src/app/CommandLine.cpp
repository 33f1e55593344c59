/*
 * Turns one Windows-style command line into arguments, then into a CCommandLine. SplitCommandLine
 * walks the text once, collecting each run of backslashes and deciding at a quote whether it is
 * literal or switches quoting. ParseCommandLine compares each argument with the known switches
 * after Folded lowers only ASCII A to Z, so other characters compare as given.
 */
#include "app/CommandLine.h"

#include <utility>

namespace {

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

std::wstring Folded(std::wstring_view text) {
    std::wstring folded(text);
    for (wchar_t& c : folded) {
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    return folded;
}

} // namespace

// The C runtime's rules: 2n backslashes before a quote are n backslashes and the quote
// opens or closes a quoted part; 2n+1 are n and a literal quote; backslashes elsewhere
// are themselves. Inside quotes, "" is a literal quote.
std::vector<std::wstring> SplitCommandLine(std::wstring_view line) {
    std::vector<std::wstring> arguments;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) {
            ++i;
        }
        if (i == line.size()) {
            break;
        }
        std::wstring argument;
        bool quoted = false;
        while (i < line.size() && (quoted || !IsBlank(line[i]))) {
            size_t backslashes = 0;
            while (i < line.size() && line[i] == L'\\') {
                ++backslashes;
                ++i;
            }
            // For example, three backslashes and a quote give one backslash and a literal quote,
            // so a\\\"b becomes a\"b.
            if (i < line.size() && line[i] == L'"') {
                argument.append(backslashes / 2, L'\\');
                if (backslashes % 2 == 1) {
                    argument += L'"';
                } else if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
                    argument += L'"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
                continue;
            }
            argument.append(backslashes, L'\\');
            if (i < line.size() && (quoted || !IsBlank(line[i]))) {
                argument += line[i];
                ++i;
            }
        }
        // An argument of just "" is kept as an empty string.
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

CCommandLine ParseCommandLine(std::wstring_view commandLine) {
    CCommandLine parsed;
    for (const std::wstring& argument : SplitCommandLine(commandLine)) {
        const std::wstring folded = Folded(argument);
        if (folded == L"/silent") {
            parsed.silent = true;
        } else if (folded == L"/?") {
            parsed.help = true;
        } else if (folded.rfind(L"/log=", 0) == 0 && folded.size() > 5) {
            parsed.logPath = argument.substr(5);
        } else {
            parsed.unknown.push_back(argument);
        }
    }
    return parsed;
}
