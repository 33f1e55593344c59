// updpack's entry point: the arguments as UTF-8, the console ready for UTF-8 output.
#include "Updpack.h"
#include "platform/Console.h"

#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include "text/Conversion.h"

// The narrow arguments of Windows are in the ANSI code page and lose what it lacks.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back(WideToUtf8(argv[i]));
    }
#else
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
#endif
    UseUtf8ConsoleOutput();
    CToolContext context{std::cout, std::cerr, IsStandardErrorTerminal()};
    const int code = RunUpdpack(args, context);
    std::cout.flush();
    return code;
}
