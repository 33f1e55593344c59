// The few Win32 types and constants the system's logic names, for code that must not
// include <windows.h>. Values are Win32's own (win32/WinDefsCheck.cpp proves it). Where
// <windows.h> came first its macros stand in for these names, with the same values.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int BOOL;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

namespace win_defs {
inline constexpr unsigned kMbOk = 0x00000000;
inline constexpr unsigned kMbIconExclamation = 0x00000030;
inline constexpr unsigned kMbIconMask = 0x000000F0;
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr unsigned kWmSetIcon = 0x0080;
inline constexpr uintptr_t kIconSmall = 0;
inline constexpr uintptr_t kIconBig = 1;
inline constexpr unsigned kPbmSetRange = 0x0401;
inline constexpr unsigned kPbmSetPos = 0x0402;
inline constexpr unsigned kIccWin95Classes = 0x000000FF;
inline constexpr unsigned kWmIconEraseBkgnd = 0x0027;
inline constexpr int kSmCxIcon = 11;
inline constexpr int kSmCyIcon = 12;
} // namespace win_defs

#ifndef MB_OK
inline constexpr unsigned MB_OK = win_defs::kMbOk;
#endif
#ifndef MB_ICONEXCLAMATION
inline constexpr unsigned MB_ICONEXCLAMATION = win_defs::kMbIconExclamation;
#endif
#ifndef MB_ICONMASK
inline constexpr unsigned MB_ICONMASK = win_defs::kMbIconMask;
#endif
#ifndef IDOK
inline constexpr int IDOK = win_defs::kIdOk;
#endif
#ifndef IDCANCEL
inline constexpr int IDCANCEL = win_defs::kIdCancel;
#endif
#ifndef WM_SETICON
inline constexpr unsigned WM_SETICON = win_defs::kWmSetIcon;
#endif
#ifndef ICON_SMALL
inline constexpr uintptr_t ICON_SMALL = win_defs::kIconSmall;
#endif
#ifndef ICON_BIG
inline constexpr uintptr_t ICON_BIG = win_defs::kIconBig;
#endif
#ifndef PBM_SETRANGE
inline constexpr unsigned PBM_SETRANGE = win_defs::kPbmSetRange;
#endif
#ifndef PBM_SETPOS
inline constexpr unsigned PBM_SETPOS = win_defs::kPbmSetPos;
#endif
#ifndef ICC_WIN95_CLASSES
inline constexpr unsigned ICC_WIN95_CLASSES = win_defs::kIccWin95Classes;
#endif
#ifndef WM_ICONERASEBKGND
inline constexpr unsigned WM_ICONERASEBKGND = win_defs::kWmIconEraseBkgnd;
#endif
#ifndef SM_CXICON
inline constexpr int SM_CXICON = win_defs::kSmCxIcon;
#endif
#ifndef SM_CYICON
inline constexpr int SM_CYICON = win_defs::kSmCyIcon;
#endif

// The units of a Win32 path buffer, terminator included (MAX_PATH). Splitting a path into
// components of this capacity fails where the Windows runtime's split would.
inline constexpr size_t kPathUnits = 260;

// Opaque handles: a Win32 HWND, HICON, mutex HANDLE or thread HANDLE behind the Win32
// platform; whatever the platform in use chooses elsewhere. Null means "none".
using WindowHandle = struct VarnelWindow*;
using IconHandle = struct VarnelIcon*;
using MutexHandle = struct VarnelMutex*;
using ThreadHandle = struct VarnelThread*;
// A window being painted (between BeginPaint and EndPaint), and its device context.
using PaintHandle = struct VarnelPaint*;
using DeviceContextHandle = struct VarnelDeviceContext*;

// A rectangle in pixels (RECT).
struct WindowRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
