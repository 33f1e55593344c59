// How the update's routines fail: they throw the message the player is to see, as a
// CRunFailure (a CMultiString that also says which outcome it is and, where a system call
// failed, the system's error code for the log), and the routine's entry point reports it
// once (RunReport.h).
#pragma once

#include "patch/RunOutcome.h"
#include "text/MultiString.h"
#include "text/StringUTF8.h"

#include <cstdint>

class CRunFailure : public CMultiString {
public:
    CRunFailure(const char* text, RunOutcome outcome, uint32_t systemError = 0)
        : CMultiString(text), m_outcome(outcome), m_systemError(systemError) {}

    RunOutcome m_outcome;
    // GetLastError() on Windows (errno elsewhere) of the call that failed; 0 when the
    // failure is not the system's (a damaged entry, a version check).
    uint32_t m_systemError;
};

// The outcome one of the update's messages (UpdateMessages.h, given as the constant
// itself or its format) stands for; `unexpected` for any other text.
RunOutcome OutcomeOfUpdateMessage(const char* text);

// Fails with `text` as it stands.
[[noreturn]] inline void Fail(const char* text, uint32_t systemError = 0) {
    throw CRunFailure(text, OutcomeOfUpdateMessage(text), systemError);
}

// Fails with `format`, whose one %s is the file's name or path.
[[noreturn]] inline void Fail(const char* format, const CStringUTF8& path,
                              uint32_t systemError = 0) {
    CStringUTF8 name(path);
    throw CRunFailure(CStringUTF8(format, name.GetText()).GetText(), OutcomeOfUpdateMessage(format),
                      systemError);
}
