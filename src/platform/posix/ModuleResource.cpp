// Programs built for POSIX systems carry no Windows resources.
#include "platform/ModuleResource.h"

std::span<const uint8_t> OwnRawResource(unsigned) {
    return {};
}
