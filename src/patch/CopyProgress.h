// The percentages the worker shows while it copies: the current file's beside the bar,
// the whole run's on the bar. Both are computed in single precision and truncated, as
// players have always seen them (53 bytes of 100 show as 52%).
#pragma once

#include <cstdint>

inline constexpr uint32_t kCopyChunkBytes = 0x200000;

// `part` of `whole` in percent: each count rounded to the nearest float, part / whole *
// 100 in float, truncated toward zero. Outside the int range (whole 0) it saturates.
int PercentOf(uint32_t part, uint32_t whole);
