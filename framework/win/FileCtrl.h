// File-system helpers, the install log's text file and the date-time text.
// Paths are ANSI Windows paths with "\" separators.
#pragma once

#include <windows.h>

#include <string>

#include "framework/Classes.h"

// A path that exists and is a directory.
bool DirectoryExists(const std::string& path);
// A path that exists and is not a directory.
bool FileExists(const std::string& path);

// Creates dir with every missing parent after dropping one trailing "\".
// A level that cannot be created is passed over silently (the caller finds out
// when it uses the directory). An empty path: Exception "Unable to create directory".
void ForceDirectories(std::string dir);

// Up to and including the last "\" or ":"; empty when there is neither.
std::string ExtractFilePath(const std::string& path);
// What follows the last "\" or ":".
std::string ExtractFileName(const std::string& path);

// The user's short date, a blank and the user's long time; only the date at
// exactly midnight.
std::string DateTimeToStr(const SYSTEMTIME& localTime);
std::string NowText();

// A text file written line by line, each line ended by CR LF and written at
// once (the install log must hold every line written before a failure).
class TTextFile : public TObject {
public:
    TTextFile() = default;
    ~TTextFile() override { Close(); }
    TTextFile(const TTextFile&) = delete;
    TTextFile& operator=(const TTextFile&) = delete;

    // Creates the file anew, truncating an existing one. Failure: EInOutError
    // "Cannot create file <path>" with the system's error code.
    void Rewrite(const std::string& path);
    // Failure, or no file open: EInOutError with the system's error code.
    void WriteLine(const std::string& line);
    void Close();
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    const std::string& FileName() const { return path_; }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::string path_;
};
