// Scaffolding for the archive tests: temporary folders, file access, and
// small archives built with the writer or forged field by field.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/Compress.h"
#include "tools/writer/ArchiveWriter.h"
#include "tools/writer/Encoders.h"

using Bytes = std::vector<uint8_t>;

// Copies the characters byte for byte, embedded high bytes included, so "\x94" in a literal
// becomes the single byte 0x94.
inline Bytes BytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A fresh folder under the build tree, removed with everything in it.
class TempDir {
public:
    // Names the folder after the running test suite and test, so each test has its own folder;
    // outside a test both parts fall back to "t". The base is ZOAK_BINARY_DIR/tmp when that
    // variable is set, otherwise the system temp folder.
    TempDir() {
        const char* bin = std::getenv("ZOAK_BINARY_DIR");
        std::filesystem::path base = bin ? std::filesystem::path(bin) / "tmp" : std::filesystem::temp_directory_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info ? info->test_suite_name() : "t") + "." + (info ? info->name() : "t");
        // Parameterized test names contain '/', which would otherwise add a directory level.
        for (char& c : name) c = c == '/' ? '_' : c;
        path_ = base / name;
        // Leftovers from an interrupted earlier run of the same test are cleared before the folder
        // is made again.
        RemoveAll();
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { RemoveAll(); }
    // With a final separator, as TargetPath stores it.
    std::string Dir() const { return Native(path_.string()) + "\\"; }
    std::string Path(const std::string& name) const { return Dir() + name; }
    // The backslashes in name become real subfolder separators on non-Windows hosts; FsPath("")
    // gives the folder itself.
    std::filesystem::path FsPath(const std::string& name) const { return path_ / std::filesystem::path(Posix(name)); }

    static std::string Native(std::string p) {
        for (char& c : p)
            if (c == '/') c = '\\';
        return p;
    }
    // On Windows the backslash already separates folders, so the string is returned unchanged;
    // elsewhere the tests' Windows-style paths are converted before they reach the file system.
    static std::string Posix(std::string p) {
#ifndef _WIN32
        for (char& c : p)
            if (c == '\\') c = '/';
#endif
        return p;
    }

private:
    void RemoveAll() {
        std::error_code ec;
        // Every call takes an error_code, so a failed check counts as "absent" and the destructor
        // never throws.
        if (!std::filesystem::exists(path_, ec)) return;
        // Read-only files would stop the removal on Windows.
        for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
            std::filesystem::permissions(e.path(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    std::filesystem::path path_;
};

// A missing or unreadable file yields an empty vector rather than an error, which is why tests
// check Exists separately from contents.
inline Bytes ReadFileBytes(const std::string& path) {
    std::ifstream in(TempDir::Posix(path), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const Bytes& data) {
    std::ofstream out(TempDir::Posix(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Any error while checking counts as "does not exist".
inline bool PathExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(TempDir::Posix(path), ec);
}

// An entry header with the given fields and a correct checksum for data.
inline TEntryHeader EntryFor(const std::string& name, const Bytes& data, uint8_t method, const Bytes& stored,
                             int32_t lock = 0, int32_t key = 0) {
    // The checksum is the 32-bit byte sum of the expanded data plus the key; for example, 300
    // bytes of 7 with key 9 give 2109. Only the name's length is stored here, and the name itself
    // is appended separately.
    TEntryHeader h;
    h.NameLength = static_cast<int16_t>(name.size());
    h.FileDate = 0x28210000;
    h.Attributes = 0x20;
    h.ExpandedSize = static_cast<int32_t>(data.size());
    h.StoredSize = static_cast<int32_t>(stored.size());
    h.Method = method;
    h.Checksum = static_cast<int32_t>(ByteSum(data.data(), data.size()) + static_cast<uint32_t>(key));
    h.Lock = lock;
    return h;
}

// Only the name and data are set; every other writer field keeps its default.
inline TWriterEntry Entry(const std::string& name, const Bytes& data) {
    TWriterEntry e;
    e.Name = name;
    e.Data = data;
    return e;
}

// Only Exception descendants are caught, so any other exception escapes into the test. The
// sentinel "(no exception)" lets a table compare success and failure in one string column.
inline std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "(no exception)";
}
