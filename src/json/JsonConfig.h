// RapidJSON as this program uses it. Every file that touches RapidJSON includes this
// header first, so all of them agree on the settings below.
#pragma once

#include <stdexcept>

#ifndef RAPIDJSON_HAS_STDSTRING
#define RAPIDJSON_HAS_STDSTRING 1
#endif

// A broken RapidJSON contract (a key written inside an array, a second root value...)
// is a programming error of ours. Throwing turns it into a failed test or a reported
// error instead of an abort, or silent garbage in a release build where assert() is gone.
#ifndef RAPIDJSON_ASSERT
#define RAPIDJSON_ASSERT(x)                                                                        \
    do {                                                                                           \
        if (!(x))                                                                                  \
            throw std::logic_error("RapidJSON contract broken: " #x);                              \
    } while (false)
#endif

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "json/JsonOutput.h"

using ProfileJsonWriter = rapidjson::PrettyWriter<CJsonOutput>;
