/*
 * Reports errno as the last system error and describes a code with the generic category's message
 * text.
 */
#include "platform/SystemError.h"

#include <cerrno>
#include <string>
#include <system_error>

uint32_t LastSystemError() {
    return static_cast<uint32_t>(errno);
}

CStringUTF8 DescribeSystemError(uint32_t code) {
    return CStringUTF8("errno " + std::to_string(code) + ": " +
                       std::generic_category().message(static_cast<int>(code)));
}
