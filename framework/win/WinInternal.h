// Internals shared by the sources of our Win32 layer: GDI handle owners and
// the few cross-file helpers. Not for use outside framework/win.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "framework/win/Controls.h"

class TForm;

namespace zoakwin {

// Private messages of the layer (WM_USER + n belongs to the application).
constexpr UINT CM_RELEASE = WM_APP + 0x3F00;
constexpr UINT CM_FIRSTSHOW = WM_APP + 0x3F01;

// A brush of a colour, shared and freed at exit.
HBRUSH BrushOf(TColor color);
void FillSolid(HDC dc, const RECT& r, COLORREF rgb);
std::string SysErrorMessage(DWORD code);
// The caption has "&key" (not "&&") for this character, any case.
bool IsAccel(char key, const std::string& caption);

// The forms that exist now, oldest first.
const std::vector<TForm*>& LiveForms();
TForm* FormOfWindow(HWND hwnd);
bool AnyStayOnTopFormShowing();

// Disables the thread's visible, enabled top-level windows but one for its
// lifetime (a modal form or box is up).
class WindowDisabler {
public:
    explicit WindowDisabler(HWND except);
    ~WindowDisabler();
    WindowDisabler(const WindowDisabler&) = delete;
    WindowDisabler& operator=(const WindowDisabler&) = delete;

private:
    static BOOL CALLBACK Visit(HWND hwnd, LPARAM self);
    HWND except_;
    std::vector<HWND> disabled_;
};

class WindowDC {
public:
    explicit WindowDC(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
    ~WindowDC() {
        if (dc_) ReleaseDC(hwnd_, dc_);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC get() const { return dc_; }

private:
    HWND hwnd_;
    HDC dc_;
};

// A memory DC with a bitmap compatible with another DC.
class MemoryDC {
public:
    MemoryDC(HDC like, int width, int height)
        : dc_(CreateCompatibleDC(like)),
          bitmap_(CreateCompatibleBitmap(like, width > 0 ? width : 1, height > 0 ? height : 1)),
          old_(SelectObject(dc_, bitmap_)) {}
    ~MemoryDC() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
    HDC get() const { return dc_; }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

class SavedDC {
public:
    explicit SavedDC(HDC dc) : dc_(dc), id_(SaveDC(dc)) {}
    ~SavedDC() { RestoreDC(dc_, id_); }
    SavedDC(const SavedDC&) = delete;
    SavedDC& operator=(const SavedDC&) = delete;

private:
    HDC dc_;
    int id_;
};

}  // namespace zoakwin
