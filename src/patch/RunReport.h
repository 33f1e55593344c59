// Where a run tells what happens: every event to the log (when there is one), and every
// message for the player to a message box as well, unless the run is silent. The update
// run takes one in its input, the application makes it once per process; it is copied by
// value, the log it points to outlives every run.
#pragma once

#include "patch/RunOutcome.h"
#include "platform/LogFile.h"
#include "text/StringUTF8.h"

#include <exception>
#include <string_view>

class CRunReport {
public:
    CRunReport() = default;
    CRunReport(CLogFile* log, bool silent) : m_log(log), m_silent(silent) {}

    // An event for the log alone.
    void Note(std::string_view event) const noexcept;
    // A message for the player: logged, and shown in a message box (MB_OK) unless silent.
    void Tell(CStringUTF8 message) const noexcept;
    // The failure being handled (a CRunFailure, another CMultiString, a CFileException or
    // anything else) told as Tell does, the system's error code and text in its log line;
    // returns its outcome.
    RunOutcome Failure(std::exception_ptr failure) const noexcept;
    // Writes the lines collected so far (the end of a phase).
    void Flush() const noexcept;

    CLogFile* Log() const { return m_log; }
    bool IsSilent() const { return m_silent; }

private:
    CLogFile* m_log = nullptr;
    bool m_silent = false;
};

// The log line of a failure: "failure: <message>", and where the system gave a code,
// " (<code and its text>)".
std::string FailureLogLine(CStringUTF8 message, uint32_t systemError);
