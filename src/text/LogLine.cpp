/*
 * Builds log lines (a zero-padded timestamp, the event with control bytes escaped, then CRLF) and
 * derives the name a rotated log is moved to.
 */
#include "text/LogLine.h"

#include <cstdio>

namespace {

void AppendEscaped(std::string& line, std::string_view event) {
    for (const char c : event) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        case '\t':
            line += "\\t";
            break;
        default:
            // Other C0 bytes and DEL become \xNN, for example 0x1B gives \x1B; bytes 0x80 and
            // above pass through, so UTF-8 stays intact.
            if (byte < 0x20 || byte == 0x7F) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\x%02X", byte);
                line += escape;
            } else {
                line += c;
            }
        }
    }
}

} // namespace

std::string FormatLogLine(const CLogTime& time, std::string_view event) {
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d ", time.year, time.month,
                  time.day, time.hour, time.minute, time.second, time.millisecond);
    std::string line(stamp);
    // Two extra bytes are reserved for the CRLF; escapes can still make the line longer.
    line.reserve(line.size() + event.size() + 2);
    AppendEscaped(line, event);
    line += "\r\n";
    return line;
}

std::string RotatedLogPath(std::string_view path) {
    const size_t separator = path.find_last_of("\\/");
    const size_t nameStart = separator == std::string_view::npos ? 0 : separator + 1;
    const size_t dot = path.rfind('.');
    // A dot that starts the name ("\.log") or sits in a folder's name is no extension.
    if (dot == std::string_view::npos || dot <= nameStart) {
        return std::string(path) + ".old";
    }
    // Example: "C:\logs\run.log" has its last separator at 7, so nameStart is 8 and the dot is at
    // 11, which gives "C:\logs\run.old.log".
    return std::string(path.substr(0, dot)) + ".old" + std::string(path.substr(dot));
}
