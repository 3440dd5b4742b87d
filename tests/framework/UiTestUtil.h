// Helpers of the user-interface tests: message pumping, a message-box hook
// that records and answers, a private application object, pixel capture.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "framework/win/Dialogs.h"
#include "framework/win/Forms.h"

// Shows a form as the foreground window, its focus settled.
inline void ShowInFront(TForm* form) {
    form->Show();
    SetForegroundWindow(form->Handle());
    for (int i = 0; i < 5; ++i) {
        Application->ProcessMessages();
        Sleep(5);
    }
}

inline void Pump(int rounds = 5) {
    for (int i = 0; i < rounds; ++i) {
        Application->ProcessMessages();
        Sleep(5);
    }
}

struct Box {
    std::string text;
    TMsgDlgType type;
    TMsgDlgButtons buttons;
};

// Answers message boxes from a queue (mrNone when empty) and records them.
class BoxRecorder {
public:
    BoxRecorder() {
        SetMessageBoxHook([this](const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
            boxes.push_back({text, type, buttons});
            if (answers.empty()) return static_cast<int>(mrNone);
            int a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    ~BoxRecorder() { SetMessageBoxHook(nullptr); }
    std::vector<Box> boxes;
    std::deque<int> answers;
};

// A fresh application object for tests of the main form and the loop.
class ScopedApplication {
public:
    ScopedApplication() : saved_(Application) { Application = &app; }
    ~ScopedApplication() {
        Application = &app;
        app.DestroyComponents();
        Application = saved_;
    }
    TApplication app;

private:
    TApplication* saved_;
};

// The window's client area as drawn on screen, row by row.
class Capture {
public:
    explicit Capture(HWND hwnd) {
        RECT r;
        GetClientRect(hwnd, &r);
        width = r.right;
        height = r.bottom;
        HDC wdc = GetDC(hwnd);
        HDC mem = CreateCompatibleDC(wdc);
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = width;
        bi.bmiHeader.biHeight = -height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP bmp = CreateDIBSection(wdc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(mem, bmp);
        BitBlt(mem, 0, 0, width, height, wdc, 0, 0, SRCCOPY);
        GdiFlush();
        const auto* p = static_cast<const uint32_t*>(bits);
        pixels.assign(p, p + static_cast<size_t>(width) * height);
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteDC(mem);
        ReleaseDC(hwnd, wdc);
    }
    // As COLORREF (red in the low byte).
    COLORREF At(int x, int y) const {
        uint32_t v = pixels[static_cast<size_t>(y) * width + x];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
    int Count(const RECT& r, COLORREF c) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (At(x, y) == c) ++n;
        return n;
    }
    template <class Pred>
    int CountIf(const RECT& r, Pred pred) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (pred(At(x, y))) ++n;
        return n;
    }
    // Saves a 32-bit BMP under $ZOAK_BINARY_DIR/screenshots for a person to look at.
    void Save(const char* name) const {
        const char* dir = getenv("ZOAK_BINARY_DIR");
        if (!dir) return;
        // A Unix path under Wine lies on drive Z:.
        std::string folder = std::string(dir[0] == '/' ? "Z:" : "") + dir + "\\screenshots";
        CreateDirectoryA(folder.c_str(), nullptr);
        FILE* f = fopen((folder + "\\" + name).c_str(), "wb");
        if (!f) return;
        BITMAPFILEHEADER fh = {};
        BITMAPINFOHEADER ih = {};
        ih.biSize = sizeof ih;
        ih.biWidth = width;
        ih.biHeight = -height;
        ih.biPlanes = 1;
        ih.biBitCount = 32;
        fh.bfType = 0x4D42;
        fh.bfOffBits = sizeof fh + sizeof ih;
        fh.bfSize = static_cast<DWORD>(fh.bfOffBits + pixels.size() * 4);
        fwrite(&fh, sizeof fh, 1, f);
        fwrite(&ih, sizeof ih, 1, f);
        fwrite(pixels.data(), 4, pixels.size(), f);
        fclose(f);
    }
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};
