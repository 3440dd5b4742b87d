// End-to-end scenarios of the setup program, driven through its windows by
// the UI robot as a user would, each in a fresh Wine prefix (see e2e.sh).
// The same program walks a default install for scripts/run.sh (--walk).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/setup/robot/Robot.h"
#include "tests/setup/robot/RobotSteps.h"

using namespace robot;

namespace {

// Paths built from kInstallDir just append a file name, because it carries the trailing backslash.
// kDir has no trailing backslash and is the form the destination field, the create question and
// the App Paths "Path" value hold.
const std::string kDir = "C:\\Program Files\\TanduFTP";
const std::string kInstallDir = kDir + "\\";
const std::string kExe = kInstallDir + "TanduFTP.exe";
// ExpectProductFiles requires the archive to list its entries in exactly this order, six of them,
// so a reordered archive fails even if every file installs correctly.
const char* const kEntries[] = {"TanduFTP.exe", "TanduFTP.hlp", "README.TXT",
                                "SITES.INI",    "untandu.exe",  "WHATSNEW.TXT"};
const char kCloseQuestion[] = "Are you sure you want to cancel Setup?";
// Message box texts are compared with EXPECT_EQ, character for character, so the space before the
// question mark is part of the expected text.
const char kBackupQuestion[] = "Do you want to backup replaced files ?";
// The line breaks are two bare carriage returns on each side of the directory, with no line feeds,
// and the text ends in a space.
const std::string kCreateQuestion =
    "The directory: \r\r" + kDir + "\r\r does not exist.  Do you want to create it ? ";
const std::string kWelcome =
    "Welcome to the TanduFTP Setup program.  This program will install TanduFTP on your computer.";
const std::string kRecommend =
    "It is recommended that you close all other Windows programs before proceeding.  Select "
    "Cancel to exit and close any programs that are running.";
const std::string kFinished =
    "TanduFTP has been successfully installed on your computer.  You can run it by "
    "double-clicking on its icon.";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TanduFTP";
const char kAppPathKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\TanduFTP.exe";

// GetWindowsDirectoryA fills the zeroed buffer, and a backslash is appended so "untandu.exe" can
// be joined directly. The uninstaller is expected there rather than in the install directory.
std::string WindowsDir() {
    char buf[MAX_PATH] = {};
    GetWindowsDirectoryA(buf, MAX_PATH);
    return std::string(buf) + "\\";
}

// Only ASCII A–Z are folded. It serves the case-insensitive checks on notepad's window title and
// on this program's own module path.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A missing Shell Folders value yields a "<no Name>" text instead of an empty string. A shortcut
// path built from it then fails visibly in both the log comparison and ReadLink.
std::string ShellFolder(const char* name) {
    return RegString(HKEY_CURRENT_USER,
                     "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", name)
        .value_or("<no " + std::string(name) + ">");
}

// The order Start Menu, SendTo, Desktop matters: ExpectLog expects the three "CreateFile:" lines
// for the shortcuts in this sequence.
std::vector<std::string> ShortcutPaths() {
    return {ShellFolder("Start Menu") + "\\Programs\\TanduFTP.lnk",
            ShellFolder("SendTo") + "\\TanduFTP.lnk", ShellFolder("Desktop") + "\\TanduFTP.lnk"};
}

// EnvPath throws RobotError when PAYLOAD_STAGE is unset, which fails the calling test through
// gtest's exception handling rather than through Steps.
std::string StageFile(const std::string& name) { return EnvPath("PAYLOAD_STAGE") + "\\" + name; }

// A missing file becomes a "<missing path>" text, so equality checks fail with the path shown. The
// planted-program scenario compares against exactly this text to assert a file is absent.
std::string FileText(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes)) return "<missing " + path + ">";
    return std::string(bytes.begin(), bytes.end());
}

// Name, date and attributes of each entry of the product's archive, read
// straight from its bytes.
struct Entry {
    std::string name;
    uint32_t date;
    uint16_t attributes;
};
// Entries start at offset 21. Each has a 25-byte header: name length (u16 at +0), date (u32 at
// +2), attributes (u16 at +6) and stored size (u32 at +12). The name follows at +25, and then the
// stored bytes. A missing archive yields an empty list, which ExpectProductFiles rejects with its
// size assertion.
std::vector<Entry> ArchiveEntries() {
    std::vector<uint8_t> a;
    std::vector<Entry> entries;
    if (!ReadFileBytes(EnvPath("PAYLOAD_ARCHIVE"), a)) return entries;
    // Little-endian reads. For example, bytes 0x0A 0x00 give 10, and u32 joins two such halves,
    // the low one first.
    auto u16 = [&](size_t p) { return static_cast<uint16_t>(a[p] | a[p + 1] << 8); };
    auto u32 = [&](size_t p) { return static_cast<uint32_t>(u16(p) | u16(p + 2) << 16); };
    // The loop stops once fewer than 25 bytes remain for a header, so trailing bytes shorter than
    // a header are not read as an entry.
    for (size_t p = 21; p + 25 <= a.size();) {
        size_t nameLength = u16(p), stored = u32(p + 12);
        entries.push_back({std::string(a.begin() + p + 25, a.begin() + p + 25 + nameLength), u32(p + 2),
                           u16(p + 6)});
        // For example, a header at p=21 with a 10-byte name and 1000 stored bytes puts the next
        // header at 21+25+10+1000 = 1056.
        p += 25 + nameLength + stored;
    }
    return entries;
}

// Today's date as the setup writes it, checked against a log line's tail.
void ExpectStamp(const std::string& line, const std::string& prefix) {
    // ASSERT_EQ here only returns from ExpectStamp. The caller goes on checking the remaining
    // lines.
    ASSERT_EQ(line.substr(0, prefix.size()), prefix) << line;
    char date[128] = {};
    // A null date means the current local date in the user's short format. This assumes the setup
    // ran on the same day and with the same locale settings.
    GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, sizeof date);
    std::string rest = line.substr(prefix.size());
    EXPECT_EQ(rest.substr(0, strlen(date)), date) << line;
    // Only the presence of a colon is checked for the time, since the exact minute can differ from
    // when the setup wrote it.
    EXPECT_NE(rest.find(':'), std::string::npos) << "no time in: " << line;
}

struct LogExpectation {
    // Names are joined onto kInstallDir in the given order, so they must follow the order in which
    // the setup logs its copies.
    std::vector<std::string> copied;  // entry names with a "Copy: " line
    // The standard build logs its ftp handler key; the custom build replaces this with its own
    // key.
    std::string regKey = "ftp\\shell\\open\\command";
};

// The install log, line by line.
void ExpectLog(const LogExpectation& e) {
    std::vector<std::string> lines = ReadLines(kInstallDir + "install.log");
    std::vector<std::string> want = {"AppName: TanduFTP"};
    for (const std::string& name : e.copied) want.push_back("Copy: " + kInstallDir + name);
    want.push_back("RegKey: " + e.regKey);
    for (const std::string& link : ShortcutPaths()) want.push_back("CreateFile: " + link);
    for (const char* name : {"tanduftp.ini", "tanduftp.log", "sites.ini"})
        want.push_back("CreateFile: " + kInstallDir + name);
    // The two extra lines are the start and completion stamps. For example, five copies give
    // 1+5+1+3+3 = 13 wanted lines, so install.log must hold 15. On a mismatch, the whole log is
    // printed.
    ASSERT_EQ(lines.size(), want.size() + 2) << "install.log:\n" << FileText(kInstallDir + "install.log");
    ExpectStamp(lines.front(), "*** Install started: ");
    // The offset of one skips the start stamp, and i+2 reports the 1-based line number in the
    // file.
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(lines[i + 1], want[i]) << "line " << i + 2;
    ExpectStamp(lines.back(), "*** Install Completed: ");
}

// The product's files as the archive carries them: contents, dates,
// attributes; the uninstaller in the Windows directory only.
void ExpectProductFiles(const std::vector<std::string>& fromArchive) {
    std::vector<Entry> entries = ArchiveEntries();
    // This assertion guards the indexing of kEntries below, which has exactly six names.
    ASSERT_EQ(entries.size(), 6u);
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].name, kEntries[i]);
    for (const Entry& e : entries) {
        bool wanted = false;
        // Entries not named by the caller are skipped. This covers files the scenario leaves
        // untouched, such as a user's SITES.INI that was not replaced.
        for (const std::string& n : fromArchive) wanted |= n == e.name;
        if (!wanted) continue;
        std::string path = e.name == "untandu.exe" ? WindowsDir() + e.name : kInstallDir + e.name;
        EXPECT_EQ(FileText(path), FileText(StageFile(e.name))) << path;
        // The installed file must keep the archive's date, compared as the DOS date and time of
        // its last write in local time.
        EXPECT_EQ(DosDateTime(path), e.date) << path;
        // Attributes returns a DWORD; the archive's 16-bit value is widened to it, so any extra
        // attribute bit on the file fails the check.
        EXPECT_EQ(Attributes(path), e.attributes) << path;
    }
}

// An empty name addresses the key's default value, as the App Paths and ftp command rows use.
struct RegRow {
    HKEY root;
    std::string key, name, value;
};

// An absent value becomes "<absent>", so a row expecting a real value fails with that text in the
// message.
void ExpectRegistry(const std::vector<RegRow>& rows) {
    for (const RegRow& r : rows)
        EXPECT_EQ(RegString(r.root, r.key, r.name).value_or("<absent>"), r.value)
            << r.key << " \"" << r.name << "\"";
}

// Both paths in UninstallString are quoted, since the install directory contains a space.
std::vector<RegRow> DefaultRegistry() {
    return {
        {HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName", "TanduFTP"},
        {HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString",
         "\"" + WindowsDir() + "untandu.exe\" \"" + kInstallDir + "install.log\""},
        {HKEY_LOCAL_MACHINE, kAppPathKey, "", kExe},
        {HKEY_LOCAL_MACHINE, kAppPathKey, "Path", kDir},
        {HKEY_CLASSES_ROOT, "ftp\\shell\\open\\command", "", "\"" + kExe + "\" \"%1\""},
    };
}

// An unreadable shortcut stops the loop through ASSERT_TRUE, so later shortcuts are not checked in
// that run.
void ExpectShortcuts() {
    for (const std::string& path : ShortcutPaths()) {
        Link link = ReadLink(path);
        ASSERT_TRUE(link.ok) << path;
        EXPECT_EQ(link.target, kExe) << path;
        // Only the target is written.
        EXPECT_EQ(link.description, "") << path;
        EXPECT_EQ(link.workDir, "") << path;
    }
}

// The enumerator order must match the names array in PageName, which indexes it by the
// enumerator's value.
enum class Page { Welcome, Credentials, Destination, Finish, None };
const char* PageName(Page p) {
    const char* names[] = {"welcome", "credentials", "destination", "finish", "none"};
    return names[static_cast<int>(p)];
}

// One run of a setup program and its windows.
class SetupRun {
public:
    // The default argument is evaluated per construction, so an unset SETUP_EXE throws RobotError
    // inside Steps. The setup starts in C:\. Its maximized main window is awaited first, then the
    // "TanduFTP" wizard, each with the default 15-second limit.
    explicit SetupRun(const std::string& exe = EnvPath("SETUP_EXE"))
        : process_("\"" + exe + "\"", "C:\\") {
        main_ = WaitTopWindow(Pid(), "TanduFTP Setup");
        wizard_ = WaitTopWindow(Pid(), "TanduFTP");
    }
    // A setup still running at destruction is only photographed, not killed. The scenario's own
    // waits decide whether that fails.
    ~SetupRun() {
        if (process_.Running()) Shot("left-running");
    }

    DWORD Pid() const { return process_.Id(); }
    Process& Proc() { return process_; }
    HWND Main() const { return main_; }
    HWND Wizard() const { return wizard_; }
    HWND Control(const std::string& text, const char* cls = nullptr) const {
        return NeedChild(wizard_, text, cls);
    }
    // Early pages show "&Next >>", while the finish page shows "Finish" instead. Control throws
    // when neither exists.
    HWND NextButton() const {
        HWND b = FindChild(wizard_, "&Next >>", "Button");
        return b ? b : Control("Finish", "Button");
    }
    void Next() { Click(NextButton()); }

    // The hidden wizard maps to None, which happens while the backup question or the copy window
    // is up. Marks are tried in order, and the first visible one wins.
    Page CurrentPage() const {
        if (!Shown(wizard_)) return Page::None;
        const std::pair<Page, const char*> marks[] = {
            {Page::Welcome, "Click Next to continue"},
            {Page::Credentials, "Username:"},
            {Page::Destination, " Destination Pathname "},
            {Page::Finish, "Click Finish to complete Setup."},
        };
        for (const auto& [page, text] : marks) {
            if (page == Page::Welcome) {
                // "Click Next to continue" stands on three pages; the welcome
                // page is the one whose recommendation is visible.
                HWND h = FindChild(wizard_, kRecommend);
                if (h && Shown(h)) return Page::Welcome;
                continue;
            }
            HWND h = FindChild(wizard_, text);
            if (h && Shown(h)) return page;
        }
        return Page::None;
    }
    // WaitFor polls with its 15-second default. On timeout, the error names both the wanted page
    // and the one now shown.
    void WaitPage(Page p) {
        if (!WaitFor([&] { return CurrentPage() == p; }))
            throw RobotError{std::string("the wizard did not reach the ") + PageName(p) +
                             " page; it shows " + PageName(CurrentPage())};
    }

    MsgBox Box() { return WaitMessageBox(Pid()); }
    // EXPECT rather than ASSERT, so a box with unexpected text is still returned and can be
    // answered. Otherwise the setup would stay blocked.
    MsgBox ExpectBox(const std::string& text) {
        MsgBox box = Box();
        EXPECT_EQ(box.text, text);
        return box;
    }

    // Invisible windows are included so the copy window is found whatever its state. A missing one
    // throws RobotError.
    HWND CopyWindow() const {
        for (HWND h : TopWindows(process_.Id(), true))
            if (ClassOf(h) == "TfrmCopy") return h;
        throw RobotError{"no copy window"};
    }

    // Unlike Steps, which falls back to ".", no screenshot is taken when ROBOT_OUT is unset or
    // empty.
    void Shot(const std::string& name) {
        if (const char* out = std::getenv("ROBOT_OUT"); out && *out)
            Screenshot(WinPath(out) + "\\" + name + ".bmp");
    }

    // Next on the destination page up to the finish page: the directory
    // question when the directory is missing, the backup question.
    void InstallFromDestination(bool expectCreate, bool backup) {
        Next();
        if (expectCreate) {
            // The directory question comes before the backup question, and only when the directory
            // is missing.
            MsgBox create = ExpectBox(kCreateQuestion);
            Answer(create, IDYES);
        }
        MsgBox b = ExpectBox(kBackupQuestion);
        // The wizard must already be hidden when the backup question shows, so CurrentPage reports
        // None until the copy run ends.
        EXPECT_FALSE(Shown(wizard_)) << "the wizard is hidden before the backup question";
        Answer(b, backup ? IDYES : IDNO);
        // The finish page appears only after the copy run, so this wait also covers the whole
        // installation.
        WaitPage(Page::Finish);
    }

    void FinishAndExit() {
        Next();
        // A setup that does not exit within 15 seconds of Finish throws, which fails the scenario
        // with a screenshot.
        if (!process_.WaitExit(15000)) throw RobotError{"setup did not end after Finish"};
    }

private:
    Process process_;
    HWND main_ = nullptr;
    HWND wizard_ = nullptr;
};

// The result is not checked; a directory that already exists is fine, and later file writes assert
// their own success.
void MakeDir(const std::string& path) { CreateDirectoryA(path.c_str(), nullptr); }

// Runs the steps of a scenario; a robot error fails the test with a
// screenshot, and the checks after it are skipped.
RECT Rect(int l, int t, int w, int h) { return RECT{l, t, l + w, t + h}; }
// Formats as "left,top widthxheight". For example, Rect(96, 77, 76, 23), whose right and bottom
// are 172 and 100, prints "96,77 76x23".
std::string Str(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) +
           "x" + std::to_string(r.bottom - r.top);
}

// ---- scenarios ----

// Every scenario starts from a prefix without a previous install.
class Setup : public testing::Test {
protected:
    // A failed assertion in SetUp skips the test body, so no scenario runs over a previous
    // install.
    void SetUp() override {
        ASSERT_EQ(Attributes(kDir), INVALID_FILE_ATTRIBUTES)
            << kDir << " exists: run each scenario in a fresh Wine prefix (tests/setup/e2e.sh)";
    }
};

TEST_F(Setup, FirstInstall) {
    if (!Steps([&] {
        // A system whose ftp handler has an icon gets the product's icon too.
        HKEY icon;
        // Creating an empty DefaultIcon key makes the setup write its icon value, which is checked
        // as "exe,0" further down. Closing the handle keeps the key usable by the setup process.
        RegCreateKeyA(HKEY_CLASSES_ROOT, "ftp\\DefaultIcon", &icon);
        RegCloseKey(icon);

        SetupRun run;
        EXPECT_TRUE(IsZoomed(run.Main()));
        run.WaitPage(Page::Welcome);
        EXPECT_TRUE(Shown(run.Control(kWelcome)));
        // The title and its shadow, 4 pixels to the right and lower.
        std::vector<RECT> titles;
        // A null class makes Children return every descendant, so both title labels are found at
        // any depth.
        for (HWND h : Children(run.Main(), nullptr))
            if (TextOf(h) == "TanduFTP 2.52") titles.push_back(RectIn(h, run.Main()));
        ASSERT_EQ(titles.size(), 2u);
        std::vector<std::pair<LONG, LONG>> corners;
        for (const RECT& r : titles) corners.push_back({r.left, r.top});
        // Sorting by corner makes the check independent of which label comes first in z-order. The
        // shadow is the one offset by (4, 4).
        std::sort(corners.begin(), corners.end());
        EXPECT_EQ(corners[0], std::make_pair(24L, 16L));
        EXPECT_EQ(corners[1], std::make_pair(28L, 20L));

        SIZE client = ClientSize(run.Wizard());
        EXPECT_EQ(client.cx, 471);
        EXPECT_EQ(client.cy, 330);
        const struct {
            const char* text;
            RECT rect;
        } layout[] = {
            {"&Next >>", Rect(304, 297, 73, 25)},
            {"&Cancel", Rect(385, 297, 73, 25)},
            {kWelcome.c_str(), Rect(153, 16, 281, 33)},
            {kRecommend.c_str(), Rect(153, 72, 305, 41)},
        };
        for (const auto& c : layout) {
            // The rectangles are relative to the wizard's client area, which was checked to be 471
            // by 330 just before.
            RECT r = RectIn(run.Control(c.text), run.Wizard());
            EXPECT_EQ(r.left, c.rect.left) << c.text << " at " << Str(r);
            EXPECT_EQ(r.top, c.rect.top) << c.text << " at " << Str(r);
            EXPECT_EQ(r.right, c.rect.right) << c.text << " at " << Str(r);
            EXPECT_EQ(r.bottom, c.rect.bottom) << c.text << " at " << Str(r);
        }

        run.Next();
        run.WaitPage(Page::Destination);
        EXPECT_EQ(TextOf(run.Control(kDir)), kDir);
        run.InstallFromDestination(/*expectCreate=*/true, /*backup=*/false);
        EXPECT_TRUE(Shown(run.Control(kFinished)));
        // Both boxes must start unchecked, which is why no product or notepad process may exist
        // after Finish.
        for (const char* box : {"View the README file now", "Run TanduFTP now"})
            EXPECT_EQ(SendMessageA(run.Control(box, "Button"), BM_GETCHECK, 0, 0), BST_UNCHECKED);
        run.FinishAndExit();
        EXPECT_TRUE(ProcessesNamed("TanduFTP.exe").empty());
        EXPECT_TRUE(ProcessesNamed("notepad.exe").empty());
    }))
        return;

    // untandu.exe has no "Copy:" line, although ExpectProductFiles still finds it in the Windows
    // directory.
    ExpectLog({{"TanduFTP.exe", "TanduFTP.hlp", "README.TXT", "SITES.INI", "WHATSNEW.TXT"}});
    ExpectProductFiles({"TanduFTP.exe", "TanduFTP.hlp", "README.TXT", "SITES.INI", "untandu.exe",
                        "WHATSNEW.TXT"});
    EXPECT_EQ(Attributes(kInstallDir + "untandu.exe"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Attributes(kInstallDir + "Backup"), INVALID_FILE_ATTRIBUTES);
    std::vector<RegRow> rows = DefaultRegistry();
    rows.push_back({HKEY_CLASSES_ROOT, "ftp\\DefaultIcon", "", kExe + ",0"});
    ExpectRegistry(rows);
    // Only the custom build writes the credentials key, so the standard build must not create it.
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, "Software\\QuorraFTP"));
    ExpectShortcuts();
}

// A second install over a directory that holds the user's sites, an older
// uninstaller and an older backup.
struct ReinstallCase {
    const char* name;
    bool backup;
};
// gtest uses this to print the parameter by its name in failure output.
void PrintTo(const ReinstallCase& c, std::ostream* os) { *os << c.name; }

class Reinstall : public Setup, public testing::WithParamInterface<ReinstallCase> {};

TEST_P(Reinstall, OverExistingFiles) {
    const bool backup = GetParam().backup;
    const std::string userSites = "[Sites]\r\nCount=1\r\n; the user's own\r\n";
    MakeDir(kDir);
    MakeDir(kInstallDir + "Backup");
    // The lowercase "sites.ini" is the same file as the archive's "SITES.INI" on a
    // case-insensitive file system, so the setup meets it as an existing file.
    ASSERT_TRUE(WriteFileBytes(kInstallDir + "sites.ini", userSites));
    ASSERT_TRUE(WriteFileBytes(kInstallDir + "README.TXT", "old readme\r\n"));
    ASSERT_TRUE(WriteFileBytes(kInstallDir + "untandu.exe", "old uninstaller"));
    ASSERT_TRUE(WriteFileBytes(kInstallDir + "install.log", "old log line\r\n"));
    // An older backup is already present, to see whether a new backup overwrites it (with backups)
    // or leaves it alone (without).
    ASSERT_TRUE(WriteFileBytes(kInstallDir + "Backup\\README.TXT", "older backup\r\n"));

    if (!Steps([&] {
        SetupRun run;
        run.WaitPage(Page::Welcome);
        run.Next();
        run.WaitPage(Page::Destination);
        run.InstallFromDestination(/*expectCreate=*/false, backup);
        run.FinishAndExit();
    }))
        return;

    // With backups, every replaced file, and the stale install-directory uninstaller, is moved
    // into Backup. All five product files are copied.
    if (backup) {
        ExpectLog({{"TanduFTP.exe", "TanduFTP.hlp", "README.TXT", "SITES.INI", "WHATSNEW.TXT"}});
        ExpectProductFiles({"TanduFTP.exe", "TanduFTP.hlp", "README.TXT", "SITES.INI", "untandu.exe",
                            "WHATSNEW.TXT"});
        EXPECT_EQ(FileText(kInstallDir + "Backup\\SITES.INI"), userSites);
        EXPECT_EQ(FileText(kInstallDir + "Backup\\README.TXT"), "old readme\r\n");
        // Moved although the setup writes the uninstaller elsewhere.
        EXPECT_EQ(FileText(kInstallDir + "Backup\\untandu.exe"), "old uninstaller");
        EXPECT_EQ(Attributes(kInstallDir + "untandu.exe"), INVALID_FILE_ATTRIBUTES);
    } else {
        // Without backups, SITES.INI is neither copied nor logged, so the user's file survives.
        // The old uninstaller in the install directory stays untouched.
        ExpectLog({{"TanduFTP.exe", "TanduFTP.hlp", "README.TXT", "WHATSNEW.TXT"}});
        ExpectProductFiles({"TanduFTP.exe", "TanduFTP.hlp", "README.TXT", "untandu.exe", "WHATSNEW.TXT"});
        EXPECT_EQ(FileText(kInstallDir + "SITES.INI"), userSites);
        EXPECT_EQ(FileText(kInstallDir + "untandu.exe"), "old uninstaller");
        EXPECT_EQ(FileText(kInstallDir + "Backup\\README.TXT"), "older backup\r\n");
        EXPECT_EQ(Attributes(kInstallDir + "Backup\\SITES.INI"), INVALID_FILE_ATTRIBUTES);
    }
    ExpectRegistry(DefaultRegistry());
}

// The name generator gives test names ending in "/WithoutBackups" and "/WithBackups".
INSTANTIATE_TEST_SUITE_P(Setup, Reinstall,
                         testing::Values(ReinstallCase{"WithoutBackups", false},
                                         ReinstallCase{"WithBackups", true}),
                         [](const testing::TestParamInfo<ReinstallCase>& i) { return i.param.name; });

TEST_F(Setup, CustomBuildStoresCredentials) {
    // The password contains a space, so Type has to deliver it unchanged, and the log check looks
    // for the whole text.
    const std::string user = "anna", pass = "s3cret word";
    if (!Steps([&] {
        SetupRun run(EnvPath("SETUP_CUSTOM_EXE"));
        run.WaitPage(Page::Welcome);
        run.Next();
        run.WaitPage(Page::Credentials);
        EXPECT_TRUE(Shown(run.Control("Enter your username and password for the Quorra FTP server")));
        std::vector<HWND> edits = Children(run.Wizard(), "Edit");
        ASSERT_EQ(edits.size(), 2u);
        HWND txtUser = edits[0], txtPass = edits[1];
        // Children orders by z-order, so the password field is identified by its ES_PASSWORD style
        // and the two handles are swapped if needed.
        if (GetWindowLongA(txtUser, GWL_STYLE) & ES_PASSWORD) std::swap(txtUser, txtPass);
        EXPECT_EQ(SendMessageA(txtPass, EM_GETPASSWORDCHAR, 0, 0), '*');
        EXPECT_TRUE(WaitFor([&] { return FocusOf(run.Wizard()) == txtUser; }, 5000))
            << "the focus is not in the user name field";

        HWND next = run.NextButton();
        // Next starts disabled, since both fields are empty.
        EXPECT_FALSE(IsWindowEnabled(next));
        const struct {
            HWND edit;
            const char* type;  // nullptr: clear the field
            bool nextEnabled;
        } steps[] = {
            {txtUser, "anna", false},    {txtPass, "s3cret word", true}, {txtUser, nullptr, false},
            {txtUser, "anna", true},     {txtPass, nullptr, false},     {txtPass, "s3cret word", true},
        };
        for (const auto& s : steps) {
            if (s.type)
                Type(s.edit, s.type);
            else
                ClearEdit(s.edit);
            // A cleared field must read as empty. The text is awaited before the button state,
            // since both change asynchronously through posted messages.
            std::string want = s.type ? s.type : "";
            EXPECT_TRUE(WaitFor([&] { return TextOf(s.edit) == want; }, 5000));
            // IsWindowEnabled returns a BOOL, which is compared as a bool so any nonzero value
            // counts as enabled.
            EXPECT_TRUE(WaitFor([&] { return (IsWindowEnabled(next) != FALSE) == s.nextEnabled; }, 5000))
                << "after typing \"" << want << "\" Next should be "
                << (s.nextEnabled ? "enabled" : "disabled");
        }
        run.Next();
        run.WaitPage(Page::Destination);
        run.InstallFromDestination(/*expectCreate=*/true, /*backup=*/false);
        run.FinishAndExit();
    }))
        return;

    LogExpectation log{{"TanduFTP.exe", "TanduFTP.hlp", "README.TXT", "SITES.INI", "WHATSNEW.TXT"}};
    // The custom build logs its credentials key in place of the ftp handler key. Everything else
    // in the log matches the standard build.
    log.regKey = "Software\\QuorraFTP";
    ExpectLog(log);
    // The password may appear in the registry but never in the install log.
    EXPECT_EQ(FileText(kInstallDir + "install.log").find(pass), std::string::npos);
    std::vector<RegRow> rows = DefaultRegistry();
    rows.push_back({HKEY_CURRENT_USER, "Software\\QuorraFTP", "User", user});
    rows.push_back({HKEY_CURRENT_USER, "Software\\QuorraFTP", "Pass", pass});
    ExpectRegistry(rows);
    // Wine's ftp handler has no icon key, and none is made.
    EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, "ftp\\DefaultIcon"));
}

TEST_F(Setup, QuestionsKeepThePage) {
    if (!Steps([&] {
        SetupRun run;
        run.WaitPage(Page::Welcome);
        // The main window's close command asks; No carries on.
        Close(run.Main());
        // Answer also waits until the box is gone, so the following page check sees the setup
        // unblocked.
        Answer(run.ExpectBox(kCloseQuestion), IDNO);
        run.WaitPage(Page::Welcome);

        run.Next();
        run.WaitPage(Page::Destination);
        HWND dest = run.Control(kDir);
        // Browse: Cancel keeps the destination, OK takes the dialog's path.
        Click(run.Control("&Browse", "Button"));
        // The browse dialog is a top-level window of the setup process, found by its caption.
        HWND browse = WaitTopWindow(run.Pid(), "Browse");
        Click(NeedChild(browse, "Ca&ncel", "Button"));
        EXPECT_TRUE(WaitTopWindowGone(run.Pid(), "Browse"));
        EXPECT_EQ(TextOf(dest), kDir);
        Click(run.Control("&Browse", "Button"));
        browse = WaitTopWindow(run.Pid(), "Browse");
        Click(NeedChild(browse, "&OK", "Button"));
        EXPECT_TRUE(WaitTopWindowGone(run.Pid(), "Browse"));
        EXPECT_EQ(TextOf(dest), kDir);

        // No to the directory question keeps the page; Next asks again.
        run.Next();
        Answer(run.ExpectBox(kCreateQuestion), IDNO);
        run.WaitPage(Page::Destination);
        // Answering No leaves the directory uncreated, so the next Next must ask again; hence
        // expectCreate is true.
        EXPECT_EQ(Attributes(kDir), INVALID_FILE_ATTRIBUTES);
        run.InstallFromDestination(/*expectCreate=*/true, /*backup=*/false);

        // Cancel still asks on the finish page.
        Click(run.Control("&Cancel", "Button"));
        Answer(run.ExpectBox(kCloseQuestion), IDNO);
        run.WaitPage(Page::Finish);
        Click(run.Control("&Cancel", "Button"));
        Answer(run.ExpectBox(kCloseQuestion), IDYES);
        // Only the Yes answer ends the program, and it must do so within 15 seconds.
        EXPECT_TRUE(run.Proc().WaitExit(15000));
    }))
        return;
    // An abandoned install must not start the product.
    EXPECT_TRUE(ProcessesNamed("TanduFTP.exe").empty());
}

// The copy window's Cancel during the run: the question holds the run; No
// carries on to the finish page, Yes ends the program once the run is done.
struct CloseCase {
    const char* name;
    bool yes;
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class CloseDuringRun : public Setup, public testing::WithParamInterface<CloseCase> {};

TEST_P(CloseDuringRun, AnswerDecides) {
    if (!Steps([&] {
        SetupRun run;
        run.WaitPage(Page::Welcome);
        run.Next();
        run.WaitPage(Page::Destination);
        run.Next();
        Answer(run.ExpectBox(kCreateQuestion), IDYES);
        MsgBox backup = run.ExpectBox(kBackupQuestion);
        HWND copy = run.CopyWindow();
        HWND cancel = NeedChild(copy, "&Cancel", "Button");
        // Both clicks wait in the setup's queue: the box takes the first, the
        // run meets the second when it first lets messages through.
        Click(GetDlgItem(backup.hwnd, IDNO));
        Click(cancel);
        // The backup box either gets destroyed or hidden, and both count as gone.
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(backup.hwnd) || !Shown(backup.hwnd); }));
        MsgBox question = run.ExpectBox(kCloseQuestion);
        EXPECT_TRUE(Shown(copy));
        EXPECT_TRUE(Shown(NeedChild(copy, "Copying Files")));
        // While the close question is open during the run, the copy window stays visible and the
        // wizard stays hidden.
        EXPECT_FALSE(Shown(run.Wizard()));
        Answer(question, GetParam().yes ? IDYES : IDNO);
        if (GetParam().yes) {
            // With Yes, the setup still finishes the copy run before exiting, hence the longer
            // 30-second wait.
            EXPECT_TRUE(run.Proc().WaitExit(30000)) << "setup did not end after the run";
        } else {
            run.WaitPage(Page::Finish);
            run.FinishAndExit();
        }
    }))
        return;
    // In both cases the run completes, so the full log, registry and shortcuts are expected.
    ExpectLog({{"TanduFTP.exe", "TanduFTP.hlp", "README.TXT", "SITES.INI", "WHATSNEW.TXT"}});
    ExpectRegistry(DefaultRegistry());
    ExpectShortcuts();
}

INSTANTIATE_TEST_SUITE_P(Setup, CloseDuringRun,
                         testing::Values(CloseCase{"No", false}, CloseCase{"Yes", true}),
                         [](const testing::TestParamInfo<CloseCase>& i) { return i.param.name; });

TEST_F(Setup, FinishStartsProductThenReadme) {
    // An unquoted command line would start this instead of the product.
    std::string self(MAX_PATH, '\0');
    self.resize(GetModuleFileNameA(nullptr, self.data(), MAX_PATH));
    // FALSE lets an earlier copy be overwritten. The copy is this very test program, which main
    // recognizes by its name.
    ASSERT_TRUE(CopyFileA(self.c_str(), "C:\\Program.exe", FALSE));
    // A marker left over from an earlier run would make the final check fail, so it is deleted
    // first.
    DeleteFileA("C:\\planted-ran.txt");

    bool ok = Steps([&] {
        SetupRun run;
        run.WaitPage(Page::Welcome);
        run.Next();
        run.WaitPage(Page::Destination);
        run.InstallFromDestination(/*expectCreate=*/true, /*backup=*/false);
        for (const char* box : {"Run TanduFTP now", "View the README file now"}) {
            HWND b = run.Control(box, "Button");
            Click(b);
            // Each click must toggle the box to checked before Finish. Otherwise Finish would
            // start nothing.
            EXPECT_TRUE(WaitFor([&] { return SendMessageA(b, BM_GETCHECK, 0, 0) == BST_CHECKED; }, 5000));
        }
        run.FinishAndExit();

        std::vector<ProcessInfo> product, notepad;
        // The lists are filled inside the predicate, so after a timeout the message shows the
        // counts last seen.
        EXPECT_TRUE(WaitFor([&] {
            product = ProcessesNamed("TanduFTP.exe");
            notepad = ProcessesNamed("notepad.exe");
            return !product.empty() && !notepad.empty();
        })) << "product " << product.size() << ", notepad " << notepad.size();
        ASSERT_EQ(product.size(), 1u);
        ASSERT_EQ(notepad.size(), 1u);
        // Creation times in FILETIME ticks show the start order. A tie fails, since the product
        // must start strictly first.
        EXPECT_LT(product[0].created, notepad[0].created) << "the product starts before the README";
        // WaitTopWindow throws if the product shows no main window, which fails the steps.
        WaitTopWindow(product[0].pid, "TanduFTP 2.52");
        bool readmeShown = WaitFor([&] {
            for (HWND h : TopWindows(notepad[0].pid))
                if (Lower(TextOf(h)).find("readme") != std::string::npos) return true;
            return false;
        });
        EXPECT_TRUE(readmeShown) << "notepad does not show the README";
    });
    // The product and notepad are killed outside Steps, so they are ended even after a failed
    // step.
    KillProcesses("TanduFTP.exe");
    KillProcesses("notepad.exe");
    if (!ok) return;
    // The planted copy writes this marker only if it ever ran, so FileText must report it missing.
    EXPECT_EQ(FileText("C:\\planted-ran.txt"), "<missing C:\\planted-ran.txt>");
}

TEST_F(Setup, ErrorDuringRunLeavesWizardHidden) {
    // A file where the destination directory should be: it cannot be created.
    ASSERT_TRUE(WriteFileBytes(kDir, "in the way"));
    if (!Steps([&] {
        SetupRun run;
        run.WaitPage(Page::Welcome);
        run.Next();
        run.WaitPage(Page::Destination);
        run.Next();
        Answer(run.ExpectBox(kCreateQuestion), IDYES);
        Answer(run.ExpectBox(kBackupQuestion), IDNO);
        MsgBox error = run.ExpectBox("Cannot create file " + kInstallDir + "install.log");
        // The error box must offer OK only. Answering it lets the setup continue with the copy
        // window.
        EXPECT_EQ(error.buttons, std::vector<int>{IDOK});
        Answer(error, IDOK);

        HWND copy = run.CopyWindow();
        EXPECT_TRUE(Shown(copy));
        EXPECT_TRUE(Shown(NeedChild(copy, "Copying Files")));
        SIZE client = ClientSize(copy);
        EXPECT_EQ(client.cx, 249);
        EXPECT_EQ(client.cy, 109);
        HWND cancel = NeedChild(copy, "&Cancel", "Button");
        RECT r = RectIn(cancel, copy);
        EXPECT_EQ(Str(r), Str(Rect(96, 77, 76, 23)));
        // The pause gives a wrongly reshown wizard time to appear before checking that it stays
        // hidden.
        Sleep(500);
        EXPECT_FALSE(Shown(run.Wizard()));
        EXPECT_TRUE(run.Proc().Running());

        Click(cancel);
        Answer(run.ExpectBox(kCloseQuestion), IDYES);
        EXPECT_TRUE(run.Proc().WaitExit(15000));
    }))
        return;
    // The aborted run must leave no uninstall entry, and the blocking file must keep its content.
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_EQ(FileText(kDir), "in the way");
}

// ---- the walk of scripts/run.sh ----

int Walk() {
    // Robot errors end the walk with exit code 1 and a message, without a screenshot of the
    // failure.
    try {
        SetupRun run;
        run.WaitPage(Page::Welcome);
        // The short pauses let the page finish painting before each screenshot.
        Sleep(500);
        run.Shot("01-welcome");
        run.Next();
        run.WaitPage(Page::Destination);
        Sleep(300);
        run.Shot("02-destination");
        run.Next();
        MsgBox box = run.Box();
        // The create question appears only when the directory is missing. Otherwise the first box
        // is already the backup question.
        if (box.text == kCreateQuestion) {
            run.Shot("03-create-directory");
            Answer(box, IDYES);
            box = run.Box();
        }
        run.Shot("04-backup");
        Answer(box, IDNO);
        run.WaitPage(Page::Finish);
        Sleep(300);
        run.Shot("05-finish");
        run.FinishAndExit();
    } catch (const RobotError& e) {
        std::printf("robot: %s\n", e.what.c_str());
        return 1;
    }
    std::printf("== install.log\n");
    for (const std::string& line : ReadLines(kInstallDir + "install.log")) std::printf("%s\n", line.c_str());
    std::printf("\n== registry\n");
    const struct {
        HKEY root;
        const char* rootName;
        std::string key;
        const char* name;
    } values[] = {
        {HKEY_LOCAL_MACHINE, "HKLM", kUninstallKey, "DisplayName"},
        {HKEY_LOCAL_MACHINE, "HKLM", kUninstallKey, "UninstallString"},
        {HKEY_LOCAL_MACHINE, "HKLM", kAppPathKey, ""},
        {HKEY_LOCAL_MACHINE, "HKLM", kAppPathKey, "Path"},
        {HKEY_CLASSES_ROOT, "HKCR", "ftp\\DefaultIcon", ""},
        {HKEY_CLASSES_ROOT, "HKCR", "ftp\\shell\\open\\command", ""},
    };
    // An empty value name is printed as "(default)", and a missing value as "(not set)".
    for (const auto& v : values)
        std::printf("%s\\%s  %s = %s\n", v.rootName, v.key.c_str(), *v.name ? v.name : "(default)",
                    RegString(v.root, v.key, v.name).value_or("(not set)").c_str());
    std::printf("\n== shortcuts\n");
    for (const std::string& path : ShortcutPaths()) {
        Link link = ReadLink(path);
        std::printf("%s -> %s\n", path.c_str(), link.ok ? link.target.c_str() : "(missing)");
    }
    return 0;
}

// The path is lowercased and its last 12 characters are compared with "\program.exe", so any
// letter case matches.
bool IsPlantedProgram() {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    return Lower(self).size() >= 12 && Lower(self).substr(Lower(self).size() - 12) == "\\program.exe";
}

}  // namespace

int main(int argc, char** argv) {
    // Running as the planted copy, the program records the command line it was given and exits
    // before gtest starts.
    if (IsPlantedProgram()) {
        WriteFileBytes("C:\\planted-ran.txt", GetCommandLineA());
        return 0;
    }
    // "--walk" skips gtest and returns the walk's own status.
    if (argc > 1 && std::string(argv[1]) == "--walk") return Walk();
    testing::InitGoogleTest(&argc, argv);
    int status = RUN_ALL_TESTS();
    // A filter that names no scenario must not pass.
    return testing::UnitTest::GetInstance()->test_to_run_count() == 0 ? 1 : status;
}
