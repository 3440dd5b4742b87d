/*
 * Tests shortcut creation. The first backslash-separated segment of LinkFolder is looked up as a
 * value under the current user's Shell Folders registry key. The rest of the folder, the
 * description and ".lnk" are appended to it, the shortcut is written there, and that path is
 * returned. Each test points link_ at a folder and creates through the fixture's Create, so every
 * returned file is recorded for deletion. The result is then read back with the shell helpers.
 * Registry values a test adds are held by ScopedValue or deleted before its checks, and their
 * names carry the process id.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/Shortcut.h"
#include "framework/win/FileCtrl.h"
#include "tests/components/ComponentsTestUtil.h"

using testutil::ReadLink;
using testutil::ScopedValue;

namespace {

const char* const kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// A file-scope object, so it is constructed before any test runs and lives until the process ends.
ComStartup com;  // as the program entry holds it

// Appends a space and the process id, e.g. "Name" in process 4242 gives "Name 4242", so parallel
// runs use different registry values and files.
std::string Unique(const std::string& base) { return base + " " + std::to_string(GetCurrentProcessId()); }

// Returns the ERegistryException message from CreateLink, or "(no error)" when it succeeds; any
// other exception passes through to the test.
std::string RegistryError(TLink& link) {
    try {
        link.CreateLink();
    } catch (const ERegistryException& e) {
        return e.Message();
    }
    return "(no error)";
}

class ShortcutTest : public ::testing::Test {
protected:
    // ASSERT fails the test if the root already exists. The target file is only stored in the
    // link, so it need not be present.
    void SetUp() override {
        root_ = testutil::TempRoot("zoak-links");
        ASSERT_TRUE(CreateDirectoryA(root_.c_str(), nullptr));
        link_.Description = Unique("ZoakTest");
        link_.FileName = "C:\\Program Files\\TanduFTP\\tanduftp.exe";  // need not exist
    }
    // Shortcuts go first, then the registered directories in reverse order of registration, then
    // the root itself.
    void TearDown() override {
        for (const auto& f : made_) DeleteFileA(f.c_str());
        for (auto d = dirs_.rbegin(); d != dirs_.rend(); ++d) testutil::RemoveTree(*d);
        testutil::RemoveTree(root_);
    }
    // The path is recorded before it is returned, so TearDown deletes the shortcut even when a
    // later expectation fails.
    std::string Create() {
        std::string name = link_.CreateLink();
        made_.push_back(name);
        return name;
    }

    TLink link_{nullptr};
    std::string root_;
    std::vector<std::string> made_, dirs_;
};

}  // namespace

TEST_F(ShortcutTest, ResolvesTheFolderAndTheShellReadsTheTargetBack) {
    const std::string startMenu = ShellFolderPath("Start Menu");
    const std::string nested = Unique("Zoak Tests");
    // Only the new top level is registered; removing its tree also removes the Tools level made
    // inside it.
    dirs_.push_back(startMenu + "\\Programs\\" + nested);
    // The stored value ends in a backslash. If root_ is "C:\T\links", the link lands at
    // "C:\T\links\\<desc>.lnk" with the separator doubled.
    ScopedValue trailing(kShellFolders, Unique("ZoakTrailing"), root_ + "\\");
    const std::string desc = link_.Description;

    struct Case {
        std::string folder, expected;
    } cases[] = {
        {"SendTo", ShellFolderPath("SendTo") + "\\" + desc + ".lnk"},
        {"Start Menu\\Programs", startMenu + "\\Programs\\" + desc + ".lnk"},
        // Everything after the first backslash is appended; both levels are made.
        {"Start Menu\\Programs\\" + nested + "\\Tools", startMenu + "\\Programs\\" + nested + "\\Tools\\" + desc + ".lnk"},
        // A stored value ending in "\" is not trimmed.
        {Unique("ZoakTrailing"), root_ + "\\\\" + desc + ".lnk"},
        {"Desktop\\", ShellFolderPath("Desktop") + "\\\\" + desc + ".lnk"},
    };
    // Each case checks the returned path, the file on disk, and that the shell reads FileName back
    // as the target.
    for (const auto& c : cases) {
        link_.LinkFolder = c.folder;
        EXPECT_EQ(Create(), c.expected) << c.folder;
        EXPECT_TRUE(FileExists(c.expected)) << c.folder;
        testutil::LinkContents read = ReadLink(c.expected);
        EXPECT_TRUE(read.loaded) << c.folder;
        EXPECT_EQ(read.path, link_.FileName) << c.folder;
    }
}

TEST_F(ShortcutTest, OnlyTheOptionsPresentAreWritten) {
    ScopedValue folder(kShellFolders, Unique("ZoakFolder"), root_);
    link_.LinkFolder = Unique("ZoakFolder");

    // Description is already set by SetUp, yet with no options neither it nor a working directory
    // is stored.
    testutil::LinkContents plain = ReadLink(Create());
    EXPECT_EQ(plain.path, link_.FileName);
    EXPECT_EQ(plain.description, "");
    EXPECT_EQ(plain.workDir, "");

    link_.Description = Unique("ZoakOptions");
    link_.Options = {ldoUseDesc, ldoUseWorkDir, ldoUseArgs};
    testutil::LinkContents full = ReadLink(Create());
    EXPECT_EQ(full.description, link_.Description);
    // The working directory is FileName's directory part, kept with its trailing backslash.
    EXPECT_EQ(full.workDir, "C:\\Program Files\\TanduFTP\\");
    EXPECT_EQ(full.arguments, "");  // CreateLink never fills Args
}

TEST_F(ShortcutTest, WriteShellLinkSetsEveryAttributeOfTheRecord) {
    TLinkData data;
    data.PathName = "C:\\Windows\\notepad.exe";
    data.LinkOptions = {ldoUseDesc, ldoUseArgs, ldoUseIcon, ldoUseWorkDir, ldoUseHotKey, ldoUseShowCmd};
    data.Desc = "Notes";
    data.Args = "readme.txt";
    data.IconPath = "C:\\Windows\\notepad.exe";
    data.IconIndex = 2;
    data.WorkDir = "C:\\Windows\\";
    data.ShowCmd = SW_SHOWMAXIMIZED;
    // The low byte is the virtual key 'N' and the high byte the Ctrl+Alt modifier flags.
    data.HotKey = MAKEWORD('N', HOTKEYF_CONTROL | HOTKEYF_ALT);
    std::string file = root_ + "\\all.lnk";
    EXPECT_EQ(WriteShellLink(file, data), S_OK);
    testutil::LinkContents c = ReadLink(file);
    ASSERT_TRUE(c.loaded);
    EXPECT_EQ(c.path, data.PathName);
    EXPECT_EQ(c.description, "Notes");
    EXPECT_EQ(c.arguments, "readme.txt");
    EXPECT_EQ(c.iconPath, data.IconPath);
    EXPECT_EQ(c.iconIndex, 2);
    EXPECT_EQ(c.workDir, "C:\\Windows\\");
    EXPECT_EQ(c.hotKey, data.HotKey);
    // Wine's link object loads every field but the show command; the file's
    // header holds it at offset 60.
    EXPECT_EQ(testutil::LinkHeaderShowCmd(file), SW_SHOWMAXIMIZED);
}

TEST_F(ShortcutTest, ANameOverTheShellsLimitIsReturnedButNotSaved) {
    ScopedValue folder(kShellFolders, Unique("ZoakFolder"), root_);
    link_.LinkFolder = Unique("ZoakFolder");
    // The directory, one separator and the extension, e.g. a 40-character root gives 45. A
    // 214-character description then makes a 259-character path.
    const size_t fixed = root_.size() + 1 + 4;  // "\" and ".lnk"

    link_.Description = std::string(259 - fixed, 'a');  // 259 characters: the longest
    std::string longest = Create();
    ASSERT_EQ(longest.size(), 259u);
    EXPECT_TRUE(FileExists(longest));

    link_.Description = std::string(260 - fixed, 'b');
    std::string over = Create();
    EXPECT_EQ(over, root_ + "\\" + link_.Description + ".lnk");
    EXPECT_FALSE(FileExists(over));

    TLinkData data;
    data.PathName = link_.FileName;
    // Writing the same path directly fails with a negative HRESULT, yet CreateLink still returned
    // the name above.
    EXPECT_LT(WriteShellLink(over, data), 0);
}

TEST_F(ShortcutTest, UnresolvedFoldersRaiseRegistryErrors) {
    link_.LinkFolder = Unique("NoSuchZoakFolder") + "\\Sub";
    // Only the first segment is quoted in the message; "\Sub" is never reached.
    EXPECT_EQ(RegistryError(link_), "\"" + Unique("NoSuchZoakFolder") + "\" item not found in registry");
    link_.LinkFolder = "\\Programs";  // looks up the key's unnamed value, which is empty
    EXPECT_EQ(RegistryError(link_), "\"\" item not found in registry");

    // A user whose registry has no Shell Folders key: this process's
    // HKEY_CURRENT_USER is pointed at an empty key.
    HKEY empty;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\ZoakTests\\EmptyUser", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &empty, nullptr),
              ERROR_SUCCESS);
    // Redirects this process's HKEY_CURRENT_USER to the empty key, so the Shell Folders key cannot
    // be opened. The override is undone before the check, so a failed expectation does not leave
    // later tests on the empty key.
    ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, empty), ERROR_SUCCESS);
    link_.LinkFolder = "Desktop";
    std::string error = RegistryError(link_);
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegCloseKey(empty);
    testutil::DeleteTestKey("EmptyUser");
    EXPECT_EQ(error,
              "Folder key \"\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\" not found");
}

TEST_F(ShortcutTest, ANonStringFolderValueIsADataTypeError) {
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kShellFolders, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    std::string name = Unique("ZoakNumber");
    DWORD number = 1;
    // A REG_DWORD where a string is expected. The value is deleted before the EXPECT, so it goes
    // even when the check fails.
    RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), sizeof number);
    link_.LinkFolder = name;
    std::string error = RegistryError(link_);
    RegDeleteValueA(key, name.c_str());
    RegCloseKey(key);
    EXPECT_EQ(error, "Invalid data type for '" + name + "'");
}
