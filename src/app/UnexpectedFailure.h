// The report of a failure that the system has no message of its own for (a file error,
// a failed conversion, memory): a fixed first line, the error's own text on the second.
#pragma once

#include "text/StringUTF8.h"

#include <exception>

CStringUTF8 UnexpectedFailureText(std::exception_ptr failure);
