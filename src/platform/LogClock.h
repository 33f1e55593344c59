// The local time of day for the log's lines (GetLocalTime on Windows).
#pragma once

#include "text/LogLine.h"

CLogTime LocalLogTime();
