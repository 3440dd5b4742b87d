// The file-system seam under the archive engine: Win32 calls on Windows, a
// POSIX mapping elsewhere ("\" becomes "/", the read-only attribute is the
// owner's write bit, DOS dates are local modification times).
#pragma once

#include <cstdint>
#include <string>

#include "framework/Classes.h"

enum class TFileMode {
    fmCreate,    // read and write, no sharing, replaces an existing file
    fmOpenRead,  // read only, others may read
};

// A stream over an open file handle; the handle is closed with the object.
class TFileStream : public TStream {
public:
    // fmCreate failures raise EFCreateError, fmOpenRead failures EFOpenError.
    TFileStream(const std::string& path, TFileMode mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;

    // Sets the last-write time from an MS-DOS date and time taken as local
    // time; false when the value is no valid date or the system refuses.
    bool SetDosDate(int32_t dosDateTime);

private:
#ifdef _WIN32
    void* handle_;
#else
    int fd_;
#endif
};

// INVALID_FILE_ATTRIBUTES (0xFFFFFFFF) when the path does not exist.
uint32_t GetFileAttrs(const std::string& path);
// False on failure; the caller decides whether that matters.
bool SetFileAttrs(const std::string& path, uint32_t attributes);
bool IsExistingDirectory(const std::string& path);
bool IsExistingFile(const std::string& path);
// Raises EInOutError with the system's error code.
void CreateDir(const std::string& path);
bool DeleteFileAt(const std::string& path);
// Free bytes of the drive whose root is given ("C:\"), or of the current
// drive when root is empty; -1 when the system cannot tell.
int64_t DiskFreeBytes(const std::string& root);
// Size of an existing file, opened read-only; EInOutError when it cannot be read.
int64_t FileSizeOf(const std::string& path);

// Last-write time of a file as an MS-DOS date and time in local time (years
// before 1980 give 1980-01-01); 0 when the file cannot be read.
int32_t FileDosDate(const std::string& path);

constexpr uint32_t kInvalidFileAttributes = 0xFFFFFFFFu;
constexpr uint32_t kAttrReadOnly = 0x01;
constexpr uint32_t kAttrDirectory = 0x10;
