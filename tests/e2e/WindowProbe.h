// Finding and driving another process's windows from outside, as a user would: its
// dialogs and message boxes, their texts and buttons.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// A Unix path (from the calling script) as a Z: path; Windows paths stay as they are.
std::wstring WindowsPath(std::wstring path);

// Polls `condition` until it holds or `timeoutMs` has passed; returns the last result.
bool PollUntil(const std::function<bool()>& condition, DWORD timeoutMs);

// The visible dialog-class (#32770) top-level windows of process `pid`. A message box is
// one; the update dialog is one that has control 1001.
std::vector<HWND> DialogWindowsOf(DWORD pid);
bool IsUpdateDialog(HWND window);

std::wstring TextOf(HWND window); // WM_GETTEXT
std::wstring ClassOf(HWND window);
// The message box's text: its static control that carries text.
std::wstring MessageTextOf(HWND box);
// Presses button `id` of `dialog` (BM_CLICK).
bool PressButton(HWND dialog, int id);
