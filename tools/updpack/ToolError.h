// How updpack ends: the exit codes its help documents, and the failure that carries one.
#pragma once

#include <string>

enum ExitCode : int {
    kExitSuccess = 0,
    kExitRefused = 1, // the input breaks a rule of the format or of the updater
    kExitUsage = 2,   // the command line is wrong
    kExitIoError = 3, // a file or folder could not be read or written
};

struct CToolError {
    ExitCode exitCode;
    std::string message;
};

[[noreturn]] inline void Fail(ExitCode code, std::string message) {
    throw CToolError{code, std::move(message)};
}
