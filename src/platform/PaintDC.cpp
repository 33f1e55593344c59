/*
 * Begins a window's paint on construction and ends it on destruction, through the current
 * platform; each drawing call asks the paint handle for its device context.
 */
#include "platform/PaintDC.h"

#include "platform/Platform.h"

CPaintDC::CPaintDC(CWnd* window)
    : m_hWnd(window->m_hWnd), m_hPaint(Platform().BeginWindowPaint(m_hWnd)) {}

CPaintDC::~CPaintDC() {
    Platform().EndWindowPaint(m_hWnd, m_hPaint);
}

uintptr_t CPaintDC::GetSafeHdc() const {
    return reinterpret_cast<uintptr_t>(Platform().GetPaintDeviceContext(m_hPaint));
}

void CPaintDC::DrawIcon(int x, int y, IconHandle icon) {
    Platform().DrawIconAt(Platform().GetPaintDeviceContext(m_hPaint), x, y, icon);
}
