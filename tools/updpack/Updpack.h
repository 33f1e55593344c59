// updpack, the package builder, as a function: the program's main() and the tests both
// call RunUpdpack with the arguments after the program name.
#pragma once

#include <ostream>
#include <string>
#include <vector>

struct CToolContext {
    std::ostream& out;
    std::ostream& err;
    // Standard error is a terminal: progress bars are drawn.
    bool terminal = false;
};

// Returns the exit code (ToolError.h); messages go to `err`, results to `out`.
int RunUpdpack(const std::vector<std::string>& args, CToolContext& context);
