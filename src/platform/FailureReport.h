// How a failure reaches the player: one message box with a fixed text. A failure that
// has no message of its own (a file error, a failed conversion, memory) is reported as a
// fixed first line with the error's own text on the second.
#pragma once

#include "text/StringUTF8.h"

#include <exception>

// First line of the report of a failure that is none of the system's own messages.
inline constexpr const char* kUnexpectedFailure =
    "予期しないエラーが発生したため、アップデートを中止しました。";

CStringUTF8 UnexpectedFailureText(std::exception_ptr failure);

// Shows `text` in one message box (AfxMessageBox, MB_OK). When even that fails (no
// memory left) there is no one left to tell; the caller goes on all the same.
void ShowFailure(CStringUTF8 text) noexcept;
