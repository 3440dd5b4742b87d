// Install with setup.exe through the UI robot, then uninstall the way the
// system's list of programs does: run the registered uninstall command and
// answer its boxes. Each scenario in a fresh Wine prefix (tests/setup/e2e.sh).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/setup/robot/Robot.h"
#include "tests/setup/robot/RobotSteps.h"

using namespace robot;

namespace {

// This is the folder the wizard proposes and Install accepts with Next. SetUp requires it to be
// absent, so every file found here later came from this test's install.
const std::string kDir = "C:\\Program Files\\TanduFTP";
const std::string kExe = kDir + "\\TanduFTP.exe";
// Under HKEY_LOCAL_MACHINE. Uninstall takes the command to run from the first key's
// UninstallString value, as the list of programs does.
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TanduFTP";
const char kAppPathKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\TanduFTP.exe";
// Both keys are under HKEY_CLASSES_ROOT. The scenarios expect their default values to be removed
// while the keys themselves remain.
const char kIconKey[] = "ftp\\DefaultIcon";
const char kCommandKey[] = "ftp\\shell\\open\\command";
// Each slot holds 16 chars, enough for the longest name, WHATSNEW.TXT, plus its terminator. Every
// name is checked directly under kDir.
const char kProductFiles[][16] = {"TanduFTP.exe", "TanduFTP.hlp", "README.TXT", "SITES.INI",
                                  "WHATSNEW.TXT", "install.log"};
// The exact text expected in the uninstaller's first box, in both the Yes and the No scenario.
const char kQuestion[] = "Are you sure you want to completely remove TanduFTP and all of its components?";

// The uninstaller is expected to lie in this folder. The zeroed buffer gives an empty string if
// the call fails.
std::string WindowsDir() {
    char buf[MAX_PATH] = {};
    GetWindowsDirectoryA(buf, MAX_PATH);
    return buf;
}

// Uppercases the copy in place so that DeletionPending can compare paths without regard to case.
std::string Upper(std::string s) {
    CharUpperBuffA(&s[0], static_cast<DWORD>(s.size()));
    return s;
}

// Builds the three shortcut paths from the user's shell folder values, in the order Start
// Menu\Programs, SendTo, Desktop.
std::vector<std::string> Shortcuts() {
    auto folder = [](const char* name) {
        // A missing value gives a placeholder such as "<no Desktop>", which never exists. An
        // ASSERT_TRUE on it fails and names the folder, while an EXPECT_FALSE on it passes.
        return RegString(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                         name)
            .value_or(std::string("<no ") + name + ">");
    };
    return {folder("Start Menu") + "\\Programs\\TanduFTP.lnk", folder("SendTo") + "\\TanduFTP.lnk",
            folder("Desktop") + "\\TanduFTP.lnk"};
}

// Any path whose attributes can be read counts, whether it is a file or a folder.
bool Exists(const std::string& path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }

// "<unreadable>" can never equal the expected contents, so a missing file fails the comparison
// with a visible message.
std::string FileText(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes)) return "<unreadable>";
    return std::string(bytes.begin(), bytes.end());
}

// Sources of the deletions Wine will do at the next start.
std::vector<std::string> PendingDeletions() {
    // Parses PendingFileRenameOperations, a multi-string of source and target pairs, and keeps the
    // sources of pairs with an empty target. A missing key or value gives an empty list.
    std::vector<std::string> sources;
    HKEY k;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ,
                      &k) != ERROR_SUCCESS)
        return sources;
    // Two bytes are kept free so that two terminators can be written after the data even if the
    // stored value lacks them.
    std::vector<char> buf(65536);
    DWORD size = static_cast<DWORD>(buf.size()) - 2, type = 0;
    if (RegQueryValueExA(k, "PendingFileRenameOperations", nullptr, &type, reinterpret_cast<BYTE*>(buf.data()),
                         &size) == ERROR_SUCCESS) {
        // Example: data "A\0\0B\0C\0" yields source A with an empty target, which is kept. It then
        // yields source B with target C, a rename, which is skipped.
        buf[size] = buf[size + 1] = '\0';
        const char* p = buf.data();
        const char* end = p + size;
        // An empty string ends the list, and the p < end test stops at the end of the data.
        while (p < end && *p) {
            std::string source = p;
            p += source.size() + 1;
            // Past the end of the data the target reads as empty instead of past the buffer.
            std::string target = p < end ? p : "";
            p += target.size() + 1;
            if (target.empty()) sources.push_back(source);
        }
    }
    RegCloseKey(k);
    return sources;
}

// Matches by substring, ignoring case, so an entry whose source carries a prefix before the path
// still counts.
bool DeletionPending(const std::string& path) {
    for (const std::string& s : PendingDeletions())
        if (Upper(s).find(Upper(path)) != std::string::npos) return true;
    return false;
}

// A default install through the wizard; backup answers the backup question.
void Install(bool backup) {
    Process setup("\"" + EnvPath("SETUP_EXE") + "\"", "C:\\");
    HWND wizard = WaitTopWindow(setup.Id(), "TanduFTP");
    // All pages share the one wizard window, so a page counts as present only when its text child
    // exists and is visible.
    auto shown = [&](const char* text) {
        HWND h = FindChild(wizard, text);
        return h && Shown(h);
    };
    // A RobotError ends the install and with it the scenario.
    if (!WaitFor([&] { return shown("Click Next to continue"); })) throw RobotError{"no welcome page"};
    Click(NeedChild(wizard, "&Next >>", "Button"));
    if (!WaitFor([&] { return shown(" Destination Pathname "); })) throw RobotError{"no destination page"};
    Click(NeedChild(wizard, "&Next >>", "Button"));
    // In a fresh prefix the first box says the destination does not exist; Yes creates it, and the
    // next box is the backup question. A second install meets the backup question at once.
    MsgBox box = WaitMessageBox(setup.Id());
    if (box.text.find("does not exist") != std::string::npos) {
        Answer(box, IDYES);
        box = WaitMessageBox(setup.Id());
    }
    Answer(box, backup ? IDYES : IDNO);
    // Allows sixty seconds for the copying before the Finish page shows.
    if (!WaitFor([&] { return shown("Click Finish to complete Setup."); }, 60000))
        throw RobotError{"no finish page"};
    Click(NeedChild(wizard, "Finish", "Button"));
    if (!setup.WaitExit(15000)) throw RobotError{"setup did not end after Finish"};
}

// Keeps what the uninstaller showed and how it ended, for checks after Steps returns.
struct Boxes {
    MsgBox question;
    MsgBox closing;  // empty when the uninstaller ends without one
    DWORD exitCode = 0;
};

// Runs the registered uninstall command from inside the install folder (so
// that holding it as the current folder would show) and answers the question.
Boxes Uninstall(bool yes) {
    // An absent value becomes empty and stops the scenario with an error.
    std::string command = RegString(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString").value_or("");
    if (command.empty()) throw RobotError{"no uninstall command registered"};
    Process uninstaller(command, kDir);
    Boxes boxes;
    boxes.question = WaitMessageBox(uninstaller.Id());
    // Yes leads to a closing box. No is expected to end the uninstaller without one, so closing
    // stays empty.
    Answer(boxes.question, yes ? IDYES : IDNO);
    if (yes) {
        // Allows up to thirty seconds for the removal itself.
        boxes.closing = WaitMessageBox(uninstaller.Id(), 30000);
        Answer(boxes.closing, IDOK);
    }
    if (!uninstaller.WaitExit(15000)) throw RobotError{"the uninstaller did not end"};
    // The exit code is read only after WaitExit has seen the process end.
    boxes.exitCode = uninstaller.ExitCode();
    return boxes;
}

class UninstallE2E : public testing::Test {
protected:
    void SetUp() override {
        // If an earlier install had left kDir behind, the checks that things are absent would
        // prove nothing.
        ASSERT_FALSE(Exists(kDir)) << "run each scenario in a fresh Wine prefix (tests/setup/e2e.sh)";
        // A system whose ftp handler has an icon: the setup writes both values.
        HKEY icon;
        // Creates ftp\DefaultIcon, and ftp with it if needed, so the setup finds an icon key to
        // write into.
        RegCreateKeyA(HKEY_CLASSES_ROOT, kIconKey, &icon);
        RegCloseKey(icon);
    }
};

TEST_F(UninstallE2E, RemovesWhatTheSetupMade) {
    Boxes boxes;
    // The install and uninstall run inside Steps. When Steps returns false the test ends here and
    // none of the checks below run.
    if (!Steps([&] {
            Install(/*backup=*/false);
            ASSERT_TRUE(Exists(kExe));
            // The shortcuts must exist before the uninstall for their absence afterwards to show
            // removal.
            for (const std::string& s : Shortcuts()) ASSERT_TRUE(Exists(s)) << s;
            boxes = Uninstall(/*yes=*/true);
        }))
        return;
    EXPECT_EQ(boxes.question.text, kQuestion);
    EXPECT_EQ(boxes.question.caption, "TanduFTP Uninstall");
    // The closing box reports the removal and has no "Left in place" section, because the folder
    // held nothing else.
    EXPECT_NE(boxes.closing.text.find("TanduFTP has been removed"), std::string::npos) << boxes.closing.text;
    EXPECT_EQ(boxes.closing.text.find("Left in place"), std::string::npos) << boxes.closing.text;
    EXPECT_EQ(boxes.exitCode, 0u);

    // The product files and their folder go, while the parent Program Files stays.
    for (const char* f : kProductFiles) EXPECT_FALSE(Exists(kDir + "\\" + f)) << f;
    EXPECT_FALSE(Exists(kDir));
    EXPECT_TRUE(Exists("C:\\Program Files"));
    for (const std::string& s : Shortcuts()) EXPECT_FALSE(Exists(s)) << s;
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kAppPathKey));
    // The handler values the setup overwrote go; the keys were the system's.
    EXPECT_FALSE(RegString(HKEY_CLASSES_ROOT, kIconKey, "").has_value());
    EXPECT_FALSE(RegString(HKEY_CLASSES_ROOT, kCommandKey, "").has_value());
    EXPECT_TRUE(RegKeyExists(HKEY_CLASSES_ROOT, kIconKey));
    EXPECT_TRUE(RegKeyExists(HKEY_CLASSES_ROOT, kCommandKey));
    // The running uninstaller goes at the next start.
    EXPECT_TRUE(Exists(WindowsDir() + "\\untandu.exe"));
    EXPECT_TRUE(DeletionPending(WindowsDir() + "\\untandu.exe"));
}

TEST_F(UninstallE2E, UserFilesAndBackupsStay) {
    Boxes boxes;
    if (!Steps([&] {
            Install(/*backup=*/false);
            // A file the setup never wrote, which must survive with its contents intact.
            ASSERT_TRUE(WriteFileBytes(kDir + "\\my sites.txt", "the user's own"));
            // A second install that backs up what it replaces.
            Install(/*backup=*/true);
            // The second install's backup holds the product files it replaced, here the exe.
            ASSERT_TRUE(Exists(kDir + "\\Backup\\TanduFTP.exe"));
            boxes = Uninstall(/*yes=*/true);
        }))
        return;
    EXPECT_EQ(FileText(kDir + "\\my sites.txt"), "the user's own");
    EXPECT_TRUE(Exists(kDir + "\\Backup\\TanduFTP.exe"));
    EXPECT_TRUE(Exists(kDir + "\\Backup\\SITES.INI"));
    for (const char* f : kProductFiles) EXPECT_FALSE(Exists(kDir + "\\" + f)) << f;
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    const std::string& text = boxes.closing.text;
    // The closing box lists both the backups and the folder it kept, each with kDir spelled out.
    EXPECT_NE(text.find("Your backups, in " + kDir + "\\Backup."), std::string::npos) << text;
    EXPECT_NE(text.find("The folder " + kDir + ", which still holds other files."), std::string::npos) << text;
}

TEST_F(UninstallE2E, NoKeepsTheInstall) {
    Boxes boxes;
    if (!Steps([&] {
            Install(/*backup=*/false);
            boxes = Uninstall(/*yes=*/false);
        }))
        return;
    EXPECT_EQ(boxes.question.text, kQuestion);
    // No was answered, so Uninstall never waited for a closing box.
    EXPECT_TRUE(boxes.closing.text.empty());
    for (const char* f : kProductFiles) EXPECT_TRUE(Exists(kDir + "\\" + f)) << f;
    for (const std::string& s : Shortcuts()) EXPECT_TRUE(Exists(s)) << s;
    EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    // The handler value the setup wrote is still in place.
    EXPECT_TRUE(RegString(HKEY_CLASSES_ROOT, kCommandKey, "").has_value());
    // When the user declines, the uninstaller is not scheduled for deletion.
    EXPECT_FALSE(DeletionPending(WindowsDir() + "\\untandu.exe"));
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    int status = RUN_ALL_TESTS();
    // A filter that names no scenario must not pass.
    return testing::UnitTest::GetInstance()->test_to_run_count() == 0 ? 1 : status;
}
