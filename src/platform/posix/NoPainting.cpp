// POSIX systems have no windows to paint (see NoWindows.cpp); tests that paint install a
// double that records what would have been drawn.
#include "platform/NativePlatform.h"

bool CNativePlatform::IsWindowIconic(WindowHandle) {
    return false;
}

WindowRect CNativePlatform::GetClientRectOf(WindowHandle) {
    return WindowRect{};
}

int CNativePlatform::GetSystemMetric(int) {
    return 0;
}

PaintHandle CNativePlatform::BeginWindowPaint(WindowHandle) {
    return nullptr;
}

void CNativePlatform::EndWindowPaint(WindowHandle, PaintHandle) {}

DeviceContextHandle CNativePlatform::GetPaintDeviceContext(PaintHandle) {
    return nullptr;
}

void CNativePlatform::DrawIconAt(DeviceContextHandle, int, int, IconHandle) {}
