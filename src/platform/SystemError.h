// The system's own error codes and their texts, for the log: GetLastError and
// FormatMessageW on Windows, errno and strerror elsewhere.
#pragma once

#include "text/StringUTF8.h"

#include <cstdint>

// The calling thread's last error; read it right after the call that failed.
uint32_t LastSystemError();
// The code with the system's own text for it, for one line of the log:
// "Win32 error 5: Access denied" (FormatMessageW), "errno 13: Permission denied".
CStringUTF8 DescribeSystemError(uint32_t code);
