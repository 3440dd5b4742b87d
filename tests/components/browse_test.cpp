/*
 * Drives the TTanduBrowseDir dialog from a second thread while the test thread blocks in Execute,
 * and checks the path field, the returned Directory and the process's current directory.
 * FindDialog finds this process's visible TfrmBrowse window and sorts its direct children by
 * class, caption or position. A Robot runs a script against those windows and closes the dialog if
 * the script leaves it open. Each test sets the current directory before Execute, since the
 * dialog's lists depend on it and Execute moves it. TearDown restores that directory, clears the
 * message-box hook and removes the temporary tree.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "components/BrowseDlg.h"
#include "components/BrowseFrm.h"
#include "framework/win/Dialogs.h"
#include "framework/win/FileCtrl.h"
#include "tests/components/ComponentsTestUtil.h"

namespace {

// Reads a window's text in this process; text longer than 1023 characters is cut.
std::string Text(HWND h) {
    char buf[1024] = {};
    GetWindowTextA(h, buf, sizeof buf);
    return buf;
}

std::string ClassOf(HWND h) {
    char buf[64] = {};
    GetClassNameA(h, buf, sizeof buf);
    return buf;
}

std::string CurrentDir() {
    char buf[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, buf);
    return buf;
}

// pop_back drops the separator that ends ExtractFilePath's result, so appending "\\TanduFTP" gives
// a single backslash.
std::string ExeDir() {
    char buf[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, buf, MAX_PATH);
    std::string dir = ExtractFilePath(buf);
    dir.pop_back();
    return dir;
}

// Polls every 20 ms for up to ms milliseconds, then checks once more, so a condition that turns
// true during the last sleep still counts; returns false on timeout.
bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
    for (int t = 0; t < ms; t += 20) {
        if (done()) return true;
        Sleep(20);
    }
    return done();
}

// The dialog's windows, as a robot in another thread finds them.
struct BrowseWindows {
    // Any field stays null when no child matches; caption is whichever other child sits 10 pixels
    // below the form's client top.
    HWND form = nullptr, caption = nullptr, edit = nullptr, list = nullptr, combo = nullptr, ok = nullptr,
         cancel = nullptr;
};

// Waits up to 10 s for the dialog; on timeout every field is null and the children are not
// searched.
BrowseWindows FindDialog() {
    BrowseWindows w;
    WaitFor([&] {
        struct Search {
            HWND found = nullptr;
        } s;
        EnumWindows(
            [](HWND h, LPARAM p) -> BOOL {
                DWORD pid = 0;
                GetWindowThreadProcessId(h, &pid);
                // Only this process's windows count, so a TfrmBrowse of another process in the
                // same session is ignored.
                if (pid == GetCurrentProcessId() && IsWindowVisible(h) && ClassOf(h) == "TfrmBrowse") {
                    reinterpret_cast<Search*>(p)->found = h;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&s));
        w.form = s.found;
        return w.form != nullptr;
    });
    if (!w.form) return w;
    SendMessageA(w.form, WM_NULL, 0, 0);  // the dialog is up and idle
    for (HWND c = GetWindow(w.form, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        std::string cls = ClassOf(c), text = Text(c);
        RECT r;
        GetWindowRect(c, &r);
        POINT topLeft{r.left, r.top};
        ScreenToClient(w.form, &topLeft);
        // Buttons are matched by caption with their mnemonic ampersands; the caption label is
        // chosen by its position, after every class-based match has failed.
        if (cls == "Edit") w.edit = c;
        else if (cls == "ListBox") w.list = c;
        else if (cls == "ComboBox") w.combo = c;
        else if (cls == "Button" && text == "&OK") w.ok = c;
        else if (cls == "Button" && text == "Ca&ncel") w.cancel = c;
        else if (topLeft.y == 10) w.caption = c;
    }
    return w;
}

// Runs a script against the dialog from another thread while the test's
// thread sits in Execute; closes the dialog if the script leaves it open.
class Robot {
public:
    // The thread starts in the initializer list, so finished_, declared before thread_, is already
    // constructed; the script runs only when the dialog was found.
    explicit Robot(std::function<void(const BrowseWindows&)> script)
        : thread_([this, script] {
              BrowseWindows w = FindDialog();
              if (w.form) script(w);
              // finished_ becomes true only in the destructor, after Execute has returned; if the
              // script left the dialog open, SC_CLOSE after 15 s makes Execute return so the
              // destructor can be reached.
              if (!WaitFor([this] { return finished_.load(); }, 15000) && w.form)
                  PostMessageA(w.form, WM_SYSCOMMAND, SC_CLOSE, 0);
          }) {}
    // Joining keeps the script's captured references valid until the thread ends; tests that read
    // results before the next case put the Robot in an inner scope.
    ~Robot() {
        finished_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

// Posted, so the robot thread does not wait while the dialog thread handles the click.
void Click(HWND button) { PostMessageA(button, BM_CLICK, 0, 0); }
void CloseBox(HWND form) { PostMessageA(form, WM_SYSCOMMAND, SC_CLOSE, 0); }

// Selecting everything first makes the typed characters replace the text; for an empty string one
// backspace deletes the selection. A read-only edit drops the characters.
void Type(HWND edit, const std::string& text) {
    SendMessageA(edit, EM_SETSEL, 0, -1);
    if (text.empty()) SendMessageA(edit, WM_CHAR, VK_BACK, 1);
    for (char c : text) SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
}

// A double-click on a list item, as the mouse makes it.
void DoubleClick(HWND list, int index) {
    RECT r;
    SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    // Aims 20 pixels in from the item's left edge at its vertical middle, in the list's client
    // coordinates as mouse messages expect.
    LPARAM at = MAKELPARAM(r.left + 20, (r.top + r.bottom) / 2);
    PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(list, WM_LBUTTONUP, 0, at);
    PostMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMessageA(list, WM_LBUTTONUP, 0, at);
}

class BrowseTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedDir_ = CurrentDir();
        root_ = testutil::TempRoot("zoak-browse");
        programs_ = root_ + "\\Program Files";
        ForceDirectories(programs_);
        ASSERT_TRUE(DirectoryExists(programs_));
        browser_.TargetFolder = "TanduFTP";
        browser_.CaptionText = "Select Destination Directory";
        browser_.ReadOnly = true;
        browser_.InitialDir = programs_ + "\\";
    }
    void TearDown() override {
        // The saved directory is restored before RemoveTree, so the tree being removed is no
        // longer the process's current directory.
        SetMessageBoxHook(nullptr);
        SetCurrentDirectoryA(savedDir_.c_str());
        testutil::RemoveTree(root_);
    }

    TTanduBrowseDir browser_{nullptr};
    std::string savedDir_, root_, programs_;
};

}  // namespace

TEST_F(BrowseTest, OpensOnTheInitialDirectoryAndOkReturnsThePathField) {
    SetCurrentDirectoryA("C:\\");
    std::string caption, field, afterTyping;
    bool readOnly = false, stayedOpen = false;
    Robot robot([&](const BrowseWindows& w) {
        caption = Text(w.caption);
        field = Text(w.edit);
        readOnly = (GetWindowLongA(w.edit, GWL_STYLE) & ES_READONLY) != 0;
        Type(w.edit, "D:\\elsewhere");
        afterTyping = Text(w.edit);
        // Neither button is the default or the cancel button.
        for (WPARAM key : {VK_RETURN, VK_ESCAPE}) {
            PostMessageA(w.edit, WM_KEYDOWN, key, 1);
            // Bits 30 and 31 of lParam mark the release of a key that was down.
            PostMessageA(w.edit, WM_KEYUP, key, 1 | 0xC0000000);
        }
        // Gives the posted keys time to be handled before visibility is checked.
        Sleep(300);
        stayedOpen = IsWindowVisible(w.form) != 0;
        Click(w.ok);
    });
    bool ok = browser_.Execute();

    EXPECT_EQ(caption, "Select Destination Directory");
    EXPECT_EQ(field, programs_ + "\\TanduFTP");
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(afterTyping, field);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(ok);
    EXPECT_EQ(browser_.Directory, programs_ + "\\TanduFTP");
    EXPECT_EQ(CurrentDir(), programs_);  // the process follows the list
}

TEST_F(BrowseTest, WithoutAUsableInitialDirItOpensInTheExecutablesDirectory) {
    std::string file = root_ + "\\file.txt";
    // Clears any file left from an earlier run before creating an empty one, which is a file and
    // so no usable InitialDir.
    testutil::RemoveTree(file);
    FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    struct Case {
        std::string initialDir;
        bool closeBox;
    } cases[] = {{"", false}, {root_ + "\\missing\\", true}, {file, false}};
    for (const auto& c : cases) {
        // Set again for each case, because the dialog moves the current directory.
        SetCurrentDirectoryA(ExeDir().c_str());
        browser_.InitialDir = c.initialDir;
        browser_.Directory = "from before";
        std::string field;
        bool ok;
        {
            Robot robot([&](const BrowseWindows& w) {
                field = Text(w.edit);
                c.closeBox ? CloseBox(w.form) : Click(w.cancel);
            });
            ok = browser_.Execute();
        }
        EXPECT_EQ(field, ExeDir() + "\\TanduFTP") << c.initialDir;
        EXPECT_FALSE(ok) << c.initialDir;
        EXPECT_EQ(browser_.Directory, "") << c.initialDir;
    }
}

TEST_F(BrowseTest, ADriveRootGetsTheFolderWithoutADoubledBackslash) {
    SetCurrentDirectoryA("C:\\Windows");
    std::string before, atRoot;
    Robot robot([&](const BrowseWindows& w) {
        before = Text(w.edit);
        DoubleClick(w.list, 0);  // the drive's root heads the list
        // The double-click is handled in the dialog's thread, so the field is read only once it
        // differs from before.
        WaitFor([&] { return Text(w.edit) != before; });
        atRoot = Text(w.edit);
        Click(w.ok);
    });
    EXPECT_TRUE(browser_.Execute());
    EXPECT_EQ(before, programs_ + "\\TanduFTP");
    EXPECT_EQ(atRoot, "C:\\TanduFTP");
    EXPECT_EQ(browser_.Directory, "C:\\TanduFTP");
    EXPECT_EQ(CurrentDir(), "C:\\");
}

// An empty TargetFolder leaves the field as the directory alone, with no trailing backslash
// although InitialDir has one.
TEST_F(BrowseTest, WithoutTargetFolderThePathFieldIsThePlainDirectory) {
    SetCurrentDirectoryA("C:\\");
    browser_.TargetFolder = "";
    std::string field;
    Robot robot([&](const BrowseWindows& w) {
        field = Text(w.edit);
        Click(w.ok);
    });
    EXPECT_TRUE(browser_.Execute());
    EXPECT_EQ(field, programs_);
    EXPECT_EQ(browser_.Directory, programs_);
}

TEST_F(BrowseTest, AnEditablePathFieldIsReturnedAsTyped) {
    SetCurrentDirectoryA("C:\\");
    browser_.ReadOnly = false;
    // Each round builds its own Robot, destroyed at the end of the loop body; typed text, even
    // empty or no path, comes back unchanged.
    for (std::string typed : {"D:\\Some Where\\", "not a path", ""}) {
        Robot robot([&](const BrowseWindows& w) {
            Type(w.edit, typed);
            Click(w.ok);
        });
        EXPECT_TRUE(browser_.Execute()) << typed;
        EXPECT_EQ(browser_.Directory, typed);
    }
}

TEST_F(BrowseTest, ThePathFieldHasTheFolderAlsoWhenTheListIsAlreadyThere) {
    // The list starts where InitialDir points (apart from case), so moving it
    // reports no change; the field must still name the folder inside it.
    SetCurrentDirectoryA(programs_.c_str());
    // The same directory as programs_, spelt in capitals.
    browser_.InitialDir = root_ + "\\PROGRAM FILES";
    std::string field;
    Robot robot([&](const BrowseWindows& w) {
        field = Text(w.edit);
        Click(w.ok);
    });
    EXPECT_TRUE(browser_.Execute());
    EXPECT_EQ(field, programs_ + "\\TanduFTP");
    EXPECT_EQ(browser_.Directory, programs_ + "\\TanduFTP");
}

TEST_F(BrowseTest, ADriveOnAnotherDriveThanInitialDirWins) {
    // The drive list reports its drive when the dialog comes up, and the
    // list moves to that drive's current directory.
    SetCurrentDirectoryA(ExeDir().c_str());
    // The checks below need the executable on a drive other than C:.
    ASSERT_NE(toupper(ExeDir()[0]), 'C');
    std::string field;
    Robot robot([&](const BrowseWindows& w) {
        field = Text(w.edit);
        Click(w.cancel);
    });
    EXPECT_FALSE(browser_.Execute());
    // That drive's current directory; Wine keeps none per drive once the
    // process has moved to another one, so it is the drive's root there.
    EXPECT_EQ(field.substr(0, 2), ExeDir().substr(0, 2));
    // The last nine characters are the backslash and the eight letters of TanduFTP.
    EXPECT_EQ(field.substr(field.size() - 9), "\\TanduFTP");
    EXPECT_NE(field.substr(0, 2), "C:");
}

namespace {

// One message box as the hook saw it; retryCancel is true when exactly Retry and Cancel were
// offered.
struct Box {
    std::string text;
    TMsgDlgType type;
    bool retryCancel;
};

// Returns the first letter from q to y with no logical drive, or 0 when all are present; bit 0 of
// the mask is A, so q tests bit 16.
char MissingDrive() {
    DWORD drives = GetLogicalDrives();
    for (char d = 'q'; d <= 'y'; ++d)
        if (!(drives & (1u << (d - 'a')))) return d;
    return 0;
}

}  // namespace

TEST_F(BrowseTest, AnInaccessibleDriveAsksToRetryOrCancel) {
    SetCurrentDirectoryA(programs_.c_str());
    // Made directly, without Execute, so no modal loop runs and its handlers are called on this
    // thread.
    auto* form = new TfrmBrowse(Application);
    form->FolderName = "TanduFTP";
    const char missing = MissingDrive();
    ASSERT_NE(missing, 0);
    std::vector<Box> boxes;
    int retries = 1;
    // retries starts at 1, so the first box is answered Retry and every later one Cancel, which
    // gives two boxes for the first drive change.
    SetMessageBoxHook([&](const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
        boxes.push_back({text, type, buttons == TMsgDlgButtons{mbRetry, mbCancel}});
        return retries-- > 0 ? mrRetry : mrCancel;
    });

    // A pick: the click sees the drive shown before, then the drive changes.
    form->DriveBoxClick(form->DriveBox);
    // The click stores the drive shown before the change.
    EXPECT_EQ(LastDrive, 'c');
    form->DriveBox->SetDrive(missing);
    ASSERT_EQ(boxes.size(), 2u);  // Retry, then Cancel
    for (const Box& b : boxes) {
        EXPECT_EQ(b.text, std::string("Unable to access ") + missing + ":\\");
        EXPECT_EQ(b.type, mtError);
        EXPECT_TRUE(b.retryCancel);
    }
    EXPECT_EQ(form->DriveBox->Drive(), 'c');
    EXPECT_EQ(form->DirectoryBox->Directory(), programs_);

    // With no drive remembered, Cancel goes back to the list's drive.
    boxes.clear();
    LastDrive = 0;
    form->DriveBox->SetDrive(missing);
    // retries is already below zero, so this single box is answered Cancel.
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(form->DriveBox->Drive(), 'c');
    EXPECT_EQ(form->DirectoryBox->Directory(), programs_);

    form->Free();
}
