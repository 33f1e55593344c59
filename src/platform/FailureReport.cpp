/*
 * Turns a caught exception into the text of a failure report and shows it. DescribeFailure
 * rethrows the stored exception to pick its message by type, UnexpectedFailureText puts
 * kUnexpectedFailure above that message, and ShowFailure hands the text to AfxMessageBox.
 */
#include "platform/FailureReport.h"

#include "platform/File.h"
#include "platform/WinApp.h"
#include "text/MultiString.h"

#include <string>

namespace {

std::string DescribeFailure(std::exception_ptr failure) {
    // Rethrowing is how the type behind an exception_ptr is learnt. The handlers are tried in
    // order, and anything unmatched becomes "unknown error".
    try {
        std::rethrow_exception(failure);
    } catch (CFileException& error) {
        return error.GetErrorMessage().GetText();
    } catch (const CMultiString& message) {
        return CStringUTF8(message.m_strText).GetText();
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown error";
    }
}

} // namespace

CStringUTF8 UnexpectedFailureText(std::exception_ptr failure) {
    return CStringUTF8(std::string(kUnexpectedFailure) + "\n" + DescribeFailure(failure));
}

void ShowFailure(CStringUTF8 text) noexcept {
    try {
        AfxMessageBox(text, MB_OK);
    } catch (...) {
        // The message itself could not be shown (no memory left): nothing more to do.
    }
}
