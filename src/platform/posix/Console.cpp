#include "platform/Console.h"

#include <unistd.h>

// Terminals here take the bytes as they come; UTF-8 needs nothing.
void UseUtf8ConsoleOutput() {}

bool IsStandardErrorTerminal() {
    return isatty(STDERR_FILENO) == 1;
}
