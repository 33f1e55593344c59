// One line of the run's log: a local timestamp to the millisecond, then the event. The
// event's own line feeds and other control characters are written as escapes, so every
// event stays one line whatever a message or a file name holds.
#pragma once

#include <string>
#include <string_view>

struct CLogTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// "2026-12-16 21:38:18.123 <event>\r\n": CRLF, as Notepad on any Windows shows it.
std::string FormatLogLine(const CLogTime& time, std::string_view event);

// Where the previous log goes when the log is rotated: "VarnelUpdate.log" gives
// "VarnelUpdate.old.log", a name without an extension gets ".old" appended.
std::string RotatedLogPath(std::string_view path);
