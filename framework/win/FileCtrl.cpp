/*
 * Wraps Win32 file calls: existence tests by attributes, recursive directory creation, path
 * splitting at the last "\" or ":", and date and time text in the user's locale. TTextFile opens a
 * file for writing and sends each line straight to WriteFile. Write failures become EInOutError,
 * with both disk-full codes reported as "Disk full".
 */
#include "framework/win/FileCtrl.h"

namespace {

DWORD Attributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }

// Splits at a colon as well as at a backslash, so "C:name" yields path "C:" and name "name".
size_t LastDelimiter(const std::string& path) { return path.find_last_of("\\:"); }

using LocaleFormat = int(WINAPI*)(LCID, DWORD, const SYSTEMTIME*, LPCSTR, LPSTR, int);

std::string LocaleText(LocaleFormat format, DWORD flags, const SYSTEMTIME& t) {
    char buf[128];
    // The format functions count the terminating null, hence n - 1. A return of 0 means failure
    // and gives empty text.
    int n = format(LOCALE_USER_DEFAULT, flags, &t, nullptr, buf, sizeof buf);
    return n > 0 ? std::string(buf, n - 1) : std::string();
}

[[noreturn]] void RaiseIoError(DWORD code) {
    if (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL) throw EInOutError("Disk full", code);
    throw EInOutError("I/O error " + std::to_string(code), code);
}

}  // namespace

bool DirectoryExists(const std::string& path) {
    DWORD a = Attributes(path);
    // INVALID_FILE_ATTRIBUTES, returned for a missing or unreadable path, counts as not existing.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(const std::string& path) {
    DWORD a = Attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// For "C:\a\b\", one trailing "\" is dropped, giving "C:\a\b". The parent "C:\a\" recurses as
// "C:\a", whose parent "C:\" recurses as "C:", which exists. Then "C:\a" and "C:\a\b" are created
// in that order.
void ForceDirectories(std::string dir) {
    if (dir.empty()) throw Exception("Unable to create directory");
    if (dir.back() == '\\') dir.pop_back();
    if (dir.empty() || DirectoryExists(dir)) return;
    // The parent is taken from the path without any further trailing "\", so
    // that "C:\a\b\\" still builds C:\a first.
    std::string trimmed = dir;
    while (!trimmed.empty() && trimmed.back() == '\\') trimmed.pop_back();
    std::string parent = ExtractFilePath(trimmed);
    // The parent != trimmed test ends the recursion for a path that is its own parent, such as
    // "C:".
    if (!parent.empty() && parent != trimmed) ForceDirectories(parent);
    CreateDirectoryA(dir.c_str(), nullptr);
}

std::string ExtractFilePath(const std::string& path) {
    size_t p = LastDelimiter(path);
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string ExtractFileName(const std::string& path) {
    size_t p = LastDelimiter(path);
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string DateTimeToStr(const SYSTEMTIME& t) {
    std::string text = LocaleText(GetDateFormatA, DATE_SHORTDATE, t);
    // The time part is added only when some time field is non-zero, so exactly midnight shows the
    // date alone.
    if (t.wHour || t.wMinute || t.wSecond || t.wMilliseconds) text += " " + LocaleText(GetTimeFormatA, 0, t);
    return text;
}

std::string NowText() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return DateTimeToStr(t);
}

void TTextFile::Rewrite(const std::string& path) {
    Close();
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        throw EInOutError(FormatMessage1("Cannot create file %s", path), static_cast<int32_t>(GetLastError()));
    handle_ = h;
    path_ = path;
}

void TTextFile::WriteLine(const std::string& line) {
    // Writing with no open file raises code 103.
    if (!IsOpen()) throw EInOutError("File not open", 103);
    std::string data = line + "\r\n";
    DWORD written = 0;
    if (!WriteFile(handle_, data.data(), static_cast<DWORD>(data.size()), &written, nullptr))
        RaiseIoError(GetLastError());
    // A short write with no error reported is raised as disk full.
    if (written != data.size()) RaiseIoError(ERROR_DISK_FULL);
}

void TTextFile::Close() {
    // The handle is reset, so a second Close, or the destructor after Close, does nothing.
    if (IsOpen()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
}
