// The description a document keeps of a failed parse.
#pragma once

#include "text/StringUTF8.h"
#include "json/JsonConfig.h"

#include <rapidjson/error/error.h>

#include <cstddef>

// The name of a RapidJSON parse error code. The names are fixed as they have always been
// written, inconsistencies included: two begin with "k", and an empty document (like any
// unknown code) has an empty name.
const char* ParseErrorName(rapidjson::ParseErrorCode code);

// "JSON 構文エラー\ncode:<name>\noffset:<offset>", the offset in bytes from the start of
// the parsed text. A parse stopped by the depth limit (ParseErrorTermination, see
// JsonParse.h) says so on a fourth line, "depth:more than 64 levels".
CStringUTF8 ParseErrorText(rapidjson::ParseErrorCode code, size_t offset);
