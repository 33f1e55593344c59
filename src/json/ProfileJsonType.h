// The kind mask of a JSON node: one bit for each RapidJSON type predicate that holds for
// the parsed value. The bits overlap (an ordinary integer is both kTypeInt64 and kTypeInt);
// the JSON literal null and integers from 2^63 up carry none.
#pragma once

#include <cstdint>

using ProfileJsonType = uint16_t;

enum : ProfileJsonType {
    kTypeArray = 0x01,
    kTypeBool = 0x02,
    kTypeDouble = 0x04,
    kTypeFloat = 0x08,
    kTypeInt64 = 0x10,
    kTypeInt = 0x20,
    kTypeObject = 0x40,
    kTypeString = 0x80,
};
