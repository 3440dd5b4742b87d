/*
 * Implements TRegistry with the ANSI registry calls. Every path goes through IsRelative, and
 * BaseKey turns that answer into the open key or the root. Open gets the new handle before it
 * closes the old one, so a failed open leaves current_ and path_ untouched. Value reads and writes
 * need an open key. DeleteKey goes through DeleteTree, which empties a key from the bottom up
 * before removing it.
 */
#include "framework/win/Registry.h"

#include <vector>

namespace {

// "\Software\App" is absolute and "Software" is relative; an empty path also counts as relative.
bool IsRelative(const std::string& key) { return key.empty() || key[0] != '\\'; }

std::string StripLeadingBackslash(const std::string& key) {
    return IsRelative(key) ? key : key.substr(1);
}

// Removes every subkey of `key`, then `key` itself: RegDeleteKeyA only takes leaves.
bool DeleteTree(HKEY base, const std::string& key) {
    HKEY k;
    if (RegOpenKeyExA(base, key.c_str(), 0, KEY_READ | KEY_WRITE, &k) != ERROR_SUCCESS) return false;
    // Names are collected first and deleted afterwards, since removing subkeys during enumeration
    // would shift the indices RegEnumKeyExA walks.
    std::vector<std::string> children;
    char name[256];
    for (DWORD i = 0;; ++i) {
        // RegEnumKeyExA overwrites len with the name's length, so it is reset to the buffer size
        // for each index.
        DWORD len = sizeof name;
        if (RegEnumKeyExA(k, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        children.emplace_back(name, len);
    }
    // Child results are ignored; if any child survives, the final RegDeleteKeyA on this key fails
    // and the whole call returns false.
    for (const auto& child : children) DeleteTree(k, child);
    // The handle is closed before the key itself is deleted.
    RegCloseKey(k);
    return RegDeleteKeyA(base, key.c_str()) == ERROR_SUCCESS;
}

}  // namespace

TRegistry::TRegistry(REGSAM access) : access_(access) {}

TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::SetRootKey(HKEY root) {
    CloseKey();
    root_ = root;
}

HKEY TRegistry::BaseKey(bool relative) const {
    // A relative path with no key open falls back to the root.
    return relative && current_ ? current_ : root_;
}

bool TRegistry::Open(const std::string& key, bool canCreate, REGSAM access) {
    bool relative = IsRelative(key);
    std::string sub = StripLeadingBackslash(key);
    HKEY k = nullptr;
    LONG rc = canCreate ? RegCreateKeyExA(BaseKey(relative), sub.c_str(), 0, nullptr,
                                          REG_OPTION_NON_VOLATILE, access, nullptr, &k, nullptr)
                        : RegOpenKeyExA(BaseKey(relative), sub.c_str(), 0, access, &k);
    if (rc != ERROR_SUCCESS) return false;
    // The path is built before CloseKey, which clears path_. Opening "Software" and then "App"
    // gives "Software\App"; "\Software\App" gives "Software\App" directly.
    std::string path = relative && current_ && !path_.empty() ? path_ + "\\" + sub : sub;
    CloseKey();
    current_ = k;
    path_ = path;
    return true;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    return Open(key, canCreate, access_);
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) { return Open(key, false, KEY_READ); }

void TRegistry::CloseKey() {
    if (current_) RegCloseKey(current_);
    current_ = nullptr;
    path_.clear();
}

bool TRegistry::KeyExists(const std::string& key) {
    HKEY k;
    bool relative = IsRelative(key);
    if (RegOpenKeyExA(BaseKey(relative), StripLeadingBackslash(key).c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return false;
    RegCloseKey(k);
    return true;
}

bool TRegistry::DeleteKey(const std::string& key) {
    std::string sub = StripLeadingBackslash(key);
    // Both "" and "\" strip to empty.
    if (sub.empty()) return false;  // never the base key itself
    return DeleteTree(BaseKey(IsRelative(key)), sub);
}

bool TRegistry::ValueExists(const std::string& name) const {
    return current_ && RegQueryValueExA(current_, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool TRegistry::DeleteValue(const std::string& name) {
    return current_ && RegDeleteValueA(current_, name.c_str()) == ERROR_SUCCESS;
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
    // rc starts as an error so that having no open key also throws.
    LONG rc = ERROR_INVALID_HANDLE;
    if (current_)
        rc = RegSetValueExA(current_, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>(value.size() + 1));
    if (rc != ERROR_SUCCESS) throw ERegistryException(FormatMessage1("Failed to set data for '%s'", name));
}

std::string TRegistry::ReadString(const std::string& name) const {
    if (!current_) return std::string();
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(current_, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size == 0)
        return std::string();
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw ERegistryException(FormatMessage1("Invalid data type for '%s'", name));
    // One extra zero byte guarantees termination; e.g. size 5 for "abcd" without a terminator
    // still yields "abcd".
    std::vector<char> data(size + 1, '\0');  // the stored text need not end in a zero
    DWORD got = size;
    if (RegQueryValueExA(current_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got) !=
        ERROR_SUCCESS)
        throw ERegistryException(FormatMessage1("Failed to get data for '%s'", name));
    // The result stops at the first zero byte.
    return std::string(data.data());
}
