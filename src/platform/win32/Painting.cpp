// Painting a window on Win32: BeginPaint's PAINTSTRUCT lives from BeginWindowPaint to
// EndWindowPaint, behind the paint handle the logic holds.
#include <windows.h>

#include "platform/NativePlatform.h"

// Holds what BeginPaint fills; on the heap so it lives from BeginWindowPaint to EndWindowPaint
// behind the paint handle.
struct VarnelPaint {
    PAINTSTRUCT paint;
};

namespace {

HWND ToHwnd(WindowHandle window) {
    return reinterpret_cast<HWND>(window);
}

} // namespace

bool CNativePlatform::IsWindowIconic(WindowHandle window) {
    return ::IsIconic(ToHwnd(window)) != FALSE;
}

WindowRect CNativePlatform::GetClientRectOf(WindowHandle window) {
    RECT rect = {};
    ::GetClientRect(ToHwnd(window), &rect);
    // The client rectangle's left and top are zero, so right and bottom are its width and height.
    return WindowRect{rect.left, rect.top, rect.right, rect.bottom};
}

int CNativePlatform::GetSystemMetric(int index) {
    return ::GetSystemMetrics(index);
}

PaintHandle CNativePlatform::BeginWindowPaint(WindowHandle window) {
    // Each BeginWindowPaint must be paired with EndWindowPaint on the same window, which ends the
    // paint and frees this record.
    auto* paint = new VarnelPaint{};
    ::BeginPaint(ToHwnd(window), &paint->paint);
    return paint;
}

void CNativePlatform::EndWindowPaint(WindowHandle window, PaintHandle paint) {
    if (paint) {
        ::EndPaint(ToHwnd(window), &paint->paint);
        delete paint;
    }
}

DeviceContextHandle CNativePlatform::GetPaintDeviceContext(PaintHandle paint) {
    // The context is usable only until EndWindowPaint; a null paint gives a null context.
    return paint ? reinterpret_cast<DeviceContextHandle>(paint->paint.hdc) : nullptr;
}

void CNativePlatform::DrawIconAt(DeviceContextHandle dc, int x, int y, IconHandle icon) {
    ::DrawIcon(reinterpret_cast<HDC>(dc), x, y, reinterpret_cast<HICON>(icon));
}
