// Drives the components demo as a user would, from another process, and keeps
// screenshots of the gradient window and the browse dialog in the build folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Polls every 50 ms for up to 15 s by default, with one last check after the time runs out.
bool WaitFor(const std::function<bool()>& done, int ms = 15000) {
    for (int t = 0; t < ms; t += 50) {
        if (done()) return true;
        Sleep(50);
    }
    return done();
}

std::string ClassOf(HWND h) {
    char buf[64] = {};
    GetClassNameA(h, buf, sizeof buf);
    return buf;
}

// Works across processes for controls that keep their own text (edits).
std::string Text(HWND h) {
    char buf[1024] = {};
    DWORD_PTR got = 0;
    // The 5 s timeout keeps a hung demo from blocking the test; on failure buf stays empty.
    SendMessageTimeoutA(h, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf), SMTO_BLOCK, 5000, &got);
    return buf;
}

// Returns the first visible top-level window of process pid with class cls, or null.
HWND TopWindow(DWORD pid, const std::string& cls) {
    struct Search {
        DWORD pid;
        const std::string* cls;
        HWND found;
    } s{pid, &cls, nullptr};
    EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            DWORD owner = 0;
            GetWindowThreadProcessId(h, &owner);
            if (owner != s->pid || !IsWindowVisible(h) || ClassOf(h) != *s->cls) return TRUE;
            s->found = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// Depth-first over all descendants: each child is checked, then its own children, before its next
// sibling; an empty text matches any text.
HWND Child(HWND parent, const std::string& cls, const std::string& text = "") {
    HWND found = nullptr;
    for (HWND c = GetWindow(parent, GW_CHILD); c && !found; c = GetWindow(c, GW_HWNDNEXT)) {
        // Text is asked for only when the class already matches, because && short-circuits.
        if (ClassOf(c) == cls && (text.empty() || Text(c) == text)) found = c;
        if (!found) found = Child(c, cls, text);
    }
    return found;
}

// The first WM_NULL returns once the window's thread has handled earlier messages; after the
// forced repaint, the second waits for the thread again before pixels are copied.
void Settle(HWND h) {
    DWORD_PTR r;
    SendMessageTimeoutA(h, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &r);
    RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    SendMessageTimeoutA(h, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &r);
}

// The window as the screen shows it, as a 24-bit BMP file.
bool Screenshot(HWND h, const std::string& path) {
    // The capture copies screen pixels, so the window is raised and repainted first; anything
    // still covering it would appear in the file.
    BringWindowToTop(h);
    Settle(h);
    RECT r;
    GetWindowRect(h, &r);
    int w = r.right - r.left, ht = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = ht;  // bottom-up, as the file stores it
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, ht, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    // Each row is padded to a multiple of 4 bytes: a width of 101 gives 303 bytes, rounded to 304.
    DWORD imageSize = static_cast<DWORD>(((w * 3 + 3) & ~3) * ht);
    BITMAPFILEHEADER fh = {};
    fh.bfType = 0x4D42;
    // The pixels follow the two headers directly; 24-bit data has no colour table.
    fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
    fh.bfSize = fh.bfOffBits + imageSize;
    bool written = false;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        written = std::fwrite(&fh, sizeof fh, 1, f) == 1 && std::fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f) == 1 &&
                  std::fwrite(bits, 1, imageSize, f) == imageSize;
        // fclose runs even after a failed write, and a failed close also makes the result false.
        written = std::fclose(f) == 0 && written;
    }
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return written;
}

// The build path gets Z: in front and backslashes for slashes; without it the current directory is
// used. A CreateDirectoryA failure because the folder exists is ignored.
std::string ScreenshotDir() {
    const char* build = std::getenv("ZOAK_BINARY_DIR");
    std::string dir = build ? std::string("Z:") + build : ".";
    for (char& c : dir)
        if (c == '/') c = '\\';
    dir += "\\screenshots";
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

// The executable's directory, without the trailing backslash.
std::string HereDir() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s = path;
    return s.substr(0, s.find_last_of('\\'));
}

class Demo {
public:
    Demo() {
        std::string cmd = "\"" + HereDir() + "\\compdemo.exe\"";
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        // The demo starts in C:\\; its thread handle is closed at once, and WaitForInputIdle waits
        // up to 15 s for its message loop.
        if (CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, "C:\\", &si, &pi_)) {
            CloseHandle(pi_.hThread);
            WaitForInputIdle(pi_.hProcess, 15000);
        }
    }
    ~Demo() {
        // pi_ stays zeroed when CreateProcessA failed.
        if (!pi_.hProcess) return;
        // A demo still running here is killed, so a failed test leaves no process behind.
        if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi_.hProcess, 1);
        CloseHandle(pi_.hProcess);
    }
    DWORD Id() const { return pi_.dwProcessId; }
    // True when it ended by itself with exit code 0.
    bool Ended() {
        DWORD code = 1;
        // Waits up to 15 s for the demo to exit.
        return WaitForSingleObject(pi_.hProcess, 15000) == WAIT_OBJECT_0 && GetExitCodeProcess(pi_.hProcess, &code) &&
               code == 0;
    }

private:
    PROCESS_INFORMATION pi_ = {};
};

}  // namespace

TEST(ComponentsDemo, GradientWindowBrowseDialogAndShortcut) {
    Demo demo;
    // A zero id means CreateProcessA failed.
    ASSERT_NE(demo.Id(), 0u) << "compdemo.exe did not start";
    HWND main = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (main = TopWindow(demo.Id(), "TfrmDemo")) != nullptr; }));
    const std::string shots = ScreenshotDir();
    EXPECT_TRUE(Screenshot(main, shots + "\\gradient.bmp"));

    // The browse dialog, opened with its Browse button.
    HWND browseButton = Child(main, "Button", "&Browse...");
    ASSERT_NE(browseButton, nullptr);
    PostMessageA(browseButton, BM_CLICK, 0, 0);
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (dialog = TopWindow(demo.Id(), "TfrmBrowse")) != nullptr; }));
    Settle(dialog);
    HWND edit = Child(dialog, "Edit");
    ASSERT_NE(edit, nullptr);
    // The field comes from the demo's TTanduBrowseDir settings.
    EXPECT_EQ(Text(edit), "C:\\Program Files\\TanduFTP");
    EXPECT_TRUE(Screenshot(dialog, shots + "\\browse.bmp"));
    PostMessageA(Child(dialog, "Button", "Ca&ncel"), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return TopWindow(demo.Id(), "TfrmBrowse") == nullptr; }));

    // A shortcut on the desktop, named in the directory label.
    PostMessageA(Child(main, "Button", "&Shortcut"), BM_CLICK, 0, 0);
    // The label is found by its window class; its text is read across processes like an edit's.
    HWND label = Child(main, "TDirLabel");
    ASSERT_NE(label, nullptr);
    std::string link;
    // Waits until the label ends in .lnk, which happens once the demo's CreateLink has returned.
    EXPECT_TRUE(WaitFor([&] {
        link = Text(label);
        return link.size() > 4 && link.compare(link.size() - 4, 4, ".lnk") == 0;
    }));
    EXPECT_NE(GetFileAttributesA(link.c_str()), INVALID_FILE_ATTRIBUTES) << link;
    // Removes the shortcut so the shared desktop is left as before.
    DeleteFileA(link.c_str());

    // Closing the main form must end the demo on its own with exit code 0.
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(demo.Ended());
}
