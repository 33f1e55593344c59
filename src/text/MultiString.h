// The program's own failure: one fixed Japanese message, thrown by value and caught by
// value where it is shown (the start-up handler, and the worker for archive failures).
#pragma once

#include "text/StringUTF8.h"

class CMultiString {
public:
    explicit CMultiString(const char* text) : m_strText(text) {}

    CStringUTF8 m_strText;
};
