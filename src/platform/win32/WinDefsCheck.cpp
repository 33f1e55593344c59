// The logic's stand-ins for Win32 constants must carry Win32's values.
#include <windows.h>

#include <commctrl.h>

#include "platform/WinDefs.h"

// Each check stops the build when a win_defs constant differs from the Windows header's value.
static_assert(win_defs::kMbOk == MB_OK);
static_assert(win_defs::kMbIconExclamation == MB_ICONEXCLAMATION);
static_assert(win_defs::kMbIconMask == MB_ICONMASK);
static_assert(win_defs::kIdOk == IDOK);
static_assert(win_defs::kIdCancel == IDCANCEL);
static_assert(win_defs::kWmSetIcon == WM_SETICON);
static_assert(win_defs::kIconSmall == ICON_SMALL);
static_assert(win_defs::kIconBig == ICON_BIG);
static_assert(win_defs::kPbmSetRange == PBM_SETRANGE);
static_assert(win_defs::kPbmSetPos == PBM_SETPOS);
static_assert(win_defs::kIccWin95Classes == ICC_WIN95_CLASSES);
static_assert(win_defs::kWmIconEraseBkgnd == WM_ICONERASEBKGND);
static_assert(win_defs::kSmCxIcon == SM_CXICON);
static_assert(win_defs::kSmCyIcon == SM_CYICON);
// kPathUnits stands outside win_defs but must likewise equal MAX_PATH, 260 UTF-16 units including
// the terminating NUL.
static_assert(kPathUnits == MAX_PATH);
