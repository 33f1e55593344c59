// The texts that JSON nodes keep for their numbers, and the readings of those texts.
//
// Readings follow the C conversions in the "C" locale (strtod, strtof, strtoll, and strtol
// on a 32-bit long), exactly as the string type's ToDouble, ToFloat, ToInt64 and ToLong
// do: the longest leading number, 0 when there is none, clamped at the type's range.
#pragma once

#include <cstdint>
#include <string>

namespace json_text {

// The shortest decimal text that strtod reads back to the same double, in the form
// RapidJSON's writer uses (1.5, 100.0, 1e21, -0.0). Infinities and NaN, which JSON cannot
// hold, become "inf", "-inf" and "nan".
std::string FromDouble(double value);
std::string FromInt64(int64_t value);
std::string FromUInt64(uint64_t value);

bool ToBool(const std::string& text);
double ToDouble(const std::string& text);
float ToFloat(const std::string& text);
int64_t ToInt64(const std::string& text);
int32_t ToInt32(const std::string& text);

// The value of a text that is nothing but decimal digits of an unsigned 64-bit number;
// false for anything else (a sign, blanks, letters, an empty text, a value out of range).
bool ReadUInt64Digits(const std::string& text, uint64_t& value);

} // namespace json_text
