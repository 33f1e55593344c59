/*
 * Reads the real-time clock as local calendar fields: the full year, the month counted from one,
 * and milliseconds truncated from the nanoseconds.
 */
#include "platform/LogClock.h"

#include <ctime>

CLogTime LocalLogTime() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    ::localtime_r(&now.tv_sec, &local);
    return {local.tm_year + 1900,
            local.tm_mon + 1,
            local.tm_mday,
            local.tm_hour,
            local.tm_min,
            local.tm_sec,
            static_cast<int>(now.tv_nsec / 1000000)};
}
