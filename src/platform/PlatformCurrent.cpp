// Which platform the framework talks to: a test's double when one is installed.
#include "platform/Platform.h"

#include "platform/NativePlatform.h"

namespace {

IPlatform* g_installed = nullptr;

} // namespace

IPlatform& Platform() {
    if (g_installed) {
        return *g_installed;
    }
    static CNativePlatform native;
    return native;
}

IPlatform* SetPlatform(IPlatform* platform) {
    IPlatform* previous = g_installed;
    g_installed = platform;
    return previous;
}
