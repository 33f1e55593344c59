/*
 * Parses a command's arguments in one pass, left to right, into a map of option values and a list
 * of operands. The getters afterwards only read what the constructor stored.
 */
#include "Options.h"

#include "ToolError.h"

#include <charconv>

COptions::COptions(const std::vector<std::string>& args, const std::set<std::string>& valued,
                   const std::set<std::string>& flags) {
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Anything not starting with two dashes is an operand, so "-x" and "-" are operands, and
        // so is every argument after "--".
        if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            m_operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const size_t equals = arg.find('=');
        // For "--code-page=932", equals is 11, so the name is substr(2, 9), which is "code-page";
        // without '=', npos keeps the rest of the argument.
        const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
        if (valued.count(name)) {
            if (equals != std::string::npos) {
                m_values[name] = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                // The next argument is taken as the value even when it starts with "--". A
                // repeated option keeps its last value.
                m_values[name] = args[++i];
            } else {
                Fail(kExitUsage, "option --" + name + " needs a value");
            }
        } else if (flags.count(name) && equals == std::string::npos) {
            m_values[name] = "";
        } else {
            Fail(kExitUsage, "unknown option " + arg);
        }
    }
}

std::optional<std::string> COptions::Value(const std::string& name) const {
    auto found = m_values.find(name);
    if (found == m_values.end()) {
        return std::nullopt;
    }
    return found->second;
}

void COptions::RequireOperands(size_t count, const char* what) const {
    if (m_operands.size() != count) {
        Fail(kExitUsage, std::string("expected ") + what);
    }
}

unsigned COptions::Number(const std::string& name, unsigned fallback) const {
    auto text = Value(name);
    if (!text) {
        return fallback;
    }
    unsigned value = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // Refuses trailing text such as "12x", a sign, and values too large for unsigned.
    if (error != std::errc() || end != text->data() + text->size() || text->empty()) {
        Fail(kExitUsage, "option --" + name + " needs a number, not \"" + *text + "\"");
    }
    return value;
}
