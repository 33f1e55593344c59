/*
 * Turns events, player messages and caught failures into log lines and message boxes. Failure
 * rethrows the stored exception to learn its kind and gathers text, outcome and system code into a
 * CFailureFacts. It then logs them through FailureLogLine and shows the text unless the run is
 * silent. Every reporting method is noexcept, so a lack of memory is absorbed inside it.
 */
#include "patch/RunReport.h"

#include "patch/RunFailure.h"
#include "platform/FailureReport.h"
#include "platform/File.h"
#include "platform/SystemError.h"
#include "text/MultiString.h"

#include <new>
#include <string>

namespace {

struct CFailureFacts {
    CStringUTF8 text;
    RunOutcome outcome = RunOutcome::unexpected;
    uint32_t systemError = 0;
};

// The handlers go from most specific to least: CRunFailure derives from CMultiString, so swapping
// the first two would report every known failure as unexpected and drop its code.
CFailureFacts FactsOf(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const CRunFailure& known) {
        return {known.m_strText, known.m_outcome, known.m_systemError};
    } catch (const CMultiString& message) {
        return {message.m_strText, RunOutcome::unexpected, 0};
    } catch (const CFileException& error) {
        return {UnexpectedFailureText(failure), RunOutcome::unexpected, error.m_lOsError};
    } catch (...) {
        return {UnexpectedFailureText(failure), RunOutcome::unexpected, 0};
    }
}

} // namespace

std::string FailureLogLine(CStringUTF8 message, uint32_t systemError) {
    std::string line = "failure: " + message.ToStdString();
    // Zero means no system call failed, so the parentheses are left out: code 0 gives just
    // "failure: <message>".
    if (systemError != 0) {
        line += " (" + DescribeSystemError(systemError).ToStdString() + ")";
    }
    return line;
}

void CRunReport::Note(std::string_view event) const noexcept {
    if (m_log) {
        m_log->Add(event);
    }
}

void CRunReport::Tell(CStringUTF8 message) const noexcept {
    if (m_log) {
        try {
            m_log->Add("message: " + message.ToStdString());
        } catch (const std::bad_alloc&) {
            // Not even the line fits in memory; the message box may still be shown.
        }
    }
    if (!m_silent) {
        ShowFailure(message);
    }
}

RunOutcome CRunReport::Failure(std::exception_ptr failure) const noexcept {
    try {
        CFailureFacts facts = FactsOf(failure);
        Note(FailureLogLine(facts.text, facts.systemError));
        if (!m_silent) {
            ShowFailure(facts.text);
        }
        return facts.outcome;
    } catch (const std::bad_alloc&) {
        // Describing the failure took memory there was none of.
        return RunOutcome::unexpected;
    }
}

void CRunReport::Flush() const noexcept {
    if (m_log) {
        m_log->Flush();
    }
}
