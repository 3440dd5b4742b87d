/*
 * Reads the install log named on the command line, asks the user to confirm, then removes what the
 * log records: files from its "Copy: " and "CreateFile: " lines, the emptied folders, and registry
 * entries. Nothing is touched unless the log parses and names a program. Every log line is
 * classified by Classify first. Only files below the log's folder, and shortcuts in the shell
 * folders, are deleted. Registry keys and values go only if they still point at this log or its
 * executables. The steps run in a fixed order, because folders can only go once their files are
 * gone. Counts go into the caller's Tally, and the closing summary and the prompts go through the
 * caller's Prompts.
 */
#include "payload/untandu/Uninstall.h"

#include <string.h>

namespace untandu {
namespace {

const char kUninstallRoot[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const char kAppPathsRoot[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
const char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char kCredentialsKey[] = "Software\\QuorraFTP";
const char* const kFtpKeys[] = {"ftp\\DefaultIcon", "ftp\\shell\\open\\command"};
// Starts with a backslash because SystemSettings strips the trailing one from the Windows folder,
// so Join yields a single separator.
const char kUninstallerName[] = "\\untandu.exe";

// A log larger than this is no install log; refusing it keeps one allocation sane.
const DWORD kMaxLogSize = 16 * 1024 * 1024;
// Size of the scratch buffers for registry strings and SameText; a comparison of kText or more
// bytes always reports a mismatch.
const size_t kText = 1024;
// Names beyond the first eight left-behind files are only counted, and the summary ends that list
// with "...".
const int kLeftNamesShown = 8;

// CreateFileA reports failure as INVALID_HANDLE_VALUE rather than null, so that is the value that
// means "nothing to close".
class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE h_;
};

class RegKey {
public:
    // On failure key_ is reset to null, so the bool test is false and the destructor closes
    // nothing.
    RegKey(HKEY root, const char* path, REGSAM access) {
        if (RegOpenKeyExA(root, path, 0, access, &key_) != ERROR_SUCCESS) key_ = nullptr;
    }
    ~RegKey() {
        if (key_) RegCloseKey(key_);
    }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    HKEY get() const { return key_; }
    explicit operator bool() const { return key_ != nullptr; }

    // A string value (environment references expanded); false when it is
    // missing, of another type or does not fit.
    bool ReadString(const char* name, char* out, DWORD size) const {
        char raw[kText];
        // One byte is held back so the terminator written below always fits, even when the stored
        // string lacks its own.
        DWORD type = 0, bytes = sizeof raw - 1;
        if (RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(raw), &bytes) !=
            ERROR_SUCCESS)
            return false;
        // bytes is at most 1023 here, so this index stays inside raw.
        raw[bytes] = '\0';
        if (type == REG_EXPAND_SZ) {
            // The return value counts the terminator and, when out is too small, gives the size
            // that would be needed; for example size 260 and a need of 300 returns 300, which
            // fails the check.
            DWORD n = ExpandEnvironmentStringsA(raw, out, size);
            return n != 0 && n <= size;
        }
        // The length is measured rather than taken from bytes, because the stored count includes
        // any terminator; a copy needs length + 1 <= size.
        if (type != REG_SZ || static_cast<DWORD>(lstrlenA(raw)) >= size) return false;
        lstrcpyA(out, raw);
        return true;
    }

private:
    HKEY key_ = nullptr;
};

// The log's bytes, owned, with a terminating zero.
class FileData {
public:
    FileData() = default;
    ~FileData() {
        if (data_) HeapFree(GetProcessHeap(), 0, data_);
    }
    FileData(const FileData&) = delete;
    FileData& operator=(const FileData&) = delete;

    // Allocates one extra byte for the terminator. A zero-byte file loads as an empty range, so
    // OpenLog then finds no AppName. When Load fails after the allocation, the buffer stays owned
    // and the destructor frees it.
    bool Load(const char* path) {
        Handle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid()) return false;
        LARGE_INTEGER size;
        // The size limit is checked before the cast, so size_ + 1 cannot wrap a DWORD.
        if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > kMaxLogSize) return false;
        size_ = static_cast<DWORD>(size.QuadPart);
        data_ = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, size_ + 1));
        if (!data_) return false;
        DWORD read = 0;
        if (!ReadFile(file.get(), data_, size_, &read, nullptr) || read != size_) return false;
        data_[size_] = '\0';
        return true;
    }
    const char* begin() const { return data_; }
    const char* end() const { return data_ + size_; }

private:
    char* data_ = nullptr;
    DWORD size_ = 0;
};

// Appends up to its capacity and silently stops there: a closing message
// that is cut short still beats none.
struct Text {
    char buf[4096];
    // Length without the terminator; operator<< keeps it at most 4095.
    size_t len;

    Text() : len(0) { buf[0] = '\0'; }
    Text& operator<<(const char* s) {
        while (*s && len + 1 < sizeof buf) buf[len++] = *s++;
        buf[len] = '\0';
        return *this;
    }
    Text& operator<<(int n) {
        char num[16];
        // Any int takes at most 11 characters, so 16 is enough.
        wsprintfA(num, "%d", n);
        return *this << num;
    }
};

// Points into the FileData buffer and is not zero-terminated; use length.
struct Line {
    const char* text;
    size_t length;
};

class Lines {
public:
    explicit Lines(const FileData& data) : p_(data.begin()), end_(data.end()) {}
    // Splits at '\n' and drops one '\r' before it, so CRLF and LF logs read alike. "A\r\nB" yields
    // "A" then "B". A final newline yields no extra empty line, because p_ then equals end_.
    bool Next(Line& line) {
        if (p_ >= end_) return false;
        const char* nl = static_cast<const char*>(memchr(p_, '\n', end_ - p_));
        const char* stop = nl ? nl : end_;
        line.text = p_;
        line.length = stop - p_;
        if (line.length && line.text[line.length - 1] == '\r') --line.length;
        p_ = nl ? nl + 1 : end_;
        return true;
    }

private:
    const char* p_;
    const char* end_;
};

// Other: the prefix is absent. Value: the text was copied. Bad: the prefix matched but the text
// cannot be used.
enum class Field { Other, Value, Bad };

// The text after prefix when the line starts with it; Bad when that text
// holds a zero byte or does not fit.
Field ReadField(const Line& line, const char* prefix, char* out, size_t size) {
    // Prefixes are matched byte for byte, so case matters here, unlike in SameText.
    size_t p = lstrlenA(prefix);
    if (line.length < p || memcmp(line.text, prefix, p) != 0) return Field::Other;
    size_t n = line.length - p;
    // An embedded zero byte would silently shorten the copied string, so such a line is refused
    // instead.
    if (n >= size || memchr(line.text + p, '\0', n)) return Field::Bad;
    memcpy(out, line.text + p, n);
    out[n] = '\0';
    return Field::Value;
}

// Case-insensitive in the system's code page.
bool SameText(const char* a, const char* b, size_t n) {
    // Copies are needed because CharUpperBuffA converts in place and the inputs are const.
    char x[kText], y[kText];
    if (n >= kText) return false;
    memcpy(x, a, n);
    memcpy(y, b, n);
    CharUpperBuffA(x, static_cast<DWORD>(n));
    CharUpperBuffA(y, static_cast<DWORD>(n));
    return memcmp(x, y, n) == 0;
}
bool EqualText(const char* a, const char* b) {
    size_t n = lstrlenA(a);
    return n == static_cast<size_t>(lstrlenA(b)) && SameText(a, b, n);
}
bool EndsWithText(const char* s, const char* tail) {
    size_t n = lstrlenA(s), t = lstrlenA(tail);
    return n >= t && SameText(s + n - t, tail, t);
}
// Is path the folder dir or something below it?
bool AtOrBelow(const char* path, const char* dir) {
    size_t d = lstrlenA(dir), n = lstrlenA(path);
    if (!SameText(path, dir, d)) return false;
    return n == d || path[d] == '\\';
}

// Fails, leaving out unwritten, unless the joined text plus its terminator fits. Copying nb + 1
// bytes brings b's terminator along.
bool Join(char* out, size_t size, const char* a, const char* b) {
    size_t na = lstrlenA(a), nb = lstrlenA(b);
    if (na + nb >= size) return false;
    memcpy(out, a, na);
    memcpy(out + na, b, nb + 1);
    return true;
}

// Drive-letter or UNC paths only: a relative line would resolve against
// whatever the current directory happens to be.
bool PlainAbsolute(const char* p) {
    bool drive = ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':' &&
                 (p[2] == '\\' || p[2] == '/');
    // Needs a server-name character after the two backslashes, so "\\\" and a bare "\\" are
    // refused.
    bool unc = p[0] == '\\' && p[1] == '\\' && p[2] != '\\' && p[2] != '\0';
    if (!drive && !unc) return false;
    for (const char* c = p; *c; ++c) {
        unsigned char u = static_cast<unsigned char>(*c);
        // Wildcards, device and stream syntax have no place in an install log.
        if (u < 32 || strchr("*?\"<>|", u) || (u == ':' && c != p + 1)) return false;
        if (c == p + 2 && unc && u == '.') return false;
    }
    return true;
}

// The full form of path, with ".." and "." resolved, into out (MAX_PATH).
bool FullPath(const char* path, char* out) {
    // On success the result excludes the terminator; when the buffer is too small it is the size
    // needed. Either way n >= MAX_PATH means it did not fit. out is cleared so callers see an
    // empty string.
    DWORD n = GetFullPathNameA(path, MAX_PATH, out, nullptr);
    if (n == 0 || n >= MAX_PATH) {
        out[0] = '\0';
        return false;
    }
    return true;
}

void DropTrailingBackslash(char* dir) {
    size_t n = lstrlenA(dir);
    // Keeps a lone "\", but "C:\" becomes "C:".
    if (n > 1 && dir[n - 1] == '\\') dir[n - 1] = '\0';
}

// The folder part of a full path, without the last backslash.
void ParentOf(const char* full, char* dir) {
    // Works in place when dir and full are the same buffer, as PruneParents uses it; a path
    // without a backslash is left whole.
    if (dir != full) lstrcpynA(dir, full, MAX_PATH);
    char* slash = strrchr(dir, '\\');
    if (slash) *slash = '\0';
}

// A ".lnk" right in Desktop or SendTo, or anywhere below the Start Menu.
bool InShellFolder(const char* full) {
    if (!EndsWithText(full, ".lnk")) return false;
    char dir[MAX_PATH];
    ParentOf(full, dir);
    // The shell folders are read from the current user's registry on each call. A value that is
    // not plainly absolute, or cannot be resolved, is skipped.
    RegKey key(HKEY_CURRENT_USER, kShellFolders, KEY_QUERY_VALUE);
    if (!key) return false;
    const struct {
        const char* name;
        bool below;
    } folders[] = {{"Desktop", false}, {"SendTo", false}, {"Start Menu", true}, {"Programs", true}};
    for (const auto& f : folders) {
        char value[MAX_PATH], folder[MAX_PATH];
        if (!key.ReadString(f.name, value, sizeof value) || !PlainAbsolute(value) ||
            !FullPath(value, folder))
            continue;
        // Registry values may end with a backslash while ParentOf's result never does; without
        // this no comparison would match.
        DropTrailingBackslash(folder);
        if (f.below ? AtOrBelow(dir, folder) : EqualText(dir, folder)) return true;
    }
    return false;
}

// OpenLog fills every field; data holds the whole log in memory for the later passes.
struct Log {
    FileData data;
    char path[MAX_PATH];  // full
    char dir[MAX_PATH];   // the folder the log is in, no trailing backslash
    char appName[256];
    char regKey[MAX_PATH];
};

enum class LogState { Ok, Unreadable, NoAppName };

// The full path is made before loading, so dir is known and Unreadable covers both a bad path and
// a bad file. The first AppName line that fits wins, and likewise for RegKey.
LogState OpenLog(const char* argument, Log& log) {
    log.appName[0] = log.regKey[0] = '\0';
    if (!FullPath(argument, log.path)) return LogState::Unreadable;
    ParentOf(log.path, log.dir);
    if (!log.data.Load(log.path)) return LogState::Unreadable;
    Lines lines(log.data);
    Line line;
    bool haveRegKey = false;
    while (lines.Next(line)) {
        // A Bad field writes nothing, so a later AppName line can still be taken.
        if (!log.appName[0]) ReadField(line, "AppName: ", log.appName, sizeof log.appName);
        if (!haveRegKey)
            haveRegKey = ReadField(line, "RegKey: ", log.regKey, sizeof log.regKey) == Field::Value;
    }
    return log.appName[0] ? LogState::Ok : LogState::NoAppName;
}

// Calls f(place, full) for every "Copy: " and "CreateFile: " line; full is
// empty for a line that names nothing usable.
template <class F>
void ForEachFileLine(const Log& log, F f) {
    // Each call rescans the whole in-memory log, so it can run several times, and still runs after
    // the log file itself is deleted.
    Lines lines(log.data);
    Line line;
    while (lines.Next(line)) {
        char path[MAX_PATH], full[MAX_PATH];
        Field field = ReadField(line, "Copy: ", path, sizeof path);
        if (field == Field::Other) field = ReadField(line, "CreateFile: ", path, sizeof path);
        if (field == Field::Other) continue;
        full[0] = '\0';
        // Bad lines, too long or holding a zero byte, count as Outside with an empty full path, so
        // they are tallied but never acted on.
        Place place = field == Field::Value ? Classify(path, log.dir, full) : Place::Outside;
        f(place, full);
    }
}

enum class Removal { Gone, Absent, Left };

// Only "not found" errors mean Absent; any other attribute failure, such as access denied, counts
// as Left. A directory is never deleted here.
Removal RemoveFile(const char* full) {
    DWORD attr = GetFileAttributesA(full);
    if (attr == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Removal::Absent
                                                                              : Removal::Left;
    }
    if (attr & FILE_ATTRIBUTE_DIRECTORY) return Removal::Left;
    // The setup gives files their archived attributes; read-only ones are still ours.
    if (attr & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(full, attr & ~FILE_ATTRIBUTE_READONLY);
    if (DeleteFileA(full)) return Removal::Gone;
    // On failure the read-only flag is restored, so the file is left as it was found.
    if (attr & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(full, attr);
    return Removal::Left;
}

// tally refers to the caller's Tally, so counts survive after Uninstall returns.
struct Report {
    Tally& tally;
    Text leftNames;
};

void RemoveFiles(const Log& log, Report& report) {
    ForEachFileLine(log, [&report](Place place, const char* full) {
        if (place == Place::Outside) {
            ++report.tally.linesOutside;
            return;
        }
        switch (RemoveFile(full)) {
        case Removal::Gone: ++report.tally.filesRemoved; break;
        case Removal::Absent: break;
        case Removal::Left:
            // Post-increment counts every left file but lists only those seen while the count is 0
            // to 7.
            if (report.tally.filesLeft++ < kLeftNamesShown) report.leftNames << "\n    " << full;
            break;
        }
    });
}

// Removes the emptied folders between a file and the log's folder; a folder
// that still holds anything ends the climb. Never recursive.
void PruneParents(const char* full, const char* logDir, Tally& tally) {
    // For full "C:\App\a\b\x.dll" and logDir "C:\App", it tries "C:\App\a\b" and then "C:\App\a",
    // and stops at "C:\App" by length. A non-empty folder makes RemoveDirectoryA fail, which ends
    // the climb.
    char dir[MAX_PATH];
    ParentOf(full, dir);
    size_t top = lstrlenA(logDir);
    while (static_cast<size_t>(lstrlenA(dir)) > top && RemoveDirectoryA(dir)) {
        ++tally.foldersRemoved;
        ParentOf(dir, dir);
    }
}

bool IsDirectory(const char* path) {
    DWORD attr = GetFileAttributesA(path);
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

// Runs after RemoveFiles and after the log is deleted, so folders can be empty. Backup goes only
// when empty, and the log's folder is tried last, once its subfolders are gone.
void RemoveFolders(const Log& log, Tally& tally) {
    ForEachFileLine(log, [&log, &tally](Place place, const char* full) {
        if (place == Place::BelowLog) PruneParents(full, log.dir, tally);
    });
    char backup[MAX_PATH];
    if (Join(backup, sizeof backup, log.dir, "\\Backup")) {
        if (RemoveDirectoryA(backup)) ++tally.foldersRemoved;
        tally.backupsKept = IsDirectory(backup);
    }
    if (RemoveDirectoryA(log.dir)) ++tally.foldersRemoved;
    tally.folderKept = IsDirectory(log.dir);
}

// An executable the setup copied right into the log's folder.
bool IsProductExe(const Log& log, Place place, const char* full) {
    // Only a .exe directly inside the log's folder counts; one in a subfolder does not.
    if (place != Place::BelowLog || !EndsWithText(full, ".exe")) return false;
    char dir[MAX_PATH];
    ParentOf(full, dir);
    return EqualText(dir, log.dir);
}

// Does a handler value ("path,0", "path %1", "\"path\" \"%1\"") start with exe?
bool PointsAt(const char* value, const char* exe) {
    while (*value == ' ') ++value;
    // One opening quote is skipped. exe must then be followed by the end, a quote, a comma or a
    // space, so "ftp.exe2" does not match "ftp.exe".
    if (*value == '"') ++value;
    size_t n = lstrlenA(exe);
    if (!SameText(value, exe, n)) return false;
    char next = value[n];
    return next == '\0' || next == '"' || next == ',' || next == ' ';
}

// Does the uninstall command name this very log? The program's part ends at
// its closing quote, or after ".exe" when it is not quoted.
bool NamesLog(const char* command, const char* logPath) {
    const char* rest = command;
    while (*rest == ' ') ++rest;
    if (*rest == '"') {
        rest = strchr(rest + 1, '"');
        if (!rest) return false;
        ++rest;
    } else {
        const char* p = rest;
        for (; *p; ++p)
            if (SameText(p, ".exe", 4)) break;
        if (!*p) return false;
        rest = p + 4;
    }
    char arg[MAX_PATH], full[MAX_PATH];
    return LogArgument(rest, arg, sizeof arg) && FullPath(arg, full) && EqualText(full, logPath);
}

void DeleteKey(HKEY root, const char* path, Tally& tally) {
    // RegDeleteKey refuses a key with subkeys: nothing is removed by recursion.
    if (RegDeleteKeyA(root, path) == ERROR_SUCCESS) ++tally.registryRemoved;
}

// Every key or value goes only while it still belongs to this install: a
// later install elsewhere, or another program, may have taken it over.
void RemoveUninstallEntry(const Log& log, Tally& tally) {
    char path[MAX_PATH + 64];
    // A backslash in appName would reach a deeper key, so such a name removes nothing.
    if (strchr(log.appName, '\\') || !Join(path, sizeof path, kUninstallRoot, log.appName)) return;
    {
        RegKey key(HKEY_LOCAL_MACHINE, path, KEY_QUERY_VALUE);
        char command[kText];
        if (!key || !key.ReadString("UninstallString", command, sizeof command) ||
            !NamesLog(command, log.path))
            return;
    }
    DeleteKey(HKEY_LOCAL_MACHINE, path, tally);
}

void RemoveAppPaths(const Log& log, Tally& tally) {
    ForEachFileLine(log, [&log, &tally](Place place, const char* full) {
        if (!IsProductExe(log, place, full)) return;
        char path[MAX_PATH + 64];
        // The key is named after the exe's file name, and its default value must resolve to
        // exactly this exe.
        if (!Join(path, sizeof path, kAppPathsRoot, strrchr(full, '\\') + 1)) return;
        {
            RegKey key(HKEY_LOCAL_MACHINE, path, KEY_QUERY_VALUE);
            char value[MAX_PATH], target[MAX_PATH];
            if (!key || !key.ReadString("", value, sizeof value) || !FullPath(value, target) ||
                !EqualText(target, full))
                return;
        }
        DeleteKey(HKEY_LOCAL_MACHINE, path, tally);
    });
}

// The setup only wrote into "ftp" keys it found: the values go, the keys stay.
void RemoveFtpHandler(const Log& log, Tally& tally) {
    for (const char* path : kFtpKeys) {
        // Opened for writing too, because only the key's default value is deleted; RegDeleteValueA
        // with a null name removes that value.
        RegKey key(HKEY_CLASSES_ROOT, path, KEY_QUERY_VALUE | KEY_SET_VALUE);
        char value[kText];
        if (!key || !key.ReadString("", value, sizeof value)) continue;
        bool ours = false;
        // The handler value is ours only if it starts with an executable this log copied into its
        // own folder.
        ForEachFileLine(log, [&](Place place, const char* full) {
            if (IsProductExe(log, place, full) && PointsAt(value, full)) ours = true;
        });
        if (ours && RegDeleteValueA(key.get(), nullptr) == ERROR_SUCCESS) ++tally.registryRemoved;
    }
}

void RemoveRegistryEntries(const Log& log, Tally& tally) {
    RemoveUninstallEntry(log, tally);
    RemoveAppPaths(log, tally);
    RemoveFtpHandler(log, tally);
    // An empty or different RegKey line leaves the credentials key alone; a key with subkeys also
    // stays, as DeleteKey notes.
    if (EqualText(log.regKey, kCredentialsKey)) DeleteKey(HKEY_CURRENT_USER, kCredentialsKey, tally);
}

// The running uninstaller cannot delete itself; Windows does at the next start.
void ScheduleUninstaller(const Settings& settings, Tally& tally) {
    char path[MAX_PATH];
    // An empty windowsDir means SystemSettings could not get the folder, so nothing is scheduled.
    if (!settings.windowsDir[0] || !Join(path, sizeof path, settings.windowsDir, kUninstallerName))
        return;
    DWORD attr = GetFileAttributesA(path);
    if (attr == INVALID_FILE_ATTRIBUTES || (attr & FILE_ATTRIBUTE_DIRECTORY)) return;
    // MoveFileExA with a null target and the delay flag marks the file for deletion at the next
    // restart.
    tally.uninstallerScheduled = MoveFileExA(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}

const char* Plural(int n, const char* one, const char* many) { return n == 1 ? one : many; }

// The first sentence is always written. The "Left in place" part appears only when a file, an
// outside line, the Backup folder or the log's folder remained.
void Summarize(const Log& log, const Report& report, Text& text) {
    const Tally& t = report.tally;
    bool leftSomething = t.filesLeft || t.linesOutside || t.backupsKept || t.folderKept;
    text << log.appName << " has been removed from your computer.\n\nRemoved: " << t.filesRemoved
         << Plural(t.filesRemoved, " file, ", " files, ") << t.foldersRemoved
         << Plural(t.foldersRemoved, " folder and ", " folders and ") << t.registryRemoved
         << Plural(t.registryRemoved, " registry entry.", " registry entries.");
    if (!leftSomething) return;
    text << "\n\nLeft in place:";
    if (t.filesLeft) {
        text << "\n- " << t.filesLeft
             << Plural(t.filesLeft, " file that is in use or protected:",
                       " files that are in use or protected:")
             << report.leftNames.buf;
        // Shown when more files were left than leftNames lists.
        if (t.filesLeft > kLeftNamesShown) text << "\n    ...";
    }
    if (t.linesOutside)
        text << "\n- " << t.linesOutside
             << Plural(t.linesOutside, " file of the install log that lies outside ",
                       " files of the install log that lie outside ")
             << log.dir << " and the shortcut folders; not touched.";
    if (t.backupsKept) text << "\n- Your backups, in " << log.dir << "\\Backup.";
    if (t.folderKept) text << "\n- The folder " << log.dir << ", which still holds other files.";
}

}  // namespace

bool Prompts::Ask(const char* text, const char* caption) {
    // With no owner window, MB_SETFOREGROUND brings the box to the front.
    return MessageBoxA(nullptr, text, caption, MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND) ==
           IDYES;
}
void Prompts::Tell(const char* text, const char* caption) {
    MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}
void Prompts::Fail(const char* text, const char* caption) {
    MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

Settings SystemSettings() {
    Settings s;
    // GetWindowsDirectoryA returns the size needed when the buffer is too small, so both failure
    // and truncation leave windowsDir empty.
    UINT n = GetWindowsDirectoryA(s.windowsDir, sizeof s.windowsDir);
    if (n == 0 || n >= sizeof s.windowsDir) s.windowsDir[0] = '\0';
    DropTrailingBackslash(s.windowsDir);
    return s;
}

// A quoted argument runs to its closing quote or the end. An unquoted one takes the rest of the
// line without trailing blanks, so "C:\My App\install.log" survives unquoted. Empty or too long
// returns false with path empty.
bool LogArgument(const char* commandLine, char* path, size_t size) {
    path[0] = '\0';
    if (!commandLine) return false;
    const char* begin = commandLine;
    while (*begin == ' ' || *begin == '\t') ++begin;
    const char* end;
    if (*begin == '"') {
        end = ++begin;
        while (*end && *end != '"') ++end;
    } else {
        end = begin + lstrlenA(begin);
        while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r' || end[-1] == '\n'))
            --end;
    }
    size_t n = end - begin;
    if (n == 0 || n >= size) return false;
    memcpy(path, begin, n);
    path[n] = '\0';
    return true;
}

Place Classify(const char* path, const char* logDir, char* full) {
    full[0] = '\0';
    if (!PlainAbsolute(path) || !FullPath(path, full)) return Place::Outside;
    size_t d = lstrlenA(logDir);
    // The path must go on past logDir and a backslash, so the log's folder itself, or "C:\App2"
    // for "C:\App", is never BelowLog.
    if (static_cast<size_t>(lstrlenA(full)) > d + 1 && full[d] == '\\' && SameText(full, logDir, d))
        return Place::BelowLog;
    if (InShellFolder(full)) return Place::Shortcut;
    return Place::Outside;
}

Outcome Uninstall(const char* commandLine, Prompts& prompts, const Settings& settings,
                  Tally& tally) {
    // Reset first, so counts from an earlier call never leak into this one.
    tally = Tally{};
    char argument[MAX_PATH];
    Log log;
    LogState state = LogArgument(commandLine, argument, sizeof argument)
                         ? OpenLog(argument, log)
                         : LogState::Unreadable;
    if (state != LogState::Ok) {
        // Shows the parsed argument when there is one, and otherwise the raw command line.
        const char* shown = argument[0] ? argument : (commandLine ? commandLine : "");
        Text text;
        if (state == LogState::Unreadable)
            text << "The install log \"" << shown << "\" cannot be read.";
        else
            text << "\"" << shown << "\" is not an install log: it names no program.";
        prompts.Fail((text << "\n\nNothing has been removed.").buf, "Uninstall");
        return Outcome::BadLog;
    }

    char caption[300];
    // appName holds at most 255 characters, and 255 + 10 for " Uninstall" stays under 300, so this
    // Join always fits.
    Join(caption, sizeof caption, log.appName, " Uninstall");
    Text question;
    question << "Are you sure you want to completely remove " << log.appName
             << " and all of its components?";
    if (!prompts.Ask(question.buf, caption)) return Outcome::Declined;

    Report report{tally, Text()};
    RemoveFiles(log, report);
    // The log is deleted after its files, and the later passes still read it from memory. If it
    // cannot be deleted it is listed with the left files.
    switch (RemoveFile(log.path)) {
    case Removal::Gone: tally.logRemoved = true; break;
    case Removal::Absent: break;
    case Removal::Left:
        if (tally.filesLeft++ < kLeftNamesShown) report.leftNames << "\n    " << log.path;
        break;
    }
    // Folders go only after their files and the log, the registry after that, and the
    // uninstaller's own removal last.
    RemoveFolders(log, tally);
    RemoveRegistryEntries(log, tally);
    ScheduleUninstaller(settings, tally);

    Text summary;
    Summarize(log, report, summary);
    prompts.Tell(summary.buf, caption);
    return Outcome::Removed;
}

}  // namespace untandu
