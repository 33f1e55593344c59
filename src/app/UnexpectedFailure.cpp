/*
 * Builds the report text for a failure: the fixed start-up line, then the error's own text.
 */
#include "app/UnexpectedFailure.h"

#include "app/MultiString.h"
#include "app/StartupMessages.h"
#include "platform/File.h"

#include <string>

namespace {

// Rethrows the failure to sort it by type. The handlers are tried in order, so the specific types
// come before std::exception, and anything else reads "unknown error".
std::string DescribeFailure(std::exception_ptr failure) {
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
    return CStringUTF8(std::string(startup_messages::kUnexpected) + "\n" +
                       DescribeFailure(failure));
}
