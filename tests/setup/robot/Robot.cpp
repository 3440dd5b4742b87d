/*
 * Helpers that let a test drive another process: start and kill it, find its top-level windows and
 * controls by caption and class, read text with timeouts, post clicks, typing and closes, find and
 * answer message boxes, and check screenshots, files, registry strings, shortcuts and running
 * processes. Window lookups go by process id through TopWindows, and the Wait functions poll
 * through WaitFor until a match appears or time runs out. Input is posted, not sent, so its effect
 * comes later and callers wait for it.
 */
#include "tests/setup/robot/Robot.h"

#include <objbase.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace robot {

namespace {

template <class F>
struct Finally {
    // Runs f when the object leaves scope, so cleanup happens on every return path.
    F f;
    ~Finally() { f(); }
};
template <class F>
Finally<F> finally(F f) {
    return {f};
}

// Lowers ASCII letters only and leaves other bytes unchanged.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

// A path starting with '/' maps onto drive Z: with backslashes, so "/tmp/a" becomes "Z:\tmp\a".
// Any other path, including an empty one, is returned unchanged.
std::string WinPath(const std::string& path) {
    if (path.empty() || path[0] != '/') return path;
    std::string out = "Z:" + path;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

std::string EnvPath(const char* name) {
    const char* v = std::getenv(name);
    // An unset or empty variable throws instead of returning an empty path.
    if (!v || !*v) throw RobotError{std::string("environment variable ") + name + " is not set"};
    return WinPath(v);
}

// ---- processes ----

Process::Process(const std::string& commandLine, const std::string& currentDir) {
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // CreateProcessA may write into the command line buffer, so it gets a modifiable copy.
    std::string cmd = commandLine;
    if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        currentDir.empty() ? nullptr : currentDir.c_str(), &si, &pi))
        throw RobotError{"cannot start " + commandLine + " (error " +
                         std::to_string(GetLastError()) + ")"};
    // Only the process handle is kept.
    CloseHandle(pi.hThread);
    handle_ = pi.hProcess;
    id_ = pi.dwProcessId;
}

Process::~Process() {
    if (handle_) {
        // A process still running when its Process is destroyed is killed.
        if (Running()) Kill();
        CloseHandle(handle_);
    }
}

Process::Process(Process&& other) noexcept : handle_(other.handle_), id_(other.id_) {
    other.handle_ = nullptr;
    other.id_ = 0;
}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        // Running the destructor on this object first kills and releases the process it currently
        // holds.
        this->~Process();
        handle_ = other.handle_;
        id_ = other.id_;
        other.handle_ = nullptr;
        other.id_ = 0;
    }
    return *this;
}

bool Process::Running() const {
    // A zero-timeout wait returns WAIT_TIMEOUT only while the process is still alive.
    return handle_ && WaitForSingleObject(handle_, 0) == WAIT_TIMEOUT;
}

bool Process::WaitExit(DWORD timeoutMs) {
    return handle_ && WaitForSingleObject(handle_, timeoutMs) == WAIT_OBJECT_0;
}

DWORD Process::ExitCode() const {
    DWORD code = 0;
    // Returns 0 when there is no handle. While the process runs, GetExitCodeProcess reports
    // STILL_ACTIVE.
    if (handle_) GetExitCodeProcess(handle_, &code);
    return code;
}

void Process::Kill() {
    if (handle_) {
        TerminateProcess(handle_, 1);
        // Waits up to 5 seconds for the termination to finish.
        WaitForSingleObject(handle_, 5000);
    }
}

// ---- windows ----

std::vector<HWND> TopWindows(DWORD pid, bool all) {
    struct Ctx {
        DWORD pid;
        bool all;
        std::vector<HWND> found;
    } ctx{pid, all, {}};
    // The lambda captures nothing, so it converts to the callback pointer, and the context travels
    // through LPARAM. With all false, hidden windows are left out.
    EnumWindows(
        [](HWND h, LPARAM lp) -> BOOL {
            auto* c = reinterpret_cast<Ctx*>(lp);
            DWORD owner = 0;
            GetWindowThreadProcessId(h, &owner);
            if (owner == c->pid && (c->all || IsWindowVisible(h))) c->found.push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&ctx));
    return ctx.found;
}

std::string ClassOf(HWND hwnd) {
    char buf[256] = {};
    GetClassNameA(hwnd, buf, sizeof buf);
    return buf;
}

std::string TextOf(HWND hwnd) {
    DWORD_PTR len = 0;
    // SMTO_ABORTIFHUNG with a 5 second limit keeps a hung window from blocking the robot, which
    // then gets an empty string.
    if (!SendMessageTimeoutA(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &len))
        return {};
    std::string buf(len + 1, '\0');
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutA(hwnd, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()),
                             SMTO_ABORTIFHUNG, 5000, &got))
        return {};
    // Trims to the smaller of the reported and copied lengths, in case the text changed between
    // the two messages.
    buf.resize(std::min<size_t>(got, len));
    return buf;
}

HWND WaitTopWindow(DWORD pid, const std::string& caption, DWORD timeoutMs,
                   const char* className) {
    HWND found = nullptr;
    WaitFor(
        [&] {
            for (HWND h : TopWindows(pid)) {
                if (className && ClassOf(h) != className) continue;
                if (TextOf(h) == caption) {
                    found = h;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    // Throws when WaitFor times out with no window of that caption (and class, if one is given).
    if (!found) throw RobotError{"no window \"" + caption + "\" came up"};
    return found;
}

bool WaitTopWindowGone(DWORD pid, const std::string& caption, DWORD timeoutMs) {
    // True once no window of the process carries the caption, or false if one is still there when
    // time runs out.
    return WaitFor(
        [&] {
            for (HWND h : TopWindows(pid))
                if (TextOf(h) == caption) return false;
            return true;
        },
        timeoutMs);
}

std::vector<HWND> Children(HWND parent, const char* className) {
    struct Ctx {
        const char* cls;
        std::vector<HWND> found;
    } ctx{className, {}};
    EnumChildWindows(
        parent,
        [](HWND h, LPARAM lp) -> BOOL {
            auto* c = reinterpret_cast<Ctx*>(lp);
            // EnumChildWindows visits all descendants, not only direct children. A null class name
            // keeps every one of them.
            if (!c->cls || ClassOf(h) == c->cls) c->found.push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&ctx));
    return ctx.found;
}

HWND FindChild(HWND parent, const std::string& text, const char* className) {
    for (HWND h : Children(parent, className))
        if (TextOf(h) == text) return h;
    return nullptr;
}

HWND NeedChild(HWND parent, const std::string& text, const char* className) {
    HWND h = FindChild(parent, text, className);
    // The error names the parent window by its caption.
    if (!h) throw RobotError{"no control \"" + text + "\" in \"" + TextOf(parent) + "\""};
    return h;
}

bool Shown(HWND hwnd) { return IsWindowVisible(hwnd) != FALSE; }

RECT RectIn(HWND hwnd, HWND ancestor) {
    RECT r = {};
    GetWindowRect(hwnd, &r);
    // Gives the window's rectangle in the ancestor's client coordinates.
    MapWindowPoints(HWND_DESKTOP, ancestor, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

SIZE ClientSize(HWND hwnd) {
    RECT r = {};
    GetClientRect(hwnd, &r);
    return {r.right - r.left, r.bottom - r.top};
}

void Click(HWND button) { PostMessageA(button, BM_CLICK, 0, 0); }

void Type(HWND edit, const std::string& text) {
    for (unsigned char c : text) PostMessageA(edit, WM_CHAR, c, 1);
}

void ClearEdit(HWND edit) {
    // Selects the whole text, then posts a backspace to delete the selection.
    PostMessageA(edit, EM_SETSEL, 0, -1);
    PostMessageA(edit, WM_CHAR, VK_BACK, 1);
}

void Close(HWND window) { PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

HWND FocusOf(HWND hwnd) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    // Asks the GUI thread that owns the window, which works across processes.
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(hwnd, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

// ---- message boxes ----

std::optional<MsgBox> FindMessageBox(DWORD pid) {
    for (HWND h : TopWindows(pid)) {
        if (ClassOf(h) != "#32770") continue;
        MsgBox box;
        box.hwnd = h;
        box.caption = TextOf(h);
        for (HWND c : Children(h, "Static")) {
            std::string t = TextOf(c);
            if (t.empty()) continue;
            if (!box.text.empty()) box.text += "\n";
            box.text += t;
        }
        for (HWND c : Children(h, "Button")) box.buttons.push_back(GetDlgCtrlID(c));
        // A box that is closing loses its controls before it goes away.
        if (box.buttons.empty() || !IsWindowVisible(h)) continue;
        return box;
    }
    return std::nullopt;
}

MsgBox WaitMessageBox(DWORD pid, DWORD timeoutMs) {
    std::optional<MsgBox> box;
    WaitFor([&] { return (box = FindMessageBox(pid)).has_value(); }, timeoutMs);
    if (!box) throw RobotError{"no message box came up"};
    // The text control may be filled just after the dialog shows.
    if (box->text.empty()) {
        Sleep(200);
        if (auto again = FindMessageBox(pid)) box = again;
    }
    return *box;
}

void Answer(const MsgBox& box, int buttonId) {
    HWND button = GetDlgItem(box.hwnd, buttonId);
    if (!button) throw RobotError{"the box \"" + box.text + "\" has no button " + std::to_string(buttonId)};
    Click(button);
    // Throws if the box is still there and visible when WaitFor gives up.
    if (!WaitFor([&] { return !IsWindow(box.hwnd) || !IsWindowVisible(box.hwnd); }))
        throw RobotError{"the box \"" + box.text + "\" did not close"};
}

// ---- screenshots ----

bool Screenshot(const std::string& bmpPath) {
    HWND desktop = GetDesktopWindow();
    RECT r;
    GetWindowRect(desktop, &r);
    int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return false;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;  // bottom-up, as BMP files store it
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto release = finally([&] {
        if (dib) DeleteObject(dib);
        DeleteDC(mem);
        ReleaseDC(nullptr, screen);
    });
    if (!dib) return false;
    HGDIOBJ old = SelectObject(mem, dib);
    BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    SelectObject(mem, old);
    // Rows are padded to whole 4-byte units: 1366 pixels give 4098 bytes, padded to 4100.
    DWORD stride = ((w * 3 + 3) / 4) * 4;
    DWORD imageSize = stride * h;
    BITMAPFILEHEADER fh = {};
    fh.bfType = 0x4D42;
    // At 24 bits there is no palette, so the pixels start right after the two headers.
    fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
    fh.bfSize = fh.bfOffBits + imageSize;
    std::string out(reinterpret_cast<const char*>(&fh), sizeof fh);
    out.append(reinterpret_cast<const char*>(&bi.bmiHeader), sizeof bi.bmiHeader);
    out.append(static_cast<const char*>(bits), imageSize);
    return WriteFileBytes(bmpPath, out);
}

// ---- files ----

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out) {
    out.clear();
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    auto close = finally([&] { CloseHandle(f); });
    uint8_t buf[65536];
    DWORD got = 0;
    while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got > 0) out.insert(out.end(), buf, buf + got);
    return true;
}

// Splits on CR LF only. A last piece without one gets "<no CR LF>" appended, so "a\r\nb" gives "a"
// and "b<no CR LF>". A file that cannot be read gives no lines.
std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::vector<std::string> lines;
    if (!ReadFileBytes(path, bytes)) return lines;
    std::string text(bytes.begin(), bytes.end());
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) {
            lines.push_back(text.substr(pos) + "<no CR LF>");
            break;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    BOOL ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(f);
    // True only when every byte was written.
    return ok && put == bytes.size();
}

uint32_t DosDateTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    FILETIME local;
    WORD date = 0, time = 0;
    if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) ||
        !FileTimeToDosDateTime(&local, &date, &time))
        return 0;
    // The date goes in the high 16 bits and the time in the low 16, both taken from the local-time
    // last write. Any failure gives 0.
    return (static_cast<uint32_t>(date) << 16) | time;
}

DWORD Attributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }

// ---- registry ----

std::optional<std::string> RegString(HKEY root, const std::string& key, const std::string& name) {
    HKEY h;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return std::nullopt;
    auto close = finally([&] { RegCloseKey(h); });
    // The first query only fetches type and size. Anything but REG_SZ counts as absent.
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(h, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return std::nullopt;
    std::string value(size, '\0');
    if (RegQueryValueExA(h, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(value.data()),
                         &size) != ERROR_SUCCESS)
        return std::nullopt;
    // Trims at the first NUL, dropping the stored terminator.
    value.resize(strnlen(value.data(), size));
    return value;
}

bool RegKeyExists(HKEY root, const std::string& key) {
    HKEY h;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    RegCloseKey(h);
    return true;
}

bool RegDeleteTree(HKEY root, const std::string& key) {
    // RegDeleteTreeA removes the subkeys and values, then RegDeleteKeyA removes the key itself.
    // Both must succeed.
    return RegDeleteTreeA(root, key.c_str()) == ERROR_SUCCESS && RegDeleteKeyA(root, key.c_str()) == ERROR_SUCCESS;
}

// ---- shortcuts ----

Link ReadLink(const std::string& lnkPath) {
    Link link;
    HRESULT init = CoInitialize(nullptr);
    auto uninit = finally([&] {
        // Undoes COM initialization only if CoInitialize succeeded. Declared before release, it
        // runs after it, so the interfaces are released first.
        if (SUCCEEDED(init)) CoUninitialize();
    });
    IShellLinkA* shell = nullptr;
    IPersistFile* file = nullptr;
    auto release = finally([&] {
        if (file) file->Release();
        if (shell) shell->Release();
    });
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&shell))) ||
        FAILED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))))
        return link;
    wchar_t wide[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, lnkPath.c_str(), -1, wide, MAX_PATH)) return link;
    if (FAILED(file->Load(wide, STGM_READ))) return link;
    char buf[MAX_PATH * 2] = {};
    // Only S_OK counts, and SLGP_RAWPATH returns the target as stored, without expanding
    // environment variables.
    if (shell->GetPath(buf, sizeof buf, nullptr, SLGP_RAWPATH) == S_OK) link.target = buf;
    buf[0] = '\0';
    if (SUCCEEDED(shell->GetDescription(buf, sizeof buf))) link.description = buf;
    buf[0] = '\0';
    if (SUCCEEDED(shell->GetWorkingDirectory(buf, sizeof buf))) link.workDir = buf;
    // ok means the shortcut loaded, even when some fields stayed empty.
    link.ok = true;
    return link;
}

// ---- other processes ----

std::vector<ProcessInfo> ProcessesNamed(const std::string& exeName) {
    std::vector<ProcessInfo> found;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return found;
    auto close = finally([&] { CloseHandle(snap); });
    PROCESSENTRY32 pe = {};
    pe.dwSize = sizeof pe;
    for (BOOL more = Process32First(snap, &pe); more; more = Process32Next(snap, &pe)) {
        // Names are compared without regard to ASCII case.
        if (Lower(pe.szExeFile) != Lower(exeName)) continue;
        // created stays 0 when the process cannot be opened, so such processes sort first. The
        // list runs oldest first.
        ProcessInfo info{pe.th32ProcessID, 0};
        if (HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pe.th32ProcessID)) {
            FILETIME c, e, k, u;
            if (GetProcessTimes(h, &c, &e, &k, &u))
                info.created = (static_cast<ULONGLONG>(c.dwHighDateTime) << 32) | c.dwLowDateTime;
            CloseHandle(h);
        }
        found.push_back(info);
    }
    std::sort(found.begin(), found.end(),
              [](const ProcessInfo& a, const ProcessInfo& b) { return a.created < b.created; });
    return found;
}

void KillProcesses(const std::string& exeName) {
    for (const ProcessInfo& p : ProcessesNamed(exeName)) {
        // Processes that cannot be opened are skipped, and each kill waits up to 5 seconds.
        if (HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, p.pid)) {
            TerminateProcess(h, 1);
            WaitForSingleObject(h, 5000);
            CloseHandle(h);
        }
    }
}

}  // namespace robot
