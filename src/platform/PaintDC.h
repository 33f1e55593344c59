// The framework's paint device context: BeginPaint on construction, EndPaint on
// destruction. Made only inside a window's WM_PAINT handler, on the window's thread.
#pragma once

#include "platform/Wnd.h"

class CPaintDC {
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC();
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

    // The device context, as WM_ICONERASEBKGND and the like carry it in wParam.
    uintptr_t GetSafeHdc() const;
    void DrawIcon(int x, int y, IconHandle icon);

private:
    WindowHandle m_hWnd;
    PaintHandle m_hPaint;
};
