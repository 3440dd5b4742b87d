// The file-system controls: directory label, drive list, directory list.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "framework/win/Controls.h"
#include "framework/win/WinInternal.h"

using namespace zoakwin;

namespace {

// Converts through unsigned char so that a byte above 127 never reaches std::tolower as a negative
// value. Both controls store drive letters lowercase, so comparing them ignores case.
char LowerDrive(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Compares lengths first and then compares with lstrcmpiA, ignoring case. SetDirectory uses it to
// skip a path that differs from the current one only in case.
bool SameTextNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

// Appends a backslash unless one is already last, so "C:\" stays as it is and "C:\a" becomes
// "C:\a\". An empty string becomes "\".
std::string WithBackslash(const std::string& s) {
    return !s.empty() && s.back() == '\\' ? s : s + '\\';
}

// Gives the pixel width of s in whatever font is selected into dc. If the call fails, size stays
// zeroed and 0 comes back.
int TextWidth(HDC dc, const std::string& s) {
    SIZE size = {};
    GetTextExtentPoint32A(dc, s.c_str(), static_cast<int>(s.size()), &size);
    return size.cx;
}

// Empty when the call fails (n is 0) or when the path does not fit. In that case n is the size
// needed, which is at least sizeof buf.
std::string CurrentDirectory() {
    char buf[MAX_PATH + 1] = {};
    DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
    return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

}  // namespace

// ---------------------------------------------------------------- TDirLabel

std::string MinimizePath(HDC dc, const std::string& path, int maxWidth) {
    // A path that already fits is returned unchanged, and no splitting is done.
    if (TextWidth(dc, path) <= maxWidth) return path;
    // head: drive and leading separators; parts: the names after it.
    size_t start = 0;
    // Sets the head. For "C:\Windows\System32\drivers", start goes to 2 and then to 3 past the
    // backslash, so head is "C:\" and parts are Windows, System32, drivers. For "\\srv\share",
    // head is "\\".
    if (path.size() >= 2 && path[1] == ':') start = 2;
    while (start < path.size() && path[start] == '\\') ++start;
    std::string head = path.substr(0, start);
    std::vector<std::string> parts;
    // Uses i <= size so that the last name is taken too. Doubled backslashes give empty segments,
    // and the j > i test skips them.
    for (size_t i = start; i <= path.size();) {
        size_t j = path.find('\\', i);
        if (j == std::string::npos) j = path.size();
        if (j > i) parts.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    // A path that is only a head, such as "C:\", has nothing to shorten.
    if (parts.empty()) return path;
    const std::string& name = parts.back();
    // Adds a separator to a bare head such as "C:", so that "..." is not glued to the drive.
    if (!head.empty() && head.back() != '\\') head += '\\';
    // Drop leading directories one by one while keeping the tail.
    for (size_t drop = 1; drop < parts.size(); ++drop) {
        // Traced with the parts above: drop 1 tries "C:\...\System32\drivers", and drop 2 tries
        // "C:\...\drivers". The first candidate that fits wins, so as many leading directories as
        // possible are kept.
        std::string s = head + "...\\";
        for (size_t k = drop; k + 1 < parts.size(); ++k) s += parts[k] + '\\';
        s += name;
        if (TextWidth(dc, s) <= maxWidth) return s;
    }
    // Used when even the head plus "...\" plus the name is too wide. The head is dropped here.
    std::string s = "...\\" + name;
    if (TextWidth(dc, s) <= maxWidth) return s;
    // The bare name is the last resort and is returned even if it is still wider than maxWidth.
    return name;
}

// With the accelerator character off, an "&" in a directory name shows literally. With AutoSize
// off, the width stays fixed, and DisplayText shortens the path to that width.
TDirLabel::TDirLabel(TWinControl* parent) : TLabel(parent, "TDirLabel") {
    SetShowAccelChar(false);
    SetAutoSize(false);
}

// The full path is kept in dirName_. DisplayText shortens it against the label's width at the
// moment it is called, so a resize needs no new SetDirName.
void TDirLabel::SetDirName(const std::string& dirName) {
    dirName_ = dirName;
    SetCaption(dirName);
}

std::string TDirLabel::DisplayText(HDC dc) const { return MinimizePath(dc, dirName_, Width()); }

// ---------------------------------------------------------------- TDriveComboBox

TDriveComboBox::TDriveComboBox(TWinControl* parent) : TWinControl(parent) {
    tabStop_ = true;
    color_ = clWindow;
    SetBoundsQuiet(0, 0, 145, 21);
    // CBS_DROPDOWNLIST has no editable text, so a selection can only be one of the listed drives.
    CreateHandle("COMBOBOX", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, false);
    std::string cwd = CurrentDirectory();
    // drive_ is 0 when the current directory has no drive letter, for example a UNC path or a
    // failed query. SelectDrive then finds no match and clears the selection.
    drive_ = cwd.size() >= 2 && cwd[1] == ':' ? LowerDrive(cwd[0]) : 0;
    FillDrives();
    SelectDrive();
}

// letters_ runs parallel to the list rows: row i is drive letters_[i]. This holds because the
// style has no CBS_SORT, so CB_ADDSTRING appends in order. Both are cleared together before
// refilling.
void TDriveComboBox::FillDrives() {
    SendMessageA(handle_, CB_RESETCONTENT, 0, 0);
    letters_.clear();
    DWORD mask = GetLogicalDrives();
    // Suppresses the system's critical-error box while the drives are queried. The old mode is
    // restored after the loop.
    UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    for (int i = 0; i < 26; ++i) {
        // Bit i of the mask is drive 'a' + i. For example, mask 0x0C gives c and d.
        if (!(mask & (1u << i))) continue;
        char letter = static_cast<char>('a' + i);
        // Builds the root form "X:\" that GetDriveTypeA and GetVolumeInformationA take.
        char root[4] = {static_cast<char>('A' + i), ':', '\\', 0};
        std::string text = std::string(1, letter) + ":";
        // Volume names only of fixed drives: asking a floppy or CD drive waits.
        if (GetDriveTypeA(root) == DRIVE_FIXED) {
            char label[MAX_PATH + 1] = {};
            // The volume label is appended only when the call succeeds and the label is non-empty,
            // giving for example "c: [Data]". Otherwise the row is just "c:".
            if (GetVolumeInformationA(root, label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0) &&
                label[0])
                text += std::string(" [") + label + "]";
        }
        letters_.push_back(letter);
        SendMessageA(handle_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    SetErrorMode(oldMode);
}

// Passing index -1 to CB_SETCURSEL clears the selection when drive_ is not in letters_.
void TDriveComboBox::SelectDrive() {
    auto it = std::find(letters_.begin(), letters_.end(), drive_);
    WPARAM index = it == letters_.end() ? static_cast<WPARAM>(-1) : static_cast<WPARAM>(it - letters_.begin());
    SendMessageA(handle_, CB_SETCURSEL, index, 0);
}

void TDriveComboBox::Change() {
    if (OnChange) OnChange(this);
}

// Setting the same drive in a different case does nothing and fires no event. Otherwise the
// selection follows and OnChange fires.
void TDriveComboBox::SetDrive(char drive) {
    drive = LowerDrive(drive);
    if (drive == drive_) return;
    drive_ = drive;
    SelectDrive();
    Change();
}

// Fires OnChange once on first show, so handlers assigned after construction still learn the
// starting drive.
void TDriveComboBox::FirstShown() { Change(); }

bool TDriveComboBox::Notify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // CB_GETCURSEL returns CB_ERR, which is -1, when nothing is selected. The bounds check also
    // guards against a row with no letter.
    if (msg == WM_COMMAND && HIWORD(wParam) == CBN_SELCHANGE) {
        LRESULT i = SendMessageA(handle_, CB_GETCURSEL, 0, 0);
        if (i >= 0 && i < static_cast<LRESULT>(letters_.size())) {
            // The user's pick: the click still sees the old drive.
            if (OnClick) OnClick(this);
            SetDrive(letters_[static_cast<size_t>(i)]);
            Change();
        }
        // Every selection change counts as handled and returns 0. Other messages go to the base
        // class.
        result = 0;
        return true;
    }
    return TWinControl::Notify(msg, wParam, lParam, result);
}

// ---------------------------------------------------------------- TDirectoryListBox

TDirectoryListBox::TDirectoryListBox(TWinControl* parent) : TWinControl(parent) {
    tabStop_ = true;
    color_ = clWindow;
    SetBoundsQuiet(0, 0, 145, 97);
    // With LBS_OWNERDRAWFIXED and LBS_HASSTRINGS, the list box keeps the names while DrawItem
    // paints every row. LBS_NOINTEGRALHEIGHT keeps the height that was set instead of rounding it
    // to whole rows.
    CreateHandle("LISTBOX",
                 WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS |
                     LBS_NOINTEGRALHEIGHT,
                 WS_EX_CLIENTEDGE, false);
    // Sets every row to itemHeight_. WM_MEASUREITEM in Notify answers with the same value.
    SendMessageA(handle_, LB_SETITEMHEIGHT, 0, itemHeight_);
    // The list starts at the process's current directory.
    directory_ = CurrentDirectory();
    drive_ = directory_.size() >= 2 && directory_[1] == ':' ? LowerDrive(directory_[0]) : 0;
    ReadDirectory();
}

void TDirectoryListBox::SetItemHeight(int h) {
    itemHeight_ = h;
    SendMessageA(handle_, LB_SETITEMHEIGHT, 0, h);
    InvalidateRect(handle_, nullptr, TRUE);
}

// Changes the process-wide current directory, not only this control's view. On failure it throws
// EInOutError with the system message and code, and leaves directory_, the rows and OnChange
// untouched.
void TDirectoryListBox::SetDirectory(const std::string& path) {
    if (SameTextNoCase(path, directory_)) return;
    if (!SetCurrentDirectoryA(path.c_str())) {
        DWORD code = GetLastError();
        throw EInOutError(SysErrorMessage(code), static_cast<int32_t>(code));
    }
    // Reads the directory back rather than storing path, so a relative input such as ".." ends up
    // as the full path the system resolved.
    directory_ = CurrentDirectory();
    drive_ = directory_.size() >= 2 && directory_[1] == ':' ? LowerDrive(directory_[0]) : 0;
    ReadDirectory();
    if (OnChange) OnChange(this);
}

// GetFullPathNameA on a bare "D:" yields that drive's current directory for the process, for
// example "D:\work". The root "D:\" is used when that call fails.
void TDirectoryListBox::SetDrive(char drive) {
    drive = LowerDrive(drive);
    if (drive == drive_) return;
    // The drive's own current directory (its root when it has none).
    char drivePath[3] = {static_cast<char>(std::toupper(static_cast<unsigned char>(drive))), ':', 0};
    char full[MAX_PATH + 1] = {};
    DWORD n = GetFullPathNameA(drivePath, sizeof full, full, nullptr);
    SetDirectory(n > 0 && n < sizeof full ? std::string(full, n) : std::string(drivePath) + "\\");
}

// items_ and the list rows match index by index. For "C:\a\b" the rows are "C:\" at level 0, "a"
// (C:\a) at level 1 and "b" (C:\a\b) at level 2, all open, followed by b's children at level 3.
void TDirectoryListBox::ReadDirectory() {
    items_.clear();
    // The root, each parent, the directory itself, then its children.
    size_t start = 0;
    if (directory_.size() >= 2 && directory_[1] == ':') start = 2;
    while (start < directory_.size() && directory_[start] == '\\') ++start;
    std::string path = directory_.substr(0, start);
    if (path.empty() || path.back() != '\\') path += '\\';
    items_.push_back({path, path, 0, true});
    int level = 0;
    for (size_t i = start; i < directory_.size();) {
        size_t j = directory_.find('\\', i);
        if (j == std::string::npos) j = directory_.size();
        if (j > i) {
            std::string name = directory_.substr(i, j - i);
            // At level 0, path is the root and already ends in "\". Each later level adds its own
            // separator.
            path = (level == 0 ? path : path + '\\') + name;
            items_.push_back({name, path, ++level, true});
        }
        i = j + 1;
    }
    // The index of the directory's own row. It is selected once the rows are rebuilt.
    int current = static_cast<int>(items_.size()) - 1;
    std::vector<Item> children;
    WIN32_FIND_DATAA fd;
    // Adds a trailing backslash so that both the "*.*" pattern and the child paths join correctly,
    // even at a root.
    std::string base = WithBackslash(directory_);
    HANDLE h = FindFirstFileA((base + "*.*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            // Only visible subdirectories become rows. Files, hidden or system entries, "." and
            // ".." are skipped.
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
            if (fd.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
            if (!std::strcmp(fd.cFileName, ".") || !std::strcmp(fd.cFileName, "..")) continue;
            // Kept sorted by name as they come (few; no sort code in the binary).
            auto at = children.begin();
            while (at != children.end() && lstrcmpiA(at->name.c_str(), fd.cFileName) <= 0) ++at;
            // Inserts after every existing name that compares less than or equal ignoring case, so
            // equal names keep the order in which they were found.
            children.insert(at, Item{fd.cFileName, base + fd.cFileName, level + 1, false});
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    items_.insert(items_.end(), children.begin(), children.end());

    // Turns redrawing off while the rows are rebuilt. After turning it back on, the control is
    // invalidated so that it repaints once.
    SendMessageA(handle_, WM_SETREDRAW, FALSE, 0);
    SendMessageA(handle_, LB_RESETCONTENT, 0, 0);
    for (const Item& it : items_)
        SendMessageA(handle_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(it.name.c_str()));
    SendMessageA(handle_, LB_SETCURSEL, static_cast<WPARAM>(current), 0);
    SendMessageA(handle_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(handle_, nullptr, TRUE);
}

// Opens the selected row's path, which may be the root, a parent, a child, or the current
// directory itself (SetDirectory ignores that one). Errors from SetDirectory reach the caller.
void TDirectoryListBox::OpenCurrent() {
    LRESULT i = SendMessageA(handle_, LB_GETCURSEL, 0, 0);
    if (i >= 0 && i < static_cast<LRESULT>(items_.size())) SetDirectory(items_[static_cast<size_t>(i)].path);
}

void TDirectoryListBox::DrawItem(const DRAWITEMSTRUCT& di) {
    // itemID is -1 when an empty list draws its focus, and rows beyond items_ have no data.
    // Neither is drawn.
    if (di.itemID == static_cast<UINT>(-1) || di.itemID >= items_.size()) return;
    const Item& it = items_[di.itemID];
    HDC dc = di.hDC;
    RECT r = di.rcItem;
    bool selected = (di.itemState & ODS_SELECTED) != 0;
    FillRect(dc, &r, BrushOf(clWindow));
    // Indents 8 pixels per level. The folder is 13 pixels wide and the text starts 17 pixels after
    // x. At level 2 the folder starts at left + 18 and the text at left + 35.
    int x = r.left + 2 + it.level * 8;
    int cy = (r.top + r.bottom) / 2;
    // A small folder: tab and body, open ones lighter.
    COLORREF body = it.open ? RGB(255, 255, 160) : RGB(224, 192, 64);
    FillSolid(dc, RECT{x, cy - 5, x + 6, cy - 3}, RGB(128, 96, 0));
    FillSolid(dc, RECT{x, cy - 3, x + 13, cy + 5}, RGB(128, 96, 0));
    FillSolid(dc, RECT{x + 1, cy - 2, x + 12, cy + 4}, body);
    RECT tr{x + 17, r.top, r.right, r.bottom};
    SavedDC saved(dc);
    SelectObject(dc, FontHandle(font_));
    SIZE size = {};
    GetTextExtentPoint32A(dc, it.name.c_str(), static_cast<int>(it.name.size()), &size);
    // The highlight covers only the text plus a small margin and is clipped to the row's right
    // edge. The focus rectangle uses the same area.
    RECT hl{tr.left - 1, r.top, std::min<LONG>(tr.left + size.cx + 2, r.right), r.bottom};
    if (selected) FillRect(dc, &hl, BrushOf(clHighlight));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(selected ? clHighlightText : font_.Color));
    DrawTextA(dc, it.name.c_str(), -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (di.itemState & ODS_FOCUS) DrawFocusRect(dc, &hl);
}

bool TDirectoryListBox::Notify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
        case WM_COMMAND:
            // Double-click opens the row. Every WM_COMMAND is consumed here, whatever its code.
            if (HIWORD(wParam) == LBN_DBLCLK) OpenCurrent();
            result = 0;
            return true;
        case WM_DRAWITEM:
            DrawItem(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
            result = TRUE;
            return true;
        case WM_MEASUREITEM:
            // All rows share itemHeight_, matching the fixed owner-draw style.
            reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = static_cast<UINT>(itemHeight_);
            result = TRUE;
            return true;
        default:
            return TWinControl::Notify(msg, wParam, lParam, result);
    }
}

LRESULT TDirectoryListBox::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Enter opens the selected row and is not passed on to the base window procedure.
    if (msg == WM_KEYDOWN && wParam == VK_RETURN) {
        OpenCurrent();
        return 0;
    }
    return TWinControl::WndProc(msg, wParam, lParam);
}
