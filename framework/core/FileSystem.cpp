/*
 * Implements the file stream and the file queries twice, with Win32 calls on Windows and POSIX
 * calls elsewhere, and picks one set at compile time. Both sets give the same results: attribute
 * bits in Win32 form, MS-DOS packed dates in local time, EInOutError carrying the system's error
 * code, and EFCreateError or EFOpenError from the stream constructor. The POSIX set turns
 * backslashes into slashes before every path call and treats a clear owner write bit as read-only.
 * IsExistingDirectory and IsExistingFile are built on GetFileAttrs, so they behave the same on
 * both.
 */
#include "framework/core/FileSystem.h"

#include <string>

// The message is "I/O error " followed by the code in decimal, so code 5 gives "I/O error 5" and
// ErrorCode 5.
static EInOutError IoError(int code) {
    return EInOutError("I/O error " + std::to_string(code), code);
}

#ifdef _WIN32
#include <windows.h>

static HANDLE AsHandle(void* h) { return static_cast<HANDLE>(h); }

TFileStream::TFileStream(const std::string& path, TFileMode mode) {
    if (mode == TFileMode::fmCreate) {
        // Windows refuses to replace a read-only file; Wine run as root would not.
        const DWORD existing = GetFileAttributesA(path.c_str());
        // A directory never counts as read-only here, so CreateFileA is still tried on it and
        // fails on its own.
        const bool readOnly = existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_READONLY) &&
                              !(existing & FILE_ATTRIBUTE_DIRECTORY);
        // A read-only file never reaches CreateFileA, so it is left untouched and EFCreateError is
        // raised. Share mode 0 keeps other openers out while the stream is open.
        handle_ = readOnly ? INVALID_HANDLE_VALUE
                           : CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE) throw EFCreateError(FormatMessage1("Cannot create file %s", path));
    } else {
        // FILE_SHARE_READ lets other readers open the file at the same time; writers are refused.
        handle_ = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE) throw EFOpenError(FormatMessage1("Cannot open file %s", path));
    }
}

TFileStream::~TFileStream() { CloseHandle(AsHandle(handle_)); }

int32_t TFileStream::Read(void* buffer, int32_t count) {
    DWORD n = 0;
    // There is a single ReadFile call, so a short count can come back before the end. A count of
    // zero or less, or a failed call, gives 0.
    if (count <= 0 || !ReadFile(AsHandle(handle_), buffer, static_cast<DWORD>(count), &n, nullptr)) return 0;
    return static_cast<int32_t>(n);
}

int32_t TFileStream::Write(const void* buffer, int32_t count) {
    DWORD n = 0;
    // There is a single WriteFile call, and the return is what the system reports as written. A
    // count of zero or less, or a failure, gives 0.
    if (count <= 0 || !WriteFile(AsHandle(handle_), buffer, static_cast<DWORD>(count), &n, nullptr)) return 0;
    return static_cast<int32_t>(n);
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    // The table is indexed by TSeekOrigin, so its order must match the enum: Beginning, Current,
    // End.
    static const DWORD methods[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
    LARGE_INTEGER distance, result;
    distance.QuadPart = offset;
    // When the seek is refused, for example for a negative target, the position is left as it was
    // and that position is reported.
    if (!SetFilePointerEx(AsHandle(handle_), distance, &result, methods[static_cast<int>(origin)])) {
        distance.QuadPart = 0;
        SetFilePointerEx(AsHandle(handle_), distance, &result, FILE_CURRENT);
    }
    return result.QuadPart;
}

bool TFileStream::SetDosDate(int32_t dosDateTime) {
    FILETIME local, utc;
    uint32_t v = static_cast<uint32_t>(dosDateTime);
    // The high word is the DOS date and the low word the time. The value is taken as local time
    // and turned to UTC. Only the last-write time is set, because creation and access are passed
    // as null.
    return DosDateTimeToFileTime(static_cast<WORD>(v >> 16), static_cast<WORD>(v), &local) &&
           LocalFileTimeToFileTime(&local, &utc) && SetFileTime(AsHandle(handle_), nullptr, nullptr, &utc);
}

uint32_t GetFileAttrs(const std::string& path) { return GetFileAttributesA(path.c_str()); }

bool SetFileAttrs(const std::string& path, uint32_t attributes) {
    return SetFileAttributesA(path.c_str(), attributes) != 0;
}

void CreateDir(const std::string& path) {
    if (!CreateDirectoryA(path.c_str(), nullptr)) throw IoError(static_cast<int>(GetLastError()));
}

bool DeleteFileAt(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

int64_t DiskFreeBytes(const std::string& root) {
    DWORD sectorsPerCluster, bytesPerSector, freeClusters, totalClusters;
    // An empty root passes null, which asks about the current drive.
    if (!GetDiskFreeSpaceA(root.empty() ? nullptr : root.c_str(), &sectorsPerCluster, &bytesPerSector,
                           &freeClusters, &totalClusters))
        return -1;
    // The first factor is widened to 64 bits before multiplying. For example 8 sectors × 512 bytes
    // × 1,000,000 clusters is 4,096,000,000, which would overflow 32 bits.
    return static_cast<int64_t>(sectorsPerCluster) * bytesPerSector * freeClusters;
}

int64_t FileSizeOf(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw IoError(static_cast<int>(GetLastError()));
    LARGE_INTEGER size;
    BOOL ok = GetFileSizeEx(h, &size);
    // The error code is taken before CloseHandle so that the close cannot replace it.
    DWORD error = GetLastError();
    CloseHandle(h);
    if (!ok) throw IoError(static_cast<int>(error));
    return size.QuadPart;
}

int32_t FileDosDate(const std::string& path) {
    // Sharing write access lets a file that another program has open for writing still be dated.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 0;
    FILETIME utc, local;
    WORD date = 0, time = 0;
    if (GetFileTime(h, nullptr, nullptr, &utc) && FileTimeToLocalFileTime(&utc, &local) &&
        !FileTimeToDosDateTime(&local, &date, &time)) {
        date = (1 << 5) | 1;
        time = 0;
    }
    CloseHandle(h);
    return static_cast<int32_t>((static_cast<uint32_t>(date) << 16) | time);
}

#else
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

// Turns every backslash into a slash, so "dir\\a.txt" becomes "dir/a.txt".
static std::string Native(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// Only the owner's write bit counts; group and other bits are ignored.
static bool ReadOnlyMode(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

TFileStream::TFileStream(const std::string& path, TFileMode mode) {
    std::string p = Native(path);
    if (mode == TFileMode::fmCreate) {
        // Root ignores permission bits; a read-only file must still refuse replacement.
        struct stat st;
        fd_ = -1;
        // open runs only when the path does not exist, is not a regular file, or has the owner
        // write bit set. A read-only regular file keeps fd_ at -1 and raises EFCreateError even
        // for root. Mode 0666 is further reduced by the process umask.
        if (stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !ReadOnlyMode(st))
            fd_ = open(p.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0) throw EFCreateError(FormatMessage1("Cannot create file %s", path));
    } else {
        fd_ = open(p.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        // open on a directory can succeed with O_RDONLY, so fstat rejects directories here.
        // Failure to stat also counts as failure to open.
        if (fd_ >= 0 && (fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode))) {
            close(fd_);
            fd_ = -1;
        }
        if (fd_ < 0) throw EFOpenError(FormatMessage1("Cannot open file %s", path));
    }
}

TFileStream::~TFileStream() { close(fd_); }

int32_t TFileStream::Read(void* buffer, int32_t count) {
    int32_t total = 0;
    // The loop runs until count bytes have come, retrying after signal interruptions. It stops at
    // end of file or on an error, so a short total means end or failure. A count of zero or less
    // returns 0.
    while (total < count) {
        ssize_t n = read(fd_, static_cast<char*>(buffer) + total, static_cast<size_t>(count - total));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += static_cast<int32_t>(n);
    }
    return total;
}

int32_t TFileStream::Write(const void* buffer, int32_t count) {
    int32_t total = 0;
    // Loops over partial writes and EINTR the same way as Read; a short total means the system
    // stopped accepting bytes.
    while (total < count) {
        ssize_t n = write(fd_, static_cast<const char*>(buffer) + total, static_cast<size_t>(count - total));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += static_cast<int32_t>(n);
    }
    return total;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    // Indexed by TSeekOrigin and must follow the enum's order.
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    off_t r = lseek(fd_, static_cast<off_t>(offset), whence[static_cast<int>(origin)]);
    // A refused seek leaves the offset unchanged, and the current offset is returned instead.
    if (r < 0) r = lseek(fd_, 0, SEEK_CUR);
    return r;
}

bool TFileStream::SetDosDate(int32_t dosDateTime) {
    uint32_t v = static_cast<uint32_t>(dosDateTime);
    unsigned date = v >> 16, time = v & 0xFFFF;
    struct tm tm = {};
    // DOS years count from 1980 in bits 9–15, while tm_year counts from 1900, hence the 80. The
    // month is in bits 5–8 and one-based, the day in bits 0–4. The time word holds the hour in
    // bits 11–15, the minute in bits 5–10 and seconds/2 in bits 0–4. For example, date word 0x21
    // gives tm_year 80, month index 0 and day 1.
    tm.tm_year = static_cast<int>(date >> 9) + 80;
    tm.tm_mon = static_cast<int>((date >> 5) & 15) - 1;
    tm.tm_mday = static_cast<int>(date & 31);
    tm.tm_hour = static_cast<int>(time >> 11);
    tm.tm_min = static_cast<int>((time >> 5) & 63);
    tm.tm_sec = static_cast<int>(time & 31) * 2;
    // -1 lets mktime decide whether daylight saving applies to that local time.
    tm.tm_isdst = -1;
    // Fields out of range are refused here, not normalised by mktime. Day 0, month 13, or 30
    // two-second units (60 s) all return false.
    if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 59)
        return false;
    time_t t = mktime(&tm);
    if (t == static_cast<time_t>(-1)) return false;
    struct timespec times[2];
    // UTIME_OMIT leaves the access time as it is; only the modification time is set.
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = t;
    times[1].tv_nsec = 0;
    return futimens(fd_, times) == 0;
}

uint32_t GetFileAttrs(const std::string& path) {
    struct stat st;
    // A path that cannot be stat'ed reports kInvalidFileAttributes, just as a missing path does on
    // Windows.
    if (stat(Native(path).c_str(), &st) != 0) return kInvalidFileAttributes;
    if (S_ISDIR(st.st_mode)) return kAttrDirectory;
    // Every existing non-directory carries bit 0x20, plus kAttrReadOnly when the owner write bit
    // is clear. Directories report only kAttrDirectory.
    return 0x20 | (ReadOnlyMode(st) ? kAttrReadOnly : 0);
}

bool SetFileAttrs(const std::string& path, uint32_t attributes) {
    std::string p = Native(path);
    struct stat st;
    if (stat(p.c_str(), &st) != 0) return false;
    // 07777 keeps the permission bits together with set-id and sticky bits, dropping the file-type
    // bits that chmod does not take.
    mode_t mode = st.st_mode & 07777;
    // Setting read-only clears all three write bits (0222). Clearing it sets only the owner's, so
    // mode 0444 becomes 0644.
    mode = (attributes & kAttrReadOnly) ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
    return chmod(p.c_str(), mode) == 0;
}

void CreateDir(const std::string& path) {
    // Mode 0777 is reduced by the umask; on failure errno becomes the EInOutError code.
    if (mkdir(Native(path).c_str(), 0777) != 0) throw IoError(errno);
}

bool DeleteFileAt(const std::string& path) { return unlink(Native(path).c_str()) == 0; }

int64_t DiskFreeBytes(const std::string& root) {
    struct statvfs sv;
    // An empty root means the current directory. f_bavail counts the blocks available to
    // unprivileged users, and f_frsize is the block unit.
    if (statvfs(root.empty() ? "." : Native(root).c_str(), &sv) != 0) return -1;
    return static_cast<int64_t>(sv.f_bavail) * static_cast<int64_t>(sv.f_frsize);
}

int32_t FileDosDate(const std::string& path) {
    struct stat st;
    struct tm tm;
    if (stat(Native(path).c_str(), &st) != 0 || !localtime_r(&st.st_mtime, &tm)) return 0;
    // Years before 1980 cannot be stored and come back as date 0x21 with time 0.
    if (tm.tm_year < 80) return static_cast<int32_t>(((1u << 5) | 1u) << 16);
    // The year field has 7 bits, so later years are clamped to offset 127.
    if (tm.tm_year > 80 + 127) tm.tm_year = 80 + 127;
    uint32_t date = (static_cast<uint32_t>(tm.tm_year - 80) << 9) | (static_cast<uint32_t>(tm.tm_mon + 1) << 5) |
                    static_cast<uint32_t>(tm.tm_mday);
    uint32_t time = (static_cast<uint32_t>(tm.tm_hour) << 11) | (static_cast<uint32_t>(tm.tm_min) << 5) |
                    static_cast<uint32_t>(tm.tm_sec / 2);
    return static_cast<int32_t>((date << 16) | time);
}

int64_t FileSizeOf(const std::string& path) {
    int fd = open(Native(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw IoError(errno);
    struct stat st;
    int rc = fstat(fd, &st);
    // errno is saved before close so that the close cannot change the reported code.
    int error = errno;
    close(fd);
    if (rc != 0) throw IoError(error);
    return static_cast<int64_t>(st.st_size);
}
#endif

bool IsExistingDirectory(const std::string& path) {
    uint32_t a = GetFileAttrs(path);
    // A missing path gives false; otherwise only the directory bit is tested.
    return a != kInvalidFileAttributes && (a & kAttrDirectory) != 0;
}

bool IsExistingFile(const std::string& path) {
    uint32_t a = GetFileAttrs(path);
    // Any existing entry that is not a directory counts; on POSIX this includes devices and
    // sockets.
    return a != kInvalidFileAttributes && (a & kAttrDirectory) == 0;
}
