// A small parser for "command [--option value | --option=value | --flag]... operand...".
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class COptions {
public:
    // `valued` options take a value, `flags` do not; anything else starting with "--" is a
    // usage error (CToolError), and so is "--" followed by nothing known. "--" alone ends
    // the options.
    COptions(const std::vector<std::string>& args, const std::set<std::string>& valued,
             const std::set<std::string>& flags);

    bool Has(const std::string& name) const { return m_values.count(name) != 0; }
    std::optional<std::string> Value(const std::string& name) const;
    const std::vector<std::string>& Operands() const { return m_operands; }

    // Exactly `count` operands, or a usage error naming what `what` lists.
    void RequireOperands(size_t count, const char* what) const;
    // An unsigned number option; `fallback` when absent.
    unsigned Number(const std::string& name, unsigned fallback) const;

private:
    std::map<std::string, std::string> m_values;
    std::vector<std::string> m_operands;
};
