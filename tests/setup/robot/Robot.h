// A UI robot for the setup program: starts it, finds its windows by class and
// text, clicks, types, answers message boxes, reads texts, takes screenshots,
// and reads back what the setup left (files, registry values, shortcuts).
// Actions are posted, never sent: a click that opens a modal box would
// otherwise block the robot until somebody answered it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace robot {

// Thrown when a window does not come up in time or an action cannot be done.
struct RobotError {
    std::string what;
};

// "/x/y" as Wine sees it ("Z:\x\y"); a Windows path is returned unchanged.
std::string WinPath(const std::string& unixOrWindowsPath);
// An environment variable as a Windows path; RobotError when it is unset.
std::string EnvPath(const char* name);

class Process {
public:
    Process() = default;
    // Starts commandLine in currentDir; RobotError when it cannot be started.
    Process(const std::string& commandLine, const std::string& currentDir);
    ~Process();
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    DWORD Id() const { return id_; }
    HANDLE Handle() const { return handle_; }
    bool Running() const;
    // True when the process ended within timeoutMs.
    bool WaitExit(DWORD timeoutMs);
    DWORD ExitCode() const;
    void Kill();

private:
    HANDLE handle_ = nullptr;
    DWORD id_ = 0;
};

// Top-level windows of a process, visible ones only unless all is true.
std::vector<HWND> TopWindows(DWORD pid, bool all = false);
// Waits for a visible top-level window of pid with this caption (and class,
// when given).
HWND WaitTopWindow(DWORD pid, const std::string& caption, DWORD timeoutMs = 15000,
                   const char* className = nullptr);
// Waits until no visible top-level window of pid has this caption.
bool WaitTopWindowGone(DWORD pid, const std::string& caption, DWORD timeoutMs = 15000);

// A descendant of parent by window text (and class, when given); null if none.
HWND FindChild(HWND parent, const std::string& text, const char* className = nullptr);
HWND NeedChild(HWND parent, const std::string& text, const char* className = nullptr);
// All descendants of parent of this class, in z-order per level.
std::vector<HWND> Children(HWND parent, const char* className);
std::string ClassOf(HWND hwnd);
std::string TextOf(HWND hwnd);
bool Shown(HWND hwnd);  // visible together with all its parents
// Window rectangle relative to the client area of ancestor.
RECT RectIn(HWND hwnd, HWND ancestor);
SIZE ClientSize(HWND hwnd);

void Click(HWND button);
// Types text into an edit as key presses (WM_CHAR each).
void Type(HWND edit, const std::string& text);
// Deletes the edit's whole text as a user would (select all, backspace).
void ClearEdit(HWND edit);
void Close(HWND window);  // the window's close command
// The focused window of the thread that owns hwnd.
HWND FocusOf(HWND hwnd);
// Polls until pred holds; false on timeout.
template <class Pred>
bool WaitFor(Pred pred, DWORD timeoutMs = 15000) {
    DWORD start = GetTickCount();
    for (;;) {
        if (pred()) return true;
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(50);
    }
}

// A message box (#32770 dialog) of a process.
struct MsgBox {
    HWND hwnd = nullptr;
    std::string caption;
    std::string text;
    std::vector<int> buttons;  // control ids of its push buttons (IDYES, IDNO, ...)
};
std::optional<MsgBox> FindMessageBox(DWORD pid);
MsgBox WaitMessageBox(DWORD pid, DWORD timeoutMs = 15000);
// Presses the button with this id (IDYES, IDNO, IDRETRY, IDCANCEL, IDOK) and
// waits until the box is gone.
void Answer(const MsgBox& box, int buttonId);

// The whole screen (the Wine desktop) as a 24-bit BMP file.
bool Screenshot(const std::string& bmpPath);

// Files.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out);
std::vector<std::string> ReadLines(const std::string& path);  // CR LF lines
bool WriteFileBytes(const std::string& path, const std::string& bytes);
// Last-write time in MS-DOS date and time (local time); 0 when unreadable.
uint32_t DosDateTime(const std::string& path);
DWORD Attributes(const std::string& path);  // INVALID_FILE_ATTRIBUTES if absent

// Registry (the process's own view, the one the setup writes).
std::optional<std::string> RegString(HKEY root, const std::string& key, const std::string& name);
bool RegKeyExists(HKEY root, const std::string& key);
bool RegDeleteTree(HKEY root, const std::string& key);

// A shell shortcut's target, description and working directory.
struct Link {
    bool ok = false;
    std::string target, description, workDir;
};
Link ReadLink(const std::string& lnkPath);

// Processes whose executable name matches (case-insensitive), oldest first.
struct ProcessInfo {
    DWORD pid;
    ULONGLONG created;  // FILETIME ticks
};
std::vector<ProcessInfo> ProcessesNamed(const std::string& exeName);
void KillProcesses(const std::string& exeName);

}  // namespace robot
