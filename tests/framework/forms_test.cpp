// Forms and the application loop in real windows: styles and layout, the
// keyboard of a dialog, modal forms, the close question, errors reaching the
// default handler, ownership.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "framework/win/Controls.h"
#include "framework/win/Forms.h"
#include "tests/framework/UiTestUtil.h"

namespace {

// Reads the style bits from the window itself, so the checks see what Windows holds rather than
// what the form's properties report.
LONG_PTR Style(HWND h) { return GetWindowLongPtrA(h, GWL_STYLE); }
LONG_PTR ExStyle(HWND h) { return GetWindowLongPtrA(h, GWL_EXSTYLE); }

// GetClientRect always puts the origin at 0,0, so right and bottom are the width and height; a 471
// by 330 client area gives right 471 and bottom 330.
SIZE ClientSize(HWND h) {
    RECT r;
    GetClientRect(h, &r);
    return SIZE{r.right, r.bottom};
}

// Each row is set up with the client size first and the frame after, yet the client area must
// still measure 471 by 330, so changing the border or icons resizes the outer window instead. The
// fourth row shows that a dialog border keeps the system menu but drops the minimize box even when
// biMinimize is asked for.
TEST(FormStyle, BorderStylesAndIconsKeepTheClientSize) {
    struct Case {
        TBorderStyle border;
        TBorderIcons icons;
        // The five flags are the expected presence of each style bit checked below. Only
        // bsSizeable expects the maximize box and thick frame, and only bsDialog expects the modal
        // frame.
        bool sysMenu, minBox, maxBox, thick, dialogFrame;
    } cases[] = {
        {bsSingle, biSystemMenu, true, false, false, false, false},
        {bsSingle, 0, false, false, false, false, false},
        {bsDialog, 0, false, false, false, false, true},
        {bsDialog, biSystemMenu | biMinimize, true, false, false, false, true},
        {bsSizeable, biSystemMenu | biMinimize | biMaximize, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        // The trace tags any failure with the border style's number, so the failing row can be
        // told apart.
        SCOPED_TRACE(static_cast<int>(c.border));
        TForm* f = new TForm(nullptr);
        f->SetClientSize(471, 330);
        f->SetBorderStyle(c.border);
        f->SetBorderIcons(c.icons);
        // The handle is read only after every property is set, so the checks see the styles of the
        // window as it actually exists.
        HWND h = f->Handle();
        EXPECT_EQ((Style(h) & WS_SYSMENU) != 0, c.sysMenu);
        EXPECT_EQ((Style(h) & WS_MINIMIZEBOX) != 0, c.minBox);
        EXPECT_EQ((Style(h) & WS_MAXIMIZEBOX) != 0, c.maxBox);
        EXPECT_EQ((Style(h) & WS_THICKFRAME) != 0, c.thick);
        EXPECT_EQ((ExStyle(h) & WS_EX_DLGMODALFRAME) != 0, c.dialogFrame);
        SIZE s = ClientSize(h);
        EXPECT_EQ(s.cx, 471);
        EXPECT_EQ(s.cy, 330);
        // Each case frees its form before the next row creates its own.
        f->Free();
    }
}

TEST(FormStyle, CentredStayOnTopAndMaximized) {
    TForm* centred = new TForm(nullptr);
    centred->SetClientSize(249, 109);
    centred->SetPosition(poScreenCenter);
    centred->SetFormStyle(fsStayOnTop);
    centred->Show();
    RECT r;
    GetWindowRect(centred->Handle(), &r);
    // Both midpoints come from integer division, so they may differ by one pixel. For example, a
    // window spanning 835 to 1085 has midpoint 960, which matches a 1920 wide screen.
    EXPECT_NEAR((r.left + r.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
    EXPECT_NEAR((r.top + r.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
    EXPECT_TRUE(ExStyle(centred->Handle()) & WS_EX_TOPMOST);
    centred->Free();

    // The maximized state is set before the form is shown, so it must wait for Show rather than
    // show the window itself.
    TForm* big = new TForm(nullptr);
    big->SetClientSize(536, 348);
    big->SetBorderStyle(bsSingle);
    big->SetBorderIcons(biSystemMenu);
    auto* filler = new TPanel(big);
    filler->SetAlign(alClient);
    big->SetWindowState(wsMaximized);
    EXPECT_FALSE(IsWindowVisible(big->Handle()));
    big->Show();
    // The maximize and the realignment it triggers arrive as messages. The loop pumps up to 50
    // times until the client width grows past 536.
    for (int i = 0; i < 50 && ClientSize(big->Handle()).cx <= 536; ++i) Pump(1);
    EXPECT_TRUE(IsZoomed(big->Handle()));
    EXPECT_EQ(big->WindowState(), wsMaximized);
    SIZE s = ClientSize(big->Handle());
    EXPECT_GT(s.cx, 536);
    // The alClient panel must follow the new client area exactly, in both width and height.
    EXPECT_EQ(filler->Width(), s.cx);
    EXPECT_EQ(filler->Height(), s.cy);
    big->Free();
}

// The wizard's frame: a bevel line over a button bar at the bottom, a side
// panel on the left, pages filling the rest, one page visible at a time.
TEST(FormLayout, AlignedControlsInCreationOrder) {
    TForm* f = new TForm(nullptr);
    f->SetClientSize(471, 330);
    f->SetBorderStyle(bsSingle);
    auto* bar = new TPanel(f);
    bar->SetHeight(41);
    bar->SetAlign(alBottom);
    auto* rule = new TBevel(f);
    rule->SetShape(bsBottomLine);
    rule->SetHeight(2);
    rule->SetAlign(alBottom);
    auto* side = new TPanel(f);
    side->SetWidth(137);
    side->SetAlign(alLeft);
    auto* inner = new TPanel(side);
    inner->SetBevelOuter(bvLowered);
    inner->SetBounds(16, 16, 120, 257);
    auto* fill = new TBevel(inner);
    fill->SetAlign(alClient);
    auto* page1 = new TPanel(f);
    page1->SetAlign(alClient);
    auto* page2 = new TPanel(f);
    page2->Hide();
    page2->SetAlign(alClient);

    auto bounds = [](TControl* c) {
        return std::vector<int>{c->Left(), c->Top(), c->Width(), c->Height()};
    };
    // Alignment follows creation order. The bar is 41 high at the bottom: 330 - 41 = 289. The rule
    // stacks above it at 287. The side panel takes 137 on the left with the remaining 287 of
    // height. page1 gets the rest: 471 - 137 = 334 wide. Inside the 120 by 257 lowered panel, the
    // client bevel sits 1 pixel in from each edge.
    EXPECT_EQ(bounds(bar), (std::vector<int>{0, 289, 471, 41}));
    EXPECT_EQ(bounds(rule), (std::vector<int>{0, 287, 471, 2}));
    EXPECT_EQ(bounds(side), (std::vector<int>{0, 0, 137, 287}));
    EXPECT_EQ(bounds(page1), (std::vector<int>{137, 0, 334, 287}));
    EXPECT_EQ(bounds(fill), (std::vector<int>{1, 1, 118, 255}));  // inside the bevel

    // page2 was hidden before its alignment was set. Showing it must still give it the same client
    // slot page1 had.
    page1->Hide();
    page2->Show();
    EXPECT_EQ(bounds(page2), (std::vector<int>{137, 0, 334, 287}));
    RECT wr;
    GetWindowRect(page2->Handle(), &wr);
    // The RECT is treated as two POINTs and converted from screen to form client coordinates. This
    // checks the real window, not only the control's properties.
    MapWindowPoints(HWND_DESKTOP, f->Handle(), reinterpret_cast<POINT*>(&wr), 2);
    EXPECT_EQ(wr.left, 137);
    EXPECT_EQ(wr.right, 471);
    f->Free();
}

// A form like the wizard's: Next (default) and Cancel in a bar, two edits
// on a page, a hidden page with a button.
struct Wizardish {
    // Creation order differs from tab order on purpose. The bar is created last yet gets tab order
    // 0, Next is created after Cancel but goes first, and user goes before pass. The hidden panel
    // is hidden only after its button exists.
    Wizardish() {
        form = new TForm(nullptr);
        form->SetClientSize(471, 330);
        form->SetBorderStyle(bsSingle);
        form->SetBorderIcons(0);
        page = new TPanel(form);
        page->SetBounds(0, 0, 471, 280);
        hidden = new TPanel(form);
        hidden->SetBounds(0, 0, 100, 100);
        hiddenButton = new TButton(hidden);
        hiddenButton->SetCaption("&Hidden");
        hidden->Hide();
        bar = new TPanel(form);
        bar->SetBounds(0, 289, 471, 41);
        bar->SetTabOrder(0);
        cancel = new TButton(bar);
        cancel->SetBounds(385, 8, 73, 25);
        cancel->SetCaption("&Cancel");
        next = new TButton(bar);
        next->SetBounds(304, 8, 73, 25);
        next->SetCaption("&Next >>");
        next->SetDefault(true);
        next->SetTabOrder(0);
        pass = new TEdit(page);
        pass->SetBounds(32, 184, 217, 21);
        user = new TEdit(page);
        user->SetBounds(32, 128, 217, 21);
        user->SetTabOrder(0);
        next->OnClick = [this](TObject*) { ++nextClicks; };
        cancel->OnClick = [this](TObject*) { ++cancelClicks; };
        hiddenButton->OnClick = [this](TObject*) { ++hiddenClicks; };
        // The form is shown last, once every control and tab order is in place. The first test
        // expects the focus to start on Next.
        ShowInFront(form);
    }
    ~Wizardish() { form->Free(); }
    // Posts the key to the focused window, or to the form when nothing has focus, and then pumps.
    // The key therefore goes through the message loop, where the dialog key handling can see it.
    // Only WM_SYSCHAR gets the extra lParam bit.
    void Key(UINT msg, WPARAM key) {
        HWND target = GetFocus();
        LPARAM lp = msg == WM_SYSCHAR ? (1 << 29) | 1 : 1;
        PostMessageA(target ? target : form->Handle(), msg, key, lp);
        Pump(2);
    }
    TForm* form;
    TPanel *page, *hidden, *bar;
    TButton *next, *cancel, *hiddenButton;
    TEdit *user, *pass;
    // The OnClick lambdas capture this. A Wizardish therefore must not be copied while its form
    // lives, or the counters they bump would belong to the old object.
    int nextClicks = 0, cancelClicks = 0, hiddenClicks = 0;
};

TEST(DialogKeys, TabFollowsTabOrderAndSkipsHiddenAndDisabled) {
    Wizardish w;
    // The bar comes first (tab order 0), Next before Cancel, then the page.
    EXPECT_EQ(GetFocus(), w.next->Handle());
    // Starting on Next, Tab visits Cancel, user and pass, then wraps back to Next.
    std::vector<HWND> expected = {w.cancel->Handle(), w.user->Handle(), w.pass->Handle(),
                                  w.next->Handle()};
    for (HWND h : expected) {
        w.Key(WM_KEYDOWN, VK_TAB);
        EXPECT_EQ(GetFocus(), h);
    }
    // With Cancel disabled, Tab from Next skips straight to the user edit.
    w.cancel->SetEnabled(false);
    w.Key(WM_KEYDOWN, VK_TAB);
    EXPECT_EQ(GetFocus(), w.user->Handle());
    EXPECT_TRUE(w.user->Focused());

    // Hiding the page that holds the focus hands it on, as disabling does.
    w.page->Hide();
    EXPECT_EQ(GetFocus(), w.next->Handle());
    w.next->SetEnabled(false);
    // Cancel is disabled and the page is hidden, so once Next is disabled no control can take the
    // focus and it falls to the form itself.
    EXPECT_EQ(GetFocus(), w.form->Handle());
}

// Enter in an edit clicks the default button without typing into the edit. A disabled default
// button ignores Enter. A focused button takes Enter instead of the default.
TEST(DialogKeys, EnterPressesDefaultOrFocusedButton) {
    Wizardish w;
    w.user->SetFocus();
    ASSERT_EQ(GetFocus(), w.user->Handle());
    w.Key(WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(w.nextClicks, 1);
    EXPECT_EQ(w.user->Text(), "");  // no character reached the edit

    w.next->SetEnabled(false);
    w.Key(WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(w.nextClicks, 1);
    w.next->SetEnabled(true);

    w.cancel->SetFocus();
    w.Key(WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(w.cancelClicks, 1);
    EXPECT_EQ(w.nextClicks, 1);
}

// Alt letters match the &-marked letter regardless of case: 'c' reaches &Cancel and 'N' reaches
// &Next. The button on the hidden panel does not answer its letter.
TEST(DialogKeys, AcceleratorsWithAltAndOnButtonsWithout) {
    Wizardish w;
    w.user->SetFocus();
    w.Key(WM_SYSCHAR, 'c');
    EXPECT_EQ(w.cancelClicks, 1);
    w.Key(WM_SYSCHAR, 'N');
    EXPECT_EQ(w.nextClicks, 1);
    w.Key(WM_SYSCHAR, 'h');  // on a hidden page
    EXPECT_EQ(w.hiddenClicks, 0);
    // In an edit a letter is text; on a button it is an accelerator.
    w.Key(WM_CHAR, 'c');
    EXPECT_EQ(w.user->Text(), "c");
    EXPECT_EQ(w.cancelClicks, 1);
    w.next->SetFocus();
    // With the focus on a button, a plain 'c' works as the accelerator for &Cancel.
    w.Key(WM_CHAR, 'c');
    EXPECT_EQ(w.cancelClicks, 2);
}

TEST(DialogKeys, RealKeyboardInput) {
    Wizardish w;
    w.user->SetFocus();
    Pump();
    // The array is zero-filled, so each down event has dwFlags 0. Only the odd entries get
    // KEYEVENTF_KEYUP, which makes three down/up pairs for A, Tab and Enter.
    INPUT in[6] = {};
    WORD keys[3] = {'A', VK_TAB, VK_RETURN};
    for (int i = 0; i < 3; ++i) {
        in[2 * i].type = in[2 * i + 1].type = INPUT_KEYBOARD;
        in[2 * i].ki.wVk = in[2 * i + 1].ki.wVk = keys[i];
        in[2 * i + 1].ki.dwFlags = KEYEVENTF_KEYUP;
    }
    ASSERT_EQ(SendInput(6, in, sizeof(INPUT)), 6u);
    // SendInput is asynchronous, so the loop pumps up to 20 times until Next has been clicked.
    // Without Shift, the A key types a lowercase "a".
    for (int i = 0; i < 20 && w.nextClicks == 0; ++i) Pump();
    EXPECT_EQ(w.user->Text(), "a");
    EXPECT_EQ(GetFocus(), w.pass->Handle());
    EXPECT_EQ(w.nextClicks, 1);
}

TEST(ModalForm, ButtonResultCloseBoxAndDisabledOwners) {
    // Over a stay-on-top form (as the browse dialog over the wizard).
    TForm* other = new TForm(nullptr);
    other->SetFormStyle(fsStayOnTop);
    ShowInFront(other);
    TForm* dlg = new TForm(nullptr);
    dlg->SetBorderStyle(bsDialog);
    auto* ok = new TButton(dlg);
    ok->SetModalResult(mrOk);
    bool otherDisabled = false, onTop = false;
    HWND owner = nullptr;
    // The handler runs inside ShowModal's loop. It records, while the dialog is up, whether the
    // stay-on-top form is disabled, whether the dialog is topmost, and which window owns it.
    ok->OnClick = [&](TObject*) {
        otherDisabled = !IsWindowEnabled(other->Handle());
        onTop = (GetWindowLongPtrA(dlg->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        owner = GetWindow(dlg->Handle(), GW_OWNER);
    };
    // The click is posted before ShowModal, so it is handled only once the modal loop runs. Its
    // modal result then ends the loop with mrOk.
    PostMessageA(ok->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(dlg->ShowModal(), mrOk);
    EXPECT_TRUE(otherDisabled);
    EXPECT_TRUE(onTop);
    EXPECT_EQ(owner, other->Handle());
    // After the modal loop ends, the owner is cleared, the other form is enabled again, and the
    // dialog is hidden.
    EXPECT_EQ(GetWindow(dlg->Handle(), GW_OWNER), nullptr);
    EXPECT_TRUE(IsWindowEnabled(other->Handle()));
    EXPECT_FALSE(IsWindowVisible(dlg->Handle()));

    // The close box gives Cancel, unless the close question says no.
    int asked = 0;
    // The first question refuses, because asked becomes 1 and 1 > 1 is false. The second allows
    // the close, so the second posted WM_CLOSE ends ShowModal with mrCancel.
    dlg->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++asked > 1; };
    PostMessageA(dlg->Handle(), WM_CLOSE, 0, 0);
    PostMessageA(dlg->Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(dlg->ShowModal(), mrCancel);
    EXPECT_EQ(asked, 2);
    // ShowModal on a form that is already visible throws.
    EXPECT_THROW(other->ShowModal(), Exception);  // already visible

    // An error while it comes up leaves no modal state behind.
    TForm* failing = new TForm(nullptr);
    auto* drives = new TDriveComboBox(failing);
    // The drive box's change handler throws during ShowModal. The failure must propagate and leave
    // the form neither modal nor visible, with the other form enabled.
    drives->OnChange = [](TObject*) { throw Exception("Unable to access a:\\"); };
    EXPECT_THROW(failing->ShowModal(), Exception);
    EXPECT_FALSE(failing->Modal());
    EXPECT_FALSE(IsWindowVisible(failing->Handle()));
    EXPECT_TRUE(IsWindowEnabled(other->Handle()));
    failing->Free();
    dlg->Free();
    other->Free();
}

// The first form created becomes the main form. Its close question shows a confirmation: No keeps
// it open, and Yes terminates the application.
TEST(Application, CloseQuestionOfTheMainForm) {
    ScopedApplication sa;
    BoxRecorder boxes;
    TForm* main = nullptr;
    sa.app.CreateForm(&main);
    TForm* second = nullptr;
    sa.app.CreateForm(&second);
    ASSERT_EQ(sa.app.MainForm(), main);
    main->OnCloseQuery = [&](TObject*, bool& canClose) {
        if (MessageDlg("Are you sure you want to cancel Setup?", mtConfirmation, {mbYes, mbNo}, 0) == mrYes)
            Application->Terminate();
        else
            canClose = false;
    };
    bool destroyed = false;
    main->OnDestroy = [&](TObject*) { destroyed = true; };
    HWND h = main->Handle();
    main->Show();
    // The recorder supplies the answer that the next message box returns and keeps what each box
    // showed.
    boxes.answers = {mrNo};
    PostMessageA(h, WM_CLOSE, 0, 0);
    Pump();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Are you sure you want to cancel Setup?");
    EXPECT_EQ(boxes.boxes[0].type, mtConfirmation);
    EXPECT_TRUE(boxes.boxes[0].buttons == TMsgDlgButtons({mbYes, mbNo}));
    EXPECT_FALSE(sa.app.Terminated());
    EXPECT_TRUE(IsWindowVisible(h));

    // A second form only hides on close.
    second->Show();
    // Closing a form that is not the main form only hides it and does not end the application.
    second->Close();
    EXPECT_FALSE(second->Visible());
    EXPECT_FALSE(sa.app.Terminated());

    boxes.answers = {mrYes};
    // SC_CLOSE takes the same close path. Run handles it, the Yes answer terminates, and the main
    // form is destroyed: OnDestroy ran, the window is gone and MainForm is cleared.
    PostMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0);
    sa.app.Run();  // ends once the close has been answered
    EXPECT_TRUE(sa.app.Terminated());
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(sa.app.MainForm(), nullptr);
}

TEST(Application, TerminateEndsTheLoopOnlyWhenControlReturnsToIt) {
    ScopedApplication sa;
    TForm* main = nullptr;
    sa.app.CreateForm(&main);
    std::vector<std::string> log;
    // Terminate inside a handler does not stop ProcessMessages from dispatching. The WM_USER + 2
    // handler runs nested, and the form is still visible until control returns to Run.
    main->OnMessage(WM_USER + 1, [&](TMessage& m) {
        log.push_back("start");
        Application->Terminate();
        // Pumping after Terminate still serves the windows.
        PostMessageA(main->Handle(), WM_USER + 2, 0, 0);
        Application->ProcessMessages();
        log.push_back(IsWindowVisible(main->Handle()) ? "visible" : "hidden");
        m.Result = 7;
    });
    main->OnMessage(WM_USER + 2, [&](TMessage&) { log.push_back("pumped"); });
    PostMessageA(main->Handle(), WM_USER + 1, 0, 0);
    sa.app.Run();
    EXPECT_EQ(log, (std::vector<std::string>{"start", "pumped", "visible"}));
}

// Exceptions thrown from a click handler or a message handler are caught, and each one becomes an
// mtError box with the bare message. The loop keeps going, so the second click runs normally.
TEST(Application, ErrorsOfHandlersReachTheDefaultHandler) {
    ScopedApplication sa;
    BoxRecorder boxes;
    sa.app.Title = "Setup";
    TForm* f = nullptr;
    sa.app.CreateForm(&f);
    auto* b = new TButton(f);
    int clicks = 0;
    b->OnClick = [&](TObject*) {
        if (++clicks == 1) throw EInOutError("Unable to create directory", 3);
    };
    b->SetDefault(true);
    f->OnMessage(WM_USER + 1, [](TMessage&) { throw ERegistryException("Failed to set data for 'x'"); });
    f->Show();
    Pump();
    SendMessageA(b->Handle(), BM_CLICK, 0, 0);
    PostMessageA(f->Handle(), WM_USER + 1, 0, 0);
    Pump();
    SendMessageA(b->Handle(), BM_CLICK, 0, 0);  // the loop goes on
    EXPECT_EQ(clicks, 2);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "Unable to create directory");
    EXPECT_EQ(boxes.boxes[0].type, mtError);
    EXPECT_EQ(boxes.boxes[1].text, "Failed to set data for 'x'");

    // Enter reaches the button outside any window procedure: same road.
    clicks = 0;
    b->SetFocus();
    PostMessageA(b->Handle(), WM_KEYDOWN, VK_RETURN, 1);
    Pump();
    EXPECT_EQ(boxes.boxes.size(), 3u);

    std::string seen;
    // An OnException handler replaces the box: the message reaches it and the box count stays at
    // 3.
    sa.app.OnException = [&](const std::exception& e) { seen = e.what(); };
    clicks = 0;
    SendMessageA(b->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(seen, "Unable to create directory");
    EXPECT_EQ(boxes.boxes.size(), 3u);
}

// What a robot in another thread finds of a real message box, which it then
// answers with a button.
struct BoxSeen {
    // Filled by the answering thread, so it may be read only after that thread has been joined.
    HWND owner = nullptr;
    bool topmost = false, othersDisabled = false;
    std::string text;
};

// The thread polls up to 1000 times, 10 ms apart, for a visible #32770 window with the given
// caption. It records the box's owner, its topmost bit, whether the other window is disabled, and
// the text of control 0xFFFF, then posts the button's command to close it. If no box appears, seen
// stays untouched.
std::thread AnswerBox(const char* caption, int button, HWND other, BoxSeen& seen) {
    return std::thread([=, &seen] {
        for (int i = 0; i < 1000; ++i) {
            HWND box = FindWindowA("#32770", caption);
            if (box && IsWindowVisible(box)) {
                seen.owner = GetWindow(box, GW_OWNER);
                seen.topmost = (GetWindowLongPtrA(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
                seen.othersDisabled = !IsWindowEnabled(other);
                char text[256] = {};
                GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
                seen.text = text;
                PostMessageA(box, WM_COMMAND, static_cast<WPARAM>(button), 0);
                return;
            }
            Sleep(10);
        }
    });
}

TEST(MessageBoxes, RealBoxesOverTheActiveWindowAndStayOnTopForms) {
    ScopedApplication sa;
    sa.app.Title = "TanduFTP Setup";
    TForm* main = nullptr;
    sa.app.CreateForm(&main);
    main->Show();
    TForm* wizard = new TForm(main);
    wizard->SetFormStyle(fsStayOnTop);
    wizard->Show();
    Pump();
    ASSERT_EQ(GetActiveWindow(), wizard->Handle());

    BoxSeen seen;
    std::thread robot = AnswerBox("Confirm", IDYES, main->Handle(), seen);
    // MessageDlg blocks in this thread while the robot answers from another, which is why the
    // robot is joined before its findings are checked.
    int answer = MessageDlg("Are you sure you want to cancel Setup?", mtConfirmation, {mbYes, mbNo}, 0);
    robot.join();
    EXPECT_EQ(answer, mrYes);
    EXPECT_EQ(seen.text, "Are you sure you want to cancel Setup?");
    // The box is owned by the active stay-on-top form and is topmost itself. The main form is
    // disabled only while the box is up.
    EXPECT_EQ(seen.owner, wizard->Handle());
    EXPECT_TRUE(seen.topmost);
    EXPECT_TRUE(seen.othersDisabled);
    EXPECT_TRUE(IsWindowEnabled(main->Handle()));

    // The default handler's box: the application's title, the bare message.
    BoxSeen error;
    robot = AnswerBox("TanduFTP Setup", IDOK, main->Handle(), error);
    // The default exception handler's box is captioned with the application title and shows the
    // message alone.
    sa.app.HandleException(Exception("Unable to create directory"));
    robot.join();
    EXPECT_EQ(error.text, "Unable to create directory");

    BoxSeen retry;
    robot = AnswerBox("Error", IDCANCEL, main->Handle(), retry);
    // The mtError box carries the caption "Error", and a Cancel press comes back as mrCancel.
    EXPECT_EQ(MessageDlg("Unable to access a:\\", mtError, {mbRetry, mbCancel}, 0), mrCancel);
    robot.join();
    EXPECT_EQ(retry.text, "Unable to access a:\\");
}

TEST(Ownership, OwnedFormsAndComponentsGoWithTheirOwner) {
    std::vector<std::string> freed;
    struct Probe : TComponent {
        Probe(TComponent* owner, std::vector<std::string>& log, std::string name)
            : TComponent(owner), log_(log) {
            Name = std::move(name);
        }
        // Logs the component's name when it is destroyed. log_ refers to freed, which outlives the
        // owner.
        ~Probe() override { log_.push_back(Name); }
        std::vector<std::string>& log_;
    };
    TForm* owner = new TForm(nullptr);
    TForm* owned = new TForm(owner);
    new Probe(owned, freed, "inner");
    new Probe(owner, freed, "first");
    new Probe(owner, freed, "second");
    owned->OnDestroy = [&](TObject*) { freed.push_back("owned form"); };
    owned->Show();
    HWND ownedHandle = owned->Handle();
    auto* button = new TButton(owned);
    HWND buttonHandle = button->Handle();
    owner->Free();
    // The owner frees its components last-created first, so second goes before first. The owned
    // form's OnDestroy runs before that form frees its own component, inner. The form and button
    // windows are destroyed along with them.
    EXPECT_EQ(freed, (std::vector<std::string>{"second", "first", "owned form", "inner"}));
    EXPECT_FALSE(IsWindow(ownedHandle));
    EXPECT_FALSE(IsWindow(buttonHandle));
}

TForm* seenInConstructor = nullptr;
struct TfrmProbe : TForm {
    static TfrmProbe* instance;
    // Copies the static pointer while the constructor runs. The test expects CreateForm to have
    // filled it in already; the second argument names the window class that is checked below.
    explicit TfrmProbe(TComponent* owner) : TForm(owner, "TfrmProbe") { seenInConstructor = instance; }
};
TfrmProbe* TfrmProbe::instance = nullptr;

TEST(Application, CreateFormFillsTheVariableBeforeTheConstructorRuns) {
    ScopedApplication sa;
    sa.app.CreateForm(&TfrmProbe::instance);
    EXPECT_EQ(seenInConstructor, TfrmProbe::instance);
    char cls[32] = {};
    GetClassNameA(TfrmProbe::instance->Handle(), cls, sizeof cls);
    EXPECT_STREQ(cls, "TfrmProbe");
}

}  // namespace
