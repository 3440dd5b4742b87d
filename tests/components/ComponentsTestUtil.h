// Shared by the component suites: temporary directories, COM, registry values
// that are put back, and reading a shortcut file back through the shell.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <string>

#include "tests/WinTestUtil.h"

namespace testutil {

// A string value of an HKEY_CURRENT_USER key, set for a test's duration and
// then put back as it was (the tests share one Wine prefix).
class ScopedValue {
public:
    ScopedValue(const std::string& key, const std::string& name, const std::string& value) : name_(name) {
        RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
        char buf[1024];
        DWORD size = sizeof buf, type = 0;
        had_ = RegQueryValueExA(key_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) ==
               ERROR_SUCCESS;
        if (had_) old_.assign(buf, size), oldType_ = type;
        RegSetValueExA(key_, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    }
    ~ScopedValue() {
        if (had_)
            RegSetValueExA(key_, name_.c_str(), 0, oldType_, reinterpret_cast<const BYTE*>(old_.data()),
                           static_cast<DWORD>(old_.size()));
        else
            RegDeleteValueA(key_, name_.c_str());
        RegCloseKey(key_);
    }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    HKEY key_ = nullptr;
    std::string name_;
    bool had_ = false;
    std::string old_;
    DWORD oldType_ = REG_SZ;
};

// Removes a key the test made below HKEY_CURRENT_USER\Software\ZoakTests,
// and that key too once nothing else is below it.
inline void DeleteTestKey(const std::string& sub) {
    RegDeleteKeyA(HKEY_CURRENT_USER, ("Software\\ZoakTests\\" + sub).c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\ZoakTests");
}

struct LinkContents {
    bool loaded = false;
    std::string path, description, arguments, workDir, iconPath;
    int iconIndex = 0;
    WORD hotKey = 0;
};

// Loads a .lnk through the shell's link object; COM must be up.
inline LinkContents ReadLink(const std::string& file) {
    LinkContents c;
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return c;
    IPersistFile* persist = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
        wchar_t name[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, name, MAX_PATH);
        if (SUCCEEDED(persist->Load(name, STGM_READ))) {
            char buf[MAX_PATH * 2];
            c.loaded = true;
            if (link->GetPath(buf, sizeof buf, nullptr, SLGP_RAWPATH) == S_OK) c.path = buf;
            if (SUCCEEDED(link->GetDescription(buf, sizeof buf))) c.description = buf;
            if (SUCCEEDED(link->GetArguments(buf, sizeof buf))) c.arguments = buf;
            if (SUCCEEDED(link->GetWorkingDirectory(buf, sizeof buf))) c.workDir = buf;
            if (SUCCEEDED(link->GetIconLocation(buf, sizeof buf, &c.iconIndex))) c.iconPath = buf;
            link->GetHotkey(&c.hotKey);
        }
        persist->Release();
    }
    link->Release();
    return c;
}

// The show command as stored in a .lnk file's header; -1 when unreadable.
inline int LinkHeaderShowCmd(const std::string& file) {
    HANDLE h = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return -1;
    unsigned char header[76] = {};
    DWORD got = 0;
    ReadFile(h, header, sizeof header, &got, nullptr);
    CloseHandle(h);
    if (got != sizeof header) return -1;
    return header[60] | header[61] << 8 | header[62] << 16 | header[63] << 24;
}

}  // namespace testutil
