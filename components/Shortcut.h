// Shell shortcuts (".lnk" files) in the current user's special folders,
// written through the shell's link object, and COM start-up for the process.
#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "framework/Classes.h"

enum TLinkDataOption : uint8_t { ldoUseDesc, ldoUseArgs, ldoUseIcon, ldoUseWorkDir, ldoUseHotKey, ldoUseShowCmd };

// A set of TLinkDataOption in one byte: bit n stands for the member of ordinal n.
struct TLinkDataOptions {
    uint8_t Bits = 0;

    TLinkDataOptions() = default;
    TLinkDataOptions(std::initializer_list<TLinkDataOption> options) {
        for (TLinkDataOption o : options) Bits = static_cast<uint8_t>(Bits | (1u << o));
    }
    bool Contains(TLinkDataOption o) const { return (Bits >> o) & 1u; }
};

// One shortcut's attributes; the link writer sets PathName always and the
// others only when their option is present.
struct TLinkData {
    std::string PathName;
    TLinkDataOptions LinkOptions;
    std::string Desc;
    std::string Args;
    std::string IconPath;
    int32_t IconIndex = 0;
    std::string WorkDir;
    int32_t ShowCmd = 0;
    uint16_t HotKey = 0;  // virtual key in the low byte, modifiers in the high byte
};

// Creates one shortcut named Description in the special folder LinkFolder
// ("Desktop", "SendTo", or a folder name followed by "\" and a sub-path such
// as "Start Menu\Programs"), starting FileName.
class TLink : public TComponent {
public:
    explicit TLink(TComponent* owner) : TComponent(owner) {}

    // Creates the folder when missing and writes the shortcut; returns its full
    // name even when it could not be written. A folder that cannot be resolved:
    // ERegistryException, and nothing is created.
    std::string CreateLink();

    TLinkDataOptions Options;
    std::string LinkFolder;
    std::string Description;
    std::string FileName;
};

// The directory stored under Name in the current user's Shell Folders key,
// exactly as stored. Missing key or empty value: ERegistryException.
std::string ShellFolderPath(const std::string& Name);

// Writes one shortcut file; the result of the last COM call made (negative on
// failure). Raises nothing. Needs COM on the calling thread.
HRESULT WriteShellLink(const std::string& LinkFile, const TLinkData& Data);

// COM for the calling thread while the object lives: the program entry holds
// one for its whole run, before any form is created.
class ComStartup {
public:
    ComStartup();
    ~ComStartup();
    ComStartup(const ComStartup&) = delete;
    ComStartup& operator=(const ComStartup&) = delete;

private:
    bool initialized_;
};
