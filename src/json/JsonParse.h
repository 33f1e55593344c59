// Parses JSON text into a RapidJSON document with RapidJSON's default grammar, errors and
// offsets, but with every number converted exactly.
//
// RapidJSON's default number conversion may land one unit in the last place away from the
// written number, so a load and save would slowly change the game's fractional values. Its
// full-precision mode is exact but reads outside its tables for long significands with
// exponents far below -300, which a damaged file can hold. So the reader hands over each
// number's text and this parser converts it: integers exactly as RapidJSON classifies them
// (Int, Uint, Int64, Uint64), everything else with strtod.
#pragma once

#include "json/JsonConfig.h"

#include <rapidjson/error/error.h>

// `text` ends at its first NUL byte. On failure the document keeps its previous value.
rapidjson::ParseResult ParseJsonText(rapidjson::Document& dom, const char* text);
