// Parses JSON text into a RapidJSON document with RapidJSON's default grammar, errors and
// offsets, but with every number converted exactly.
//
// RapidJSON's default number conversion may land one unit in the last place away from the
// written number, so a load and save would slowly change the game's fractional values. Its
// full-precision mode is exact but reads outside its tables for long significands with
// exponents far below -300, which a damaged file can hold. So the reader hands over each
// number's text and this parser converts it: integers exactly as RapidJSON classifies them
// (Int, Uint, Int64, Uint64), everything else with strtod.
//
// The parse keeps its own stack of open objects and arrays on the heap (RapidJSON's
// iterative parser), so no input can overflow the thread's stack while parsing; and it
// stops at kJsonDepthLimit levels, so no tree built from a parse can either.
#pragma once

#include "json/JsonConfig.h"

#include <rapidjson/error/error.h>

// How many objects and arrays a parsed text may hold open at once, the root included.
// Our files use three ({"list":[{"type":1,"name":".."}]}); 64 leaves room for anything a
// game adds to its SystemInfo.json. The tree's walks (Build, Write, the merge and the
// nodes' destructors) recurse once per level and rely on this bound: it keeps them within
// a few KiB of stack on any thread, and the pretty-printed save's indentation within
// 4 * 64 spaces per line, so a save grows at most linearly with the text that was read.
inline constexpr int kJsonDepthLimit = 64;

// `text` ends at its first NUL byte. On failure the document keeps its previous value.
// kParseErrorTermination means that the text nests deeper than kJsonDepthLimit (nothing
// else stops the parse early); the offset is that of the first bracket too many.
rapidjson::ParseResult ParseJsonText(rapidjson::Document& dom, const char* text);
