// The directory list and the drive list: their moves, the process's current
// directory following the list, and the order of their events.
#include <gtest/gtest.h>

#include "framework/win/Controls.h"
#include "framework/win/Forms.h"
#include "tests/framework/UiTestUtil.h"

namespace {

std::string Cwd() {
    char buf[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof buf, buf);
    return buf;
}

std::string ItemText(HWND list, int i) {
    char buf[MAX_PATH] = {};
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    return buf;
}

// base\alpha\inner, base\Beta and a hidden base\gamma.
class DirTree : public ::testing::Test {
protected:
    void SetUp() override {
        saved = Cwd();
        char tmp[MAX_PATH] = {};
        GetTempPathA(sizeof tmp, tmp);
        std::string root = std::string(tmp) + "zoakdirs" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(root.c_str(), nullptr);
        for (const char* d : {"\\alpha", "\\alpha\\inner", "\\Beta", "\\gamma"})
            CreateDirectoryA((root + d).c_str(), nullptr);
        SetFileAttributesA((root + "\\gamma").c_str(), FILE_ATTRIBUTE_HIDDEN);
        SetCurrentDirectoryA(root.c_str());
        base = Cwd();
        form = new TForm(nullptr);
    }
    void TearDown() override {
        form->Free();
        SetCurrentDirectoryA(saved.c_str());
        SetFileAttributesA((base + "\\gamma").c_str(), FILE_ATTRIBUTE_NORMAL);
        for (const char* d : {"\\alpha\\inner", "\\alpha", "\\Beta", "\\gamma", ""})
            RemoveDirectoryA((base + d).c_str());
    }
    std::string saved, base;
    TForm* form = nullptr;
};

TEST_F(DirTree, DirectoryListMovesAndReportsEachMoveOnce) {
    auto* list = new TDirectoryListBox(form);
    list->SetBounds(20, 102, 147, 108);
    std::vector<std::string> moves;
    list->OnChange = [&](TObject*) { moves.push_back(list->Directory()); };
    form->Show();
    Pump();
    EXPECT_EQ(list->Directory(), base);
    EXPECT_EQ(list->Drive(), 'c');

    // The root, each parent, the directory, then its visible children sorted.
    HWND h = list->Handle();
    int n = static_cast<int>(SendMessageA(h, LB_GETCOUNT, 0, 0));
    ASSERT_EQ(n, list->ItemCount());
    ASSERT_GE(n, 4);
    EXPECT_EQ(ItemText(h, 0), "C:\\");
    EXPECT_EQ(ItemText(h, n - 2), "alpha");
    EXPECT_EQ(ItemText(h, n - 1), "Beta");
    EXPECT_EQ(list->ItemPath(n - 1), base + "\\Beta");
    EXPECT_EQ(SendMessageA(h, LB_GETCURSEL, 0, 0), n - 3);
    EXPECT_EQ(SendMessageA(h, LB_GETITEMHEIGHT, 0, 0), 16);

    // The very text (any case) is no move; the same place with a backslash is.
    list->SetDirectory(base);
    std::string upper = base;
    CharUpperA(&upper[0]);
    list->SetDirectory(upper);
    EXPECT_TRUE(moves.empty());
    list->SetDirectory(base + "\\");
    EXPECT_EQ(moves, (std::vector<std::string>{base}));

    // A double-click opens an item; Enter opens the selected one.
    RECT item;
    SendMessageA(h, LB_GETITEMRECT, static_cast<WPARAM>(n - 2), reinterpret_cast<LPARAM>(&item));
    LPARAM at = MAKELPARAM(item.left + 40, (item.top + item.bottom) / 2);
    SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(h, WM_LBUTTONUP, 0, at);
    SendMessageA(h, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessageA(h, WM_LBUTTONUP, 0, at);
    Pump(2);
    EXPECT_EQ(list->Directory(), base + "\\alpha");
    EXPECT_EQ(Cwd(), base + "\\alpha");
    EXPECT_EQ(ItemText(h, list->ItemCount() - 1), "inner");

    list->SetFocus();
    int parent = list->ItemCount() - 3;
    SendMessageA(h, LB_SETCURSEL, static_cast<WPARAM>(parent), 0);
    PostMessageA(h, WM_KEYDOWN, VK_RETURN, 1);
    Pump(2);
    EXPECT_EQ(list->Directory(), base);
    EXPECT_EQ(moves.size(), 3u);

    // A drive moves to that drive's current directory; the same drive is no move.
    list->SetDrive('Z');
    EXPECT_EQ(list->Directory(), "Z:\\");
    EXPECT_EQ(Cwd(), "Z:\\");
    list->SetDrive('z');
    EXPECT_EQ(moves.size(), 4u);

    // A missing directory is an error and changes nothing.
    EXPECT_THROW(list->SetDirectory(base + "\\missing"), EInOutError);
    EXPECT_EQ(list->Directory(), "Z:\\");
    EXPECT_EQ(moves.size(), 4u);
}

TEST_F(DirTree, DriveListEventOrder) {
    SetCurrentDirectoryA("C:\\");
    auto* drives = new TDriveComboBox(form);
    drives->SetBounds(20, 236, 147, 19);
    std::vector<std::string> log;
    drives->OnClick = [&](TObject*) { log.push_back(std::string("click ") + drives->Drive()); };
    drives->OnChange = [&](TObject*) { log.push_back(std::string("change ") + drives->Drive()); };
    HWND h = drives->Handle();
    char first[64] = {};
    SendMessageA(h, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
    EXPECT_EQ(first[0], 'c');  // lower-case letters
    EXPECT_TRUE(log.empty());

    form->Show();  // a change for the starting drive when first shown
    Pump();
    EXPECT_EQ(log, (std::vector<std::string>{"change c"}));
    form->Hide();
    form->Show();
    Pump();
    EXPECT_EQ(log.size(), 1u);

    // The user picks the last drive (z:) with the keyboard.
    int count = static_cast<int>(SendMessageA(h, CB_GETCOUNT, 0, 0));
    char last[64] = {};
    SendMessageA(h, CB_GETLBTEXT, static_cast<WPARAM>(count - 1), reinterpret_cast<LPARAM>(last));
    ASSERT_EQ(last[0], 'z');
    log.clear();
    drives->SetFocus();
    PostMessageA(h, WM_KEYDOWN, VK_END, 1);
    Pump();
    EXPECT_EQ(log, (std::vector<std::string>{"click c", "change z", "change z"}));
    EXPECT_EQ(drives->Drive(), 'z');

    log.clear();
    drives->SetDrive('C');
    drives->SetDrive('c');
    EXPECT_EQ(log, (std::vector<std::string>{"change c"}));
    EXPECT_EQ(SendMessageA(h, CB_GETCURSEL, 0, 0), 0);
}

}  // namespace
