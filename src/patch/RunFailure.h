// How the update's routines fail: they throw the message the player is to see, as a
// CMultiString, and the routine's entry point shows it once.
#pragma once

#include "text/MultiString.h"
#include "text/StringUTF8.h"

// Fails with `text` as it stands.
[[noreturn]] inline void Fail(const char* text) {
    throw CMultiString(text);
}

// Fails with `format`, whose one %s is the file's name or path.
[[noreturn]] inline void Fail(const char* format, const CStringUTF8& path) {
    CStringUTF8 name(path);
    Fail(CStringUTF8(format, name.GetText()).GetText());
}
