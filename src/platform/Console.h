// The console as the command-line tools see it.
#pragma once

// Lets UTF-8 written to standard output and standard error show as text in a console.
void UseUtf8ConsoleOutput();

// Whether standard error is an interactive terminal (worth a progress bar).
bool IsStandardErrorTerminal();
