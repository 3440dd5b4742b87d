// The uninstaller's library, in-process under Wine, on a fake install: files
// in a temporary folder, shortcuts in the prefix's real shell folders,
// registry entries in the prefix; all of it removed again afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "payload/untandu/Uninstall.h"
#include "tests/WinTestUtil.h"

namespace {

// Used as the fake log's AppName and as the name of its uninstall key. The tests expect the
// question and the closing caption to be built from it.
const char kAppName[] = "Zoak Uninstall Test";
const char kExe[] = "ZoakTest.exe";
// A key under HKEY_LOCAL_MACHINE named after the app. The destructor deletes it whatever a test
// has done.
const std::string kUninstallKey =
    std::string("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + kAppName;
// The App Paths entry is keyed by the exe name, and its default value and Path point into the
// install folder.
const std::string kAppPathsKey =
    std::string("Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + kExe;
// These keys under HKEY_CLASSES_ROOT belong to the prefix, so FakeInstall records their state and
// restores it afterwards.
const char kIconKey[] = "ftp\\DefaultIcon";
const char kCommandKey[] = "ftp\\shell\\open\\command";
// Written under HKEY_CURRENT_USER and named in the log's RegKey line.
const char kCredentialsKey[] = "Software\\QuorraFTP";
// Holds PendingFileRenameOperations, which is read and rewritten below.
const char kSessionManager[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";

// --- small Win32 helpers -----------------------------------------------------

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// CREATE_ALWAYS truncates an existing file. The ASSERT_NE returns only from this helper, which
// marks the test failed but lets the caller continue.
void WriteText(const std::string& path, const std::string& text) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(h);
}

// Creates every prefix that ends at a backslash, and then the whole path, starting past the drive
// root. Example: "C:\a\b" creates "C:\a" at i = 4, then "C:\a\b" at i = 6. For folders that
// already exist the call just fails.
void MakeDirs(const std::string& dir) {
    for (size_t i = 3; i <= dir.size(); ++i)
        if (i == dir.size() || dir[i] == '\\') CreateDirectoryA(dir.substr(0, i).c_str(), nullptr);
}

bool KeyExists(HKEY root, const std::string& key) {
    HKEY k;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
}

// Reads a value as text, and an empty name reads the key's default value. The type is not checked,
// and a value longer than 2047 bytes makes the query fail, so the function returns false.
bool ReadValue(HKEY root, const std::string& key, const char* name, std::string& out) {
    HKEY k;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    char buf[2048];
    DWORD size = sizeof buf - 1, type = 0;
    LONG rc = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(k);
    if (rc != ERROR_SUCCESS) return false;
    // Stored data may lack its terminator, so one is written at the returned size.
    buf[size] = '\0';
    out = buf;
    return true;
}
bool HasValue(HKEY root, const std::string& key, const char* name) {
    std::string ignored;
    return ReadValue(root, key, name, ignored);
}

// Creates the key and any missing parents, then stores REG_SZ data including its terminator.
void WriteValue(HKEY root, const std::string& key, const char* name, const std::string& value) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
              ERROR_SUCCESS)
        << key;
    RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(k);
}

// Returns empty when the value is missing, because ReadValue leaves value untouched on failure.
std::string ShellFolder(const char* name) {
    std::string value;
    ReadValue(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
              name, value);
    return value;
}

std::string Upper(std::string s) {
    CharUpperBuffA(&s[0], static_cast<DWORD>(s.size()));
    return s;
}

// Boot-time renames, as pairs of source and target (an empty target deletes).
std::vector<std::pair<std::string, std::string>> ReadRenames() {
    std::vector<std::pair<std::string, std::string>> pairs;
    HKEY k;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_READ, &k) != ERROR_SUCCESS) return pairs;
    std::vector<char> buf(65536);
    DWORD size = static_cast<DWORD>(buf.size()) - 2, type = 0;
    if (RegQueryValueExA(k, "PendingFileRenameOperations", nullptr, &type,
                         reinterpret_cast<BYTE*>(buf.data()), &size) == ERROR_SUCCESS) {
        // The two reserved bytes let the list end with two terminators even if the stored value
        // lacks them.
        buf[size] = buf[size + 1] = '\0';
        const char* p = buf.data();
        const char* end = buf.data() + size;
        while (p < end && *p) {
            std::string source = p;
            p += source.size() + 1;
            std::string target = p < end ? p : "";
            p += target.size() + 1;
            pairs.emplace_back(source, target);
        }
    }
    RegCloseKey(k);
    return pairs;
}

// Only a pair with an empty target is a deletion. The path is matched as a substring, without
// regard to case.
bool DeletionPending(const std::string& path) {
    for (const auto& pair : ReadRenames())
        if (pair.second.empty() && Upper(pair.first).find(Upper(path)) != std::string::npos) return true;
    return false;
}

// Drops the boot-time renames of paths below root.
void ForgetRenamesBelow(const std::string& root) {
    std::string kept;
    for (const auto& pair : ReadRenames())
        if (Upper(pair.first).find(Upper(root)) == std::string::npos)
            kept += pair.first + '\0' + pair.second + '\0';
    HKEY k;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &k) != ERROR_SUCCESS) return;
    // When no pairs are left, the value is removed instead of storing an empty list.
    if (kept.empty()) {
        RegDeleteValueA(k, "PendingFileRenameOperations");
    } else {
        // The extra terminator ends the multi-string, so the example above is stored as
        // "X\0Y\0\0".
        kept += '\0';
        RegSetValueExA(k, "PendingFileRenameOperations", 0, REG_MULTI_SZ,
                       reinterpret_cast<const BYTE*>(kept.data()), static_cast<DWORD>(kept.size()));
    }
    RegCloseKey(k);
}

// --- the boxes ----------------------------------------------------------------

struct Box {
    std::string text, caption;
};

// Records every box by kind instead of showing it. Ask returns answer, which is true unless a test
// sets it to false.
struct FakePrompts : untandu::Prompts {
    bool answer = true;
    std::vector<Box> asked, told, failed;
    bool Ask(const char* text, const char* caption) override {
        asked.push_back({text, caption});
        return answer;
    }
    void Tell(const char* text, const char* caption) override { told.push_back({text, caption}); }
    void Fail(const char* text, const char* caption) override { failed.push_back({text, caption}); }
};

// --- the fake install ---------------------------------------------------------

// What the setup leaves: product files (one in a subfolder, as a product may
// have), shortcuts in the user's shell folders, the registry entries, the
// uninstaller in a stand-in Windows folder, and the log that names them.
class FakeInstall {
public:
    // Builds the whole install below a folder unique to this process and this construction, so
    // tests in one run, and runs side by side, never share files.
    FakeInstall() {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        // Counts constructions in this process, and each FakeInstall takes the next number.
        static int serial = 0;
        root = std::string(temp) + "zoak-untandu-" + std::to_string(GetCurrentProcessId()) + "-" +
               std::to_string(++serial);
        // Mirrors a "Program Files\name" layout below root, so the tests can see that only the
        // install folder is removed and its parent stays.
        dir = root + "\\Program Files\\Zoak Test";
        windowsDir = root + "\\windows";
        log = dir + "\\install.log";
        exe = dir + "\\" + kExe;
        // Creating the help subfolder also creates dir on the way.
        MakeDirs(dir + "\\help");
        MakeDirs(windowsDir);
        // Four product files, one of them in help, which gives the library a subfolder to remove.
        products = {exe, dir + "\\README.TXT", dir + "\\SITES.INI", dir + "\\help\\ZoakTest.hlp"};
        for (const std::string& f : products) WriteText(f, "product file");
        // The uninstaller file, which the library is expected to schedule for deletion instead of
        // removing it at once.
        WriteText(windowsDir + "\\untandu.exe", "uninstaller");

        // The shortcuts go into the prefix's real shell folders. The process id in the name keeps
        // parallel runs apart, and the destructor deletes the shortcuts itself because they lie
        // outside root.
        std::string linkName = "Zoak Test " + std::to_string(GetCurrentProcessId()) + ".lnk";
        shortcuts = {ShellFolder("Start Menu") + "\\Programs\\" + linkName,
                     ShellFolder("SendTo") + "\\" + linkName, ShellFolder("Desktop") + "\\" + linkName};
        for (const std::string& s : shortcuts) {
            MakeDirs(s.substr(0, s.rfind('\\')));
            WriteText(s, "shortcut");
        }

        WriteValue(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName", kAppName);
        // The quoted form of the command. RegistryEntriesGoOnlyWhileTheyAreThisInstalls rewrites
        // it to check other forms.
        WriteValue(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString",
                   "\"" + windowsDir + "\\untandu.exe\" \"" + log + "\"");
        WriteValue(HKEY_LOCAL_MACHINE, kAppPathsKey, "", exe);
        WriteValue(HKEY_LOCAL_MACHINE, kAppPathsKey, "Path", dir);
        // The setup writes only into "ftp" keys that exist; keep what was there.
        hadIconKey = KeyExists(HKEY_CLASSES_ROOT, kIconKey);
        // Records whether the default values existed, and their text, before they are overwritten,
        // so the destructor can restore them.
        hadCommand = ReadValue(HKEY_CLASSES_ROOT, kCommandKey, "", oldCommand);
        hadIcon = ReadValue(HKEY_CLASSES_ROOT, kIconKey, "", oldIcon);
        WriteValue(HKEY_CLASSES_ROOT, kIconKey, "", exe + ",0");
        WriteValue(HKEY_CLASSES_ROOT, kCommandKey, "", "\"" + exe + "\" \"%1\"");
        // This key goes only because the log's RegKey line names it, as
        // CredentialsGoOnlyWhenTheLogNamesTheirKey shows.
        WriteValue(HKEY_CURRENT_USER, kCredentialsKey, "User", "anonymous");
        WriteValue(HKEY_CURRENT_USER, kCredentialsKey, "Pass", "secret");

        // Index 1 is the AppName line, which BadLogShowsAnErrorNamingThePath erases or empties.
        // Indexes 2 to 5 are the Copy lines.
        lines = {"*** Install started: 15.12.2026 21:00:00", std::string("AppName: ") + kAppName};
        for (const std::string& f : products) lines.push_back("Copy: " + f);
        lines.push_back(std::string("RegKey: ") + kCredentialsKey);
        for (const std::string& s : shortcuts) lines.push_back("CreateFile: " + s);
        // These three files are never created, so the 7 files the tests expect to be removed are
        // the four products and the three shortcuts.
        for (const char* f : {"tanduftp.ini", "tanduftp.log", "sites.ini"})
            lines.push_back("CreateFile: " + dir + "\\" + f);
        lines.push_back("*** Install Completed: 15.12.2026 21:00:01");
        WriteLog();
    }

    // Handles are closed first, because a file that is held open could not be removed. The
    // shortcuts lie outside root, so they are deleted one by one.
    ~FakeInstall() {
        for (HANDLE h : held) CloseHandle(h);
        for (const std::string& s : shortcuts) DeleteFileA(s.c_str());
        testutil::RemoveTree(root);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKey.c_str());
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kAppPathsKey.c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, kCredentialsKey);
        Restore(kCommandKey, hadCommand, oldCommand);
        Restore(kIconKey, hadIcon, oldIcon);
        // WriteValue created ftp\DefaultIcon if it was missing, so the key is deleted only in that
        // case.
        if (!hadIconKey) RegDeleteKeyA(HKEY_CLASSES_ROOT, kIconKey);
        // Drops the uninstaller's scheduled deletion, so the prefix's next start deletes nothing
        // this test made.
        ForgetRenamesBelow(root);
    }
    // A copy would run the cleanup twice.
    FakeInstall(const FakeInstall&) = delete;
    FakeInstall& operator=(const FakeInstall&) = delete;

    // Joins the lines with CRLF. Tests that edit lines call it again before Run.
    void WriteLog() {
        std::string text;
        for (const std::string& l : lines) text += l + "\r\n";
        WriteText(log, text);
    }

    // The settings are zeroed except windowsDir, so the library takes the temporary windows folder
    // as the Windows folder. lstrcpynA cuts the path at MAX_PATH - 1 characters.
    untandu::Outcome Run(FakePrompts& prompts, untandu::Tally& tally, const std::string& commandLine) {
        untandu::Settings settings{};
        lstrcpynA(settings.windowsDir, windowsDir.c_str(), MAX_PATH);
        return untandu::Uninstall(commandLine.c_str(), prompts, settings, tally);
    }
    // Passes the log path quoted, as the registered uninstall command does.
    untandu::Outcome Run(FakePrompts& prompts, untandu::Tally& tally) {
        return Run(prompts, tally, "\"" + log + "\"");
    }

    // Everything the setup made is still there.
    void ExpectUntouched() const {
        EXPECT_TRUE(Exists(log));
        for (const std::string& f : products) EXPECT_TRUE(Exists(f)) << f;
        for (const std::string& s : shortcuts) EXPECT_TRUE(Exists(s)) << s;
        EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
        EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kAppPathsKey));
        EXPECT_TRUE(HasValue(HKEY_CLASSES_ROOT, kCommandKey, ""));
        EXPECT_TRUE(HasValue(HKEY_CLASSES_ROOT, kIconKey, ""));
        EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kCredentialsKey));
        // Nothing below windowsDir may be scheduled for deletion either.
        EXPECT_FALSE(DeletionPending(windowsDir));
    }

    // These fields are public so tests can read the paths and edit lines. An edit to lines takes
    // effect only after WriteLog.
    std::string root, dir, windowsDir, log, exe;
    std::vector<std::string> products, shortcuts, lines;
    // Handles that tests open to keep files in use. The destructor closes them.
    std::vector<HANDLE> held;

private:
    // Writes the old default value back, or deletes the default value when none existed. A null
    // name addresses the default value.
    void Restore(const char* key, bool had, const std::string& value) {
        if (had) {
            WriteValue(HKEY_CLASSES_ROOT, key, "", value);
        } else {
            HKEY k;
            if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key, 0, KEY_SET_VALUE, &k) == ERROR_SUCCESS) {
                RegDeleteValueA(k, nullptr);
                RegCloseKey(k);
            }
        }
    }
    bool hadIconKey = false, hadCommand = false, hadIcon = false;
    std::string oldCommand, oldIcon;
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// --- the tests ----------------------------------------------------------------

TEST(Uninstall, YesRemovesWhatTheSetupMadeAndSchedulesTheUninstaller) {
    FakeInstall install;
    FakePrompts prompts;
    untandu::Tally tally;
    // This ASSERT stops the test if the library did not report a removal, since the checks below
    // would then mean nothing.
    ASSERT_EQ(install.Run(prompts, tally), untandu::Outcome::Removed);

    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text,
              "Are you sure you want to completely remove Zoak Uninstall Test and all of its components?");
    for (const std::string& f : install.products) EXPECT_FALSE(Exists(f)) << f;
    for (const std::string& s : install.shortcuts) EXPECT_FALSE(Exists(s)) << s;
    EXPECT_FALSE(Exists(install.log));
    EXPECT_FALSE(Exists(install.dir + "\\help"));
    EXPECT_FALSE(Exists(install.dir));
    EXPECT_TRUE(Exists(install.root + "\\Program Files")) << "only the setup's folders go";
    // The shell folders themselves stay, even when emptied.
    EXPECT_TRUE(Exists(ShellFolder("Start Menu") + "\\Programs"));

    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kAppPathsKey));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kCredentialsKey));
    // Only the handler values go: the setup never made the "ftp" keys.
    EXPECT_FALSE(HasValue(HKEY_CLASSES_ROOT, kCommandKey, ""));
    EXPECT_FALSE(HasValue(HKEY_CLASSES_ROOT, kIconKey, ""));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, kCommandKey));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, kIconKey));

    EXPECT_TRUE(DeletionPending(install.windowsDir + "\\untandu.exe"));
    EXPECT_TRUE(Exists(install.windowsDir + "\\untandu.exe")) << "removed only at the next start";

    // Four products plus three shortcuts. The log is tallied separately, in logRemoved.
    EXPECT_EQ(tally.filesRemoved, 7);
    EXPECT_EQ(tally.filesLeft, 0);
    EXPECT_EQ(tally.linesOutside, 0);
    // The help subfolder and the install folder.
    EXPECT_EQ(tally.foldersRemoved, 2);
    // The uninstall key, the App Paths key, the credentials key and the two handler values.
    EXPECT_EQ(tally.registryRemoved, 5);
    EXPECT_TRUE(tally.logRemoved);
    EXPECT_TRUE(tally.uninstallerScheduled);
    EXPECT_FALSE(tally.backupsKept || tally.folderKept);
    ASSERT_EQ(prompts.told.size(), 1u);
    // The caption is AppName followed by " Uninstall".
    EXPECT_EQ(prompts.told[0].caption, "Zoak Uninstall Test Uninstall");
    EXPECT_TRUE(Contains(prompts.told[0].text, "Zoak Uninstall Test has been removed"));
    EXPECT_FALSE(Contains(prompts.told[0].text, "Left in place"));
    EXPECT_TRUE(prompts.failed.empty());
}

TEST(Uninstall, NoRemovesNothing) {
    FakeInstall install;
    FakePrompts prompts;
    // With answer set to false, Ask returns No.
    prompts.answer = false;
    untandu::Tally tally;
    EXPECT_EQ(install.Run(prompts, tally), untandu::Outcome::Declined);
    EXPECT_EQ(prompts.asked.size(), 1u);
    // Declining shows no closing box.
    EXPECT_TRUE(prompts.told.empty());
    install.ExpectUntouched();
}

// What the user made, what the setup backed up and what is in use stay; the
// closing message says so.
TEST(Uninstall, WhatIsNotTheSetupsStaysAndIsReported) {
    // stays and goes are relative to the install folder, and an empty entry in goes means the
    // folder itself. A null message means the closing box must have no "Left in place" section.
    struct Case {
        const char* name;
        std::function<void(FakeInstall&)> prepare;
        std::vector<std::string> stays;  // relative to the install folder
        std::vector<std::string> goes;
        bool folderKept, backupsKept;
        int filesLeft;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"user file in the install folder",
         [](FakeInstall& i) { WriteText(i.dir + "\\my notes.txt", "mine"); },
         {"my notes.txt"}, {"help", "README.TXT"}, true, false, 0, "which still holds other files"},
        {"user file in a subfolder keeps both folders",
         [](FakeInstall& i) { WriteText(i.dir + "\\help\\my.hlp", "mine"); },
         {"help\\my.hlp"}, {"help\\ZoakTest.hlp"}, true, false, 0, "which still holds other files"},
        {"backups stay",
         [](FakeInstall& i) {
             MakeDirs(i.dir + "\\Backup");
             WriteText(i.dir + "\\Backup\\ZoakTest.exe", "old version");
         },
         {"Backup\\ZoakTest.exe"}, {"ZoakTest.exe"}, true, true, 0, "Your backups, in "},
        {"an empty backup folder goes", [](FakeInstall& i) { MakeDirs(i.dir + "\\Backup"); },
         {}, {"Backup", ""}, false, false, 0, nullptr},
        {"a file in use stays",
         [](FakeInstall& i) {
             // Share mode 0 keeps the file open exclusively, so deleting it fails. filesLeft is
             // then 1 and the closing text names README.TXT.
             i.held.push_back(CreateFileA((i.dir + "\\README.TXT").c_str(), GENERIC_READ, 0, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
         },
         {"README.TXT"}, {"SITES.INI"}, true, false, 1, "README.TXT"},
        {"a read-only product file goes",
         [](FakeInstall& i) { SetFileAttributesA((i.dir + "\\SITES.INI").c_str(), FILE_ATTRIBUTE_READONLY); },
         {}, {"SITES.INI", ""}, false, false, 0, nullptr},
    };
    // Each case gets its own install, and SCOPED_TRACE adds the case name to any failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeInstall install;
        c.prepare(install);
        FakePrompts prompts;
        untandu::Tally tally;
        ASSERT_EQ(install.Run(prompts, tally), untandu::Outcome::Removed);
        for (const std::string& s : c.stays) EXPECT_TRUE(Exists(install.dir + "\\" + s)) << s;
        for (const std::string& g : c.goes)
            EXPECT_FALSE(Exists(g.empty() ? install.dir : install.dir + "\\" + g)) << g;
        EXPECT_FALSE(Exists(install.log));
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
        EXPECT_EQ(tally.folderKept, c.folderKept);
        EXPECT_EQ(tally.backupsKept, c.backupsKept);
        EXPECT_EQ(tally.filesLeft, c.filesLeft);
        ASSERT_EQ(prompts.told.size(), 1u);
        if (c.message) {
            EXPECT_TRUE(Contains(prompts.told[0].text, "Left in place")) << prompts.told[0].text;
            EXPECT_TRUE(Contains(prompts.told[0].text, c.message)) << prompts.told[0].text;
        } else {
            EXPECT_FALSE(Contains(prompts.told[0].text, "Left in place")) << prompts.told[0].text;
        }
    }
}

// A log is outside input: a line that names anything but a file below the
// log's folder, or a shortcut in the user's shell folders, is skipped.
TEST(Uninstall, LinesOutsideTheAllowedPlacesAreSkippedAndCounted) {
    // victim builds the path of a file the setup never made. line builds, from that path, the log
    // line that points at it.
    struct Case {
        const char* name;
        std::function<std::string(const FakeInstall&)> victim;  // a file that must survive
        std::function<std::string(const FakeInstall&, const std::string&)> line;
    };
    // A Copy line that names the victim directly.
    auto plain = [](const FakeInstall&, const std::string& v) { return "Copy: " + v; };
    const std::vector<Case> cases = {
        {"beside the install folder", [](const FakeInstall& i) { return i.root + "\\outside.txt"; }, plain},
        {"climbing out with ..", [](const FakeInstall& i) { return i.root + "\\Program Files\\climb.txt"; },
         [](const FakeInstall& i, const std::string&) { return "Copy: " + i.dir + "\\..\\climb.txt"; }},
        {"a sibling folder that shares the name's start",
         [](const FakeInstall& i) { return i.dir + " Two\\sibling.txt"; }, plain},
        {"the Windows folder's uninstaller", [](const FakeInstall& i) { return i.windowsDir + "\\untandu.exe"; },
         plain},
        {"not a shortcut in a shell folder",
         [](const FakeInstall&) { return ShellFolder("Desktop") + "\\zoak-notes.txt"; },
         [](const FakeInstall&, const std::string& v) { return "CreateFile: " + v; }},
        {"a shortcut in a shell folder the setup never uses",
         [](const FakeInstall&) { return ShellFolder("Personal") + "\\zoak-test.lnk"; }, plain},
        {"a shortcut below Desktop",
         [](const FakeInstall&) { return ShellFolder("Desktop") + "\\zoak-sub\\zoak-test.lnk"; }, plain},
        {"a relative path", [](const FakeInstall& i) { return i.dir + "\\extra.txt"; },
         [](const FakeInstall&, const std::string&) { return std::string("Copy: extra.txt"); }},
        {"a device path to a file below the log",
         [](const FakeInstall& i) { return i.dir + "\\extra.txt"; },
         [](const FakeInstall&, const std::string& v) { return "Copy: \\\\?\\" + v; }},
        {"a wildcard", [](const FakeInstall& i) { return i.dir + "\\extra.txt"; },
         [](const FakeInstall& i, const std::string&) { return "Copy: " + i.dir + "\\*.txt"; }},
        {"a path too long to hold", [](const FakeInstall& i) { return i.dir + "\\extra.txt"; },
         [](const FakeInstall& i, const std::string&) { return "Copy: " + i.dir + "\\" + std::string(300, 'x'); }},
        {"a zero byte inside", [](const FakeInstall& i) { return i.dir + "\\extra.txt"; },
         [](const FakeInstall&, const std::string& v) { return "Copy: " + v + std::string(1, '\0') + ".x"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeInstall install;
        std::string victim = c.victim(install);
        // Victims may lie outside root, for example in shell folders, so their folder is made
        // first.
        MakeDirs(victim.substr(0, victim.rfind('\\')));
        WriteText(victim, "not the setup's");
        // The line is inserted at index 3, between the first two Copy lines, so the library meets
        // it among valid lines.
        install.lines.insert(install.lines.begin() + 3, c.line(install, victim));
        install.WriteLog();
        FakePrompts prompts;
        untandu::Tally tally;
        ASSERT_EQ(install.Run(prompts, tally), untandu::Outcome::Removed);
        EXPECT_TRUE(Exists(victim));
        // Only the one inserted line is counted as outside, and the closing text mentions it.
        EXPECT_EQ(tally.linesOutside, 1);
        EXPECT_EQ(tally.filesRemoved, 7) << "the other lines are still done";
        ASSERT_EQ(prompts.told.size(), 1u);
        EXPECT_TRUE(Contains(prompts.told[0].text, "1 file of the install log that lies outside"))
            << prompts.told[0].text;
        // Victims below root go with RemoveTree in the destructor, so only the others are deleted
        // here.
        if (victim.compare(0, install.root.size(), install.root) != 0) DeleteFileA(victim.c_str());
        // Removes the Desktop subfolder made by the below-Desktop case. In the other cases it does
        // not exist and the call fails without effect.
        RemoveDirectoryA((ShellFolder("Desktop") + "\\zoak-sub").c_str());
    }
}

// An uninstall key, application path or protocol handler that no longer
// points at this install belongs to someone else and stays.
TEST(Uninstall, RegistryEntriesGoOnlyWhileTheyAreThisInstalls) {
    // change runs after the install is built, and each flag says whether that entry is expected to
    // be gone.
    struct Case {
        const char* name;
        std::function<void(const FakeInstall&)> change;
        bool uninstallGoes, appPathGoes, commandGoes, iconGoes;
    };
    const std::vector<Case> cases = {
        {"unquoted uninstall command",
         [](const FakeInstall& i) {
             // The same command without quotes still names this install's log.
             WriteValue(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString",
                        i.windowsDir + "\\untandu.exe " + i.log);
         },
         true, true, true, true},
        {"handler in the unquoted form",
         [](const FakeInstall& i) { WriteValue(HKEY_CLASSES_ROOT, kCommandKey, "", i.exe + " %1"); },
         true, true, true, true},
        {"a later install elsewhere",
         [](const FakeInstall& i) {
             // Pointing both entries at another log and exe makes them someone else's. The handler
             // values still point at this install.
             WriteValue(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString",
                        "\"" + i.windowsDir + "\\untandu.exe\" \"D:\\Elsewhere\\install.log\"");
             WriteValue(HKEY_LOCAL_MACHINE, kAppPathsKey, "", "D:\\Elsewhere\\ZoakTest.exe");
         },
         false, false, true, true},
        {"another program handles ftp",
         [](const FakeInstall&) {
             // Both handler values point at another program, so both stay.
             WriteValue(HKEY_CLASSES_ROOT, kCommandKey, "", "\"C:\\windows\\system32\\winebrowser.exe\" \"%1\"");
             WriteValue(HKEY_CLASSES_ROOT, kIconKey, "", "C:\\windows\\system32\\winebrowser.exe,0");
         },
         true, true, false, false},
        {"a handler whose path only starts like the product's",
         [](const FakeInstall& i) { WriteValue(HKEY_CLASSES_ROOT, kIconKey, "", i.exe + "2.exe,0"); },
         true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeInstall install;
        c.change(install);
        FakePrompts prompts;
        untandu::Tally tally;
        ASSERT_EQ(install.Run(prompts, tally), untandu::Outcome::Removed);
        EXPECT_EQ(!KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey), c.uninstallGoes);
        EXPECT_EQ(!KeyExists(HKEY_LOCAL_MACHINE, kAppPathsKey), c.appPathGoes);
        EXPECT_EQ(!HasValue(HKEY_CLASSES_ROOT, kCommandKey, ""), c.commandGoes);
        EXPECT_EQ(!HasValue(HKEY_CLASSES_ROOT, kIconKey, ""), c.iconGoes);
        // The product files go in every case; only the registry entries vary.
        EXPECT_FALSE(Exists(install.exe));
    }
}

TEST(Uninstall, CredentialsGoOnlyWhenTheLogNamesTheirKey) {
    FakeInstall install;
    for (std::string& l : install.lines)
        if (l.rfind("RegKey: ", 0) == 0) l = "RegKey: ftp\\shell\\open\\command";
    install.WriteLog();
    FakePrompts prompts;
    untandu::Tally tally;
    ASSERT_EQ(install.Run(prompts, tally), untandu::Outcome::Removed);
    // With no RegKey line naming it, the credentials key stays.
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kCredentialsKey));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, kCommandKey)) << "a logged key is never deleted as such";
}

// A log that cannot be read or is no install log: an error that names the
// path, and nothing removed.
TEST(Uninstall, BadLogShowsAnErrorNamingThePath) {
    // shown is appended to the install folder, and the error must contain the result in quotes.
    struct Case {
        const char* name;
        std::function<std::string(FakeInstall&)> commandLine;  // after preparing
        const char* shown;  // the path the error names, relative to the install folder
    };
    const std::vector<Case> cases = {
        {"missing log", [](FakeInstall& i) { return "\"" + i.dir + "\\gone.log\""; }, "\\gone.log"},
        {"missing log, unquoted", [](FakeInstall& i) { return i.dir + "\\gone.log"; }, "\\gone.log"},
        {"a folder", [](FakeInstall& i) { return "\"" + i.dir + "\\help\""; }, "\\help"},
        {"no AppName line",
         [](FakeInstall& i) {
             // Erases the AppName line at index 1.
             i.lines.erase(i.lines.begin() + 1);
             i.WriteLog();
             return "\"" + i.log + "\"";
         },
         "\\install.log"},
        {"an empty AppName",
         [](FakeInstall& i) {
             // The AppName line is present but its value is empty.
             i.lines[1] = "AppName: ";
             i.WriteLog();
             return "\"" + i.log + "\"";
         },
         "\\install.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeInstall install;
        std::string commandLine = c.commandLine(install);
        FakePrompts prompts;
        untandu::Tally tally;
        // Every case fails before the question. There must be exactly one Fail box, no Ask or
        // Tell, and nothing removed.
        EXPECT_EQ(install.Run(prompts, tally, commandLine), untandu::Outcome::BadLog);
        ASSERT_EQ(prompts.failed.size(), 1u);
        EXPECT_TRUE(Contains(prompts.failed[0].text, "\"" + install.dir + c.shown + "\""))
            << prompts.failed[0].text;
        EXPECT_TRUE(prompts.asked.empty());
        EXPECT_TRUE(prompts.told.empty());
        install.ExpectUntouched();
    }
}

TEST(Uninstall, NoArgumentIsAnError) {
    FakePrompts prompts;
    untandu::Tally tally;
    // SystemSettings gives the real settings; the command line holds only blanks, so there is no
    // log path at all.
    untandu::Settings settings = untandu::SystemSettings();
    EXPECT_EQ(untandu::Uninstall("   ", prompts, settings, tally), untandu::Outcome::BadLog);
    ASSERT_EQ(prompts.failed.size(), 1u);
    EXPECT_TRUE(Contains(prompts.failed[0].text, "cannot be read"));
}

// A quoted argument ends at its closing quote and the rest is ignored. An unquoted one takes the
// whole rest, trimmed of blanks and tabs. An unclosed quote runs to the end, and empty, blank or
// "" gives no argument.
TEST(Uninstall, LogArgumentQuotedOrTheWholeRest) {
    const struct {
        const char* commandLine;
        const char* path;  // nullptr: no argument
    } cases[] = {
        {"\"C:\\Program Files\\TanduFTP\\install.log\"", "C:\\Program Files\\TanduFTP\\install.log"},
        {"C:\\Program Files\\TanduFTP\\install.log", "C:\\Program Files\\TanduFTP\\install.log"},
        {"  C:\\Program Files\\TanduFTP\\install.log \t ", "C:\\Program Files\\TanduFTP\\install.log"},
        {" \"C:\\a b\\install.log\" ignored", "C:\\a b\\install.log"},
        {"\"C:\\unclosed\\install.log", "C:\\unclosed\\install.log"},
        {"", nullptr},
        {"   ", nullptr},
        {"\"\"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        char path[MAX_PATH];
        // The buffer holds MAX_PATH bytes, and a null path in the table expects the call to return
        // false.
        bool got = untandu::LogArgument(c.commandLine, path, sizeof path);
        EXPECT_EQ(got, c.path != nullptr);
        // On failure the buffer is not compared, because the cases specify nothing about its
        // contents.
        if (c.path) {
            EXPECT_STREQ(path, c.path);
        }
    }
}

}  // namespace
