// Registry accessor: one root key and at most one open key at a time, string
// values only (the only kind this program writes or reads). ANSI calls.
#pragma once

#include <windows.h>

#include <string>

#include "framework/Classes.h"

class TRegistry : public TObject {
public:
    // Root HKEY_CURRENT_USER; keys are opened with `access` (read and write by
    // default, as the setup writes where it reads).
    explicit TRegistry(REGSAM access = KEY_ALL_ACCESS);
    ~TRegistry() override;
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey() const { return root_; }
    // Closes the open key first.
    void SetRootKey(HKEY root);
    HKEY CurrentKey() const { return current_; }
    // Path of the open key below the root, without a leading "\"; empty when
    // no key is open.
    const std::string& CurrentPath() const { return path_; }

    // A leading "\" makes the path absolute from the root; otherwise it is
    // relative to the open key (or the root when none is open). On success the
    // new key replaces the open one; on failure the open key stays as it was.
    bool OpenKey(const std::string& key, bool canCreate);
    bool OpenKeyReadOnly(const std::string& key);
    void CloseKey();

    bool KeyExists(const std::string& key);
    // Deletes the key with everything below it.
    bool DeleteKey(const std::string& key);
    bool ValueExists(const std::string& name) const;
    bool DeleteValue(const std::string& name);

    // REG_SZ; the empty name is the key's default value. Any failure, no open
    // key included: ERegistryException "Failed to set data for '<name>'".
    void WriteString(const std::string& name, const std::string& value);
    // A missing value (or no open key) reads as empty; a value that is not a
    // string: ERegistryException "Invalid data type for '<name>'".
    std::string ReadString(const std::string& name) const;

private:
    bool Open(const std::string& key, bool canCreate, REGSAM access);
    HKEY BaseKey(bool relative) const;

    HKEY root_ = HKEY_CURRENT_USER;
    HKEY current_ = nullptr;
    std::string path_;
    REGSAM access_;
};
