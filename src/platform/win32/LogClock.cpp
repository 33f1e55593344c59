/*
 * Reads the local wall-clock time, down to milliseconds, into the log's time record.
 */
#include "platform/LogClock.h"

#include <windows.h>

CLogTime LocalLogTime() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return {now.wYear,   now.wMonth,  now.wDay,         now.wHour,
            now.wMinute, now.wSecond, now.wMilliseconds};
}
