/*
 * Writes ".lnk" files through the shell's link COM object and resolves special folders by name
 * through the current user's Shell Folders registry key. CreateLink maps LinkFolder to a
 * directory, fills a TLinkData, creates the directory and hands the data to WriteShellLink. That
 * function creates the link object, asks it for its persist-file interface, sets the attributes
 * whose options are present and saves. WriteShellLink needs COM on the thread, which a ComStartup
 * object keeps up while it lives.
 */
#include "components/Shortcut.h"

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include "framework/win/FileCtrl.h"
#include "framework/win/Registry.h"

namespace {

const char* const kShellFoldersKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

const CLSID kClsidShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kIidShellLinkA = {0x000214EE, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kIidPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Releases the interface it holds when it goes.
template <class T>
class Interface {
public:
    Interface() = default;
    ~Interface() {
        if (p_) p_->Release();
    }
    // Copying is deleted so no two holders ever release the same pointer.
    Interface(const Interface&) = delete;
    Interface& operator=(const Interface&) = delete;
    T* operator->() const { return p_; }
    // For an empty holder only: the pointer COM fills replaces p_ without a Release.
    void** Out() { return reinterpret_cast<void**>(&p_); }

private:
    T* p_ = nullptr;
};

// The shell takes at most MAX_PATH - 1 characters; a longer name becomes empty
// (and the save then fails) rather than a cut-off one.
void ToWide(const std::string& s, wchar_t (&out)[MAX_PATH]) {
    if (MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, out, MAX_PATH) == 0) out[0] = L'\0';
}

}  // namespace

// SUCCEEDED also counts S_FALSE, returned when the thread already had COM; that call still needs
// its own CoUninitialize, which the destructor gives.
ComStartup::ComStartup() : initialized_(SUCCEEDED(CoInitialize(nullptr))) {}

ComStartup::~ComStartup() {
    if (initialized_) CoUninitialize();
}

std::string ShellFolderPath(const std::string& Name) {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (!reg.OpenKeyReadOnly(kShellFoldersKey))
        throw ERegistryException(FormatMessage1("Folder key \"%s\" not found", kShellFoldersKey));
    std::string path = reg.ReadString(Name);
    // An empty value is treated the same as a missing one.
    if (path.empty()) throw ERegistryException(FormatMessage1("\"%s\" item not found in registry", Name));
    return path;
}

HRESULT WriteShellLink(const std::string& LinkFile, const TLinkData& Data) {
    // Both interfaces are declared link first, so the persist-file interface
    // is released before the link on every way out.
    Interface<IShellLinkA> link;
    HRESULT hr = CoCreateInstance(kClsidShellLink, nullptr, CLSCTX_INPROC_SERVER, kIidShellLinkA, link.Out());
    // On failure the holder stays empty, so its destructor releases nothing.
    if (FAILED(hr)) return hr;
    Interface<IPersistFile> file;
    hr = link->QueryInterface(kIidPersistFile, file.Out());
    if (FAILED(hr)) return hr;

    const TLinkDataOptions& o = Data.LinkOptions;
    // The setters' results are not looked at: the result comes only from creation, the interface
    // query or Save.
    link->SetPath(Data.PathName.c_str());
    if (o.Contains(ldoUseDesc)) link->SetDescription(Data.Desc.c_str());
    if (o.Contains(ldoUseArgs)) link->SetArguments(Data.Args.c_str());
    if (o.Contains(ldoUseIcon)) link->SetIconLocation(Data.IconPath.c_str(), Data.IconIndex);
    if (o.Contains(ldoUseWorkDir)) link->SetWorkingDirectory(Data.WorkDir.c_str());
    if (o.Contains(ldoUseHotKey)) link->SetHotkey(Data.HotKey);
    if (o.Contains(ldoUseShowCmd)) link->SetShowCmd(Data.ShowCmd);

    wchar_t name[MAX_PATH];
    ToWide(LinkFile, name);
    // TRUE makes the saved file the object's current file.
    return file->Save(name, TRUE);
}

// Only the first backslash splits LinkFolder: "Start Menu\Programs\Tools" gives the "Start Menu"
// folder plus "\Programs\Tools\", and "Desktop" gives the Desktop folder plus "\". The registry is
// read before anything is created, so an unknown folder name throws with nothing on disk.
std::string TLink::CreateLink() {
    TLinkData data;
    std::string folder;
    size_t slash = LinkFolder.find('\\');
    if (slash == std::string::npos)
        folder = ShellFolderPath(LinkFolder) + "\\";
    else
        folder = ShellFolderPath(LinkFolder.substr(0, slash)) + "\\" + LinkFolder.substr(slash + 1) + "\\";

    data.PathName = FileName;
    data.Desc = Description;
    // Only PathName, Desc and WorkDir are filled here, so any other option in Options writes its
    // empty or zero default.
    data.LinkOptions = Options;
    data.WorkDir = ExtractFilePath(FileName);

    // ForceDirectories creates every missing level of the sub-path, not just the last.
    if (!DirectoryExists(folder)) ForceDirectories(folder);
    std::string linkFile = folder + Description + ".lnk";
    WriteShellLink(linkFile, data);  // a failed save still names the shortcut
    return linkFile;
}
