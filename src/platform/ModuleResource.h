// Data the running executable carries in its own resources.
#pragma once

#include <cstdint>
#include <span>

// The bytes of the RT_RCDATA resource `id` of the running executable, in whichever language
// the system picks; they stay valid while the program runs. Empty when there is no such
// resource, and always on systems without Windows resources.
std::span<const uint8_t> OwnRawResource(unsigned id);
