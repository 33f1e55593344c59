#include "platform/Console.h"

#include <windows.h>

void UseUtf8ConsoleOutput() {
    SetConsoleOutputCP(CP_UTF8);
}

// A redirected handle is a file or a pipe, for which GetConsoleMode fails.
bool IsStandardErrorTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}
