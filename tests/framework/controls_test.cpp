// Control kinds in real windows: transparent labels over a windowless
// control, the gauge, the directory label, edits and check boxes.
#include <gtest/gtest.h>

#include <memory>

#include "framework/win/Controls.h"
#include "framework/win/Forms.h"
#include "tests/framework/UiTestUtil.h"

namespace {

// A windowless control filling its parent with one colour, as the gradient does.
class TFill : public TGraphicControl {
public:
    // Aligned to the client area, so it covers its whole parent behind the labels.
    TFill(TWinControl* parent, COLORREF color) : TGraphicControl(parent), color_(color) {
        SetAlign(alClient);
    }
    void Paint(HDC dc, const RECT& bounds) override {
        // A new brush each paint, deleted at once, so repeated paints hold no GDI object.
        HBRUSH b = CreateSolidBrush(color_);
        FillRect(dc, &bounds, b);
        DeleteObject(b);
    }

private:
    COLORREF color_;
};

// A negative font height asks GDI for a 37-pixel character height. Transparency lets whatever lies
// below show between the glyphs.
TLabel* TitleLabel(TWinControl* parent, int left, int top, TColor color) {
    auto* l = new TLabel(parent);
    l->SetLeft(left);
    l->SetTop(top);
    TFont f;
    f.Name = "Times New Roman";
    f.Height = -37;
    f.Bold = f.Italic = true;
    f.Color = color;
    l->SetFont(f);
    l->SetTransparent(true);
    l->SetCaption("TanduFTP Setup");
    return l;
}

struct Shown {
    // Shows, forces a repaint and pumps, so the window is fully drawn before any capture. The form
    // is freed when the test leaves scope.
    explicit Shown(TForm* f) : form(f) {
        ShowInFront(form);
        form->Repaint();
        Pump();
    }
    ~Shown() { form->Free(); }
    TForm* form;
};

constexpr COLORREF kRed = RGB(255, 0, 0), kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);

TEST(LabelPainting, WhiteTitleOverItsBlackShadowOverTheBackground) {
    TForm* f = new TForm(nullptr);
    f->SetBorderStyle(bsSingle);
    f->SetClientSize(536, 348);
    new TFill(f, kRed);
    // The shadow is made first and sits 4 pixels right and down; the later title is expected to be
    // drawn on top of it.
    TLabel* shadow = TitleLabel(f, 28, 20, clBlack);
    TLabel* title = TitleLabel(f, 24, 16, clWhite);
    Shown shown(f);

    char text[64] = {};
    GetWindowTextA(title->Handle(), text, sizeof text);
    EXPECT_STREQ(text, "TanduFTP Setup");
    EXPECT_GE(title->Height(), 37);  // sized to its text
    EXPECT_GT(title->Width(), 150);
    EXPECT_EQ(shadow->Width(), title->Width());

    // Spans both labels, from the title's top-left corner to the shadow's bottom-right corner.
    RECT area{24, 16, 28 + shadow->Width(), 20 + shadow->Height()};
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    Capture both(f->Handle());
    // No button-face pixel means neither transparent label filled its background.
    EXPECT_EQ(both.Count(area, face), 0);  // no label background anywhere
    EXPECT_GT(both.Count(area, kRed), 500);
    EXPECT_GT(both.Count(area, kWhite), 300);
    EXPECT_GT(both.Count(area, kBlack), 100);
    EXPECT_GT(both.Count(title->BoundsRect(), kBlack), 50);  // the shadow under the title
    both.Save("title-labels.bmp");

    // The title lies over its shadow: hiding the shadow changes no white pixel.
    shadow->Hide();
    Pump();
    Capture alone(f->Handle());
    EXPECT_EQ(alone.Count(area, kBlack), 0);
    // Counts pixels that turn white only once the shadow is hidden. Any such pixel was covered by
    // the shadow, so zero means the title lies above it.
    int whiteLost = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (alone.At(x, y) == kWhite && both.At(x, y) != kWhite) ++whiteLost;
    EXPECT_EQ(whiteLost, 0);

    // An opaque label paints its own background.
    shadow->Show();
    // With transparency off, the title's bounds are expected to fill largely with the button face
    // colour.
    title->SetTransparent(false);
    Pump();
    Capture opaque(f->Handle());
    EXPECT_GT(opaque.Count(title->BoundsRect(), face), 500);
}

TEST(LabelPainting, RepaintPaintsAtOnce) {
    TForm* f = new TForm(nullptr);
    f->SetClientSize(300, 100);
    new TFill(f, kRed);
    TLabel* status = TitleLabel(f, 8, 8, clWhite);
    status->SetCaption("");
    Shown shown(f);
    // Setting the caption after showing does not paint: the first capture finds no white. Repaint
    // then draws without any message pumping.
    status->SetCaption("Copying Files");
    RECT area{0, 0, 300, 100};
    EXPECT_EQ(Capture(f->Handle()).Count(area, kWhite), 0);  // not yet painted
    f->Repaint();
    EXPECT_GT(Capture(f->Handle()).Count(area, kWhite), 100);
}

TEST(LabelLayout, FixedSizeWordWrapAndAccelerators) {
    TForm* f = new TForm(nullptr);
    auto* wrapped = new TLabel(f);
    // With AutoSize off, the long caption wraps inside the fixed 305x41 bounds instead of resizing
    // the label.
    wrapped->SetAutoSize(false);
    wrapped->SetWordWrap(true);
    wrapped->SetBounds(16, 72, 305, 41);
    wrapped->SetCaption(
        "It is recommended that you close all other Windows programs before proceeding.  Select "
        "Cancel to exit and close any programs that are running.");
    EXPECT_EQ(wrapped->Width(), 305);
    EXPECT_EQ(wrapped->Height(), 41);

    // Created first, the button holds the initial focus, so the edit gaining focus shows that the
    // accelerator worked.
    new TButton(f);  // takes the focus first
    auto* path = new TLabel(f);
    path->SetTop(30);
    path->SetCaption("&Path:");
    auto* edit = new TEdit(f);
    edit->SetTop(50);
    path->SetFocusControl(edit);
    Shown shown(f);
    EXPECT_FALSE(edit->Focused());
    // Bit 29 of lParam is the context code for Alt held. Alt+P reaches the "&Path:" label, which
    // passes focus to its FocusControl.
    PostMessageA(f->Handle(), WM_SYSCHAR, 'p', 1 << 29);
    Pump();
    EXPECT_TRUE(edit->Focused());
}

TEST(Gauge, BarTextAndClamping) {
    TForm* f = new TForm(nullptr);
    auto* g = new TGauge(f);
    g->SetBounds(9, 51, 231, 17);
    g->SetBorderStyle(bsNone);
    Shown shown(f);
    auto text = [g] {
        char t[16] = {};
        GetWindowTextA(g->Handle(), t, sizeof t);
        return std::string(t);
    };
    struct Case {
        int progress, expected;
        COLORREF left, right;
    } cases[] = {{0, 0, kWhite, kWhite}, {50, 50, kBlack, kWhite}, {100, 100, kBlack, kBlack},
                 {150, 100, kBlack, kBlack}, {-5, 0, kWhite, kWhite}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        g->SetProgress(c.progress);
        Pump(1);
        EXPECT_EQ(g->Progress(), c.expected);
        EXPECT_EQ(text(), std::to_string(c.expected) + "%");
        Capture cap(g->Handle());
        EXPECT_EQ(cap.At(3, 8), c.left);
        EXPECT_EQ(cap.At(227, 8), c.right);
    }
    // At 50 the text straddles the bar's end: white on black, black on white.
    g->SetProgress(50);
    Pump(1);
    Capture cap(g->Handle());
    auto light = [](COLORREF c) { return GetRValue(c) > 160 && GetGValue(c) > 160 && GetBValue(c) > 160; };
    auto dark = [](COLORREF c) { return GetRValue(c) < 96 && GetGValue(c) < 96 && GetBValue(c) < 96; };
    EXPECT_GT(cap.CountIf(RECT{90, 0, 115, 17}, light), 5);
    EXPECT_GT(cap.CountIf(RECT{116, 0, 140, 17}, dark), 5);
}

TEST(DirLabel, ShowsThePathShortenedInTheMiddle) {
    HDC dc = CreateCompatibleDC(nullptr);
    // Widths are measured in the default font, so each fitsTo string's width is the budget passed
    // to MinimizePath.
    SelectObject(dc, FontHandle(TFont{}));
    auto width = [dc](const std::string& s) {
        SIZE sz;
        GetTextExtentPoint32A(dc, s.c_str(), static_cast<int>(s.size()), &sz);
        return static_cast<int>(sz.cx);
    };
    struct Case {
        std::string path, fitsTo, expected;
    } cases[] = {
        {"C:\\Program Files\\TanduFTP", "C:\\Program Files\\TanduFTP", "C:\\Program Files\\TanduFTP"},
        {"C:\\Program Files\\TanduFTP", "C:\\...\\TanduFTP", "C:\\...\\TanduFTP"},
        {"C:\\one\\two\\three\\TanduFTP", "C:\\...\\two\\three\\TanduFTP", "C:\\...\\two\\three\\TanduFTP"},
        {"C:\\one\\two\\three\\TanduFTP", "C:\\...\\three\\TanduFTP", "C:\\...\\three\\TanduFTP"},
        {"C:\\one\\two\\three\\TanduFTP", "...\\TanduFTP", "...\\TanduFTP"},
        {"C:\\one\\two\\three\\TanduFTP", "x", "TanduFTP"},
        {"C:\\", "C", "C:\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " in " + c.fitsTo);
        EXPECT_EQ(MinimizePath(dc, c.path, width(c.fitsTo)), c.expected);
    }
    DeleteDC(dc);

    TForm* f = new TForm(nullptr);
    auto* group = new TGroupBox(f);
    group->SetBounds(16, 224, 297, 49);
    group->SetCaption(" Destination Pathname ");
    auto* label = new TDirLabel(group);
    label->SetBounds(12, 21, 195, 13);
    const std::string longPath = "C:\\Program Files\\Some Vendor\\Some Long Product Name\\TanduFTP";
    label->SetDirName(longPath);
    Shown shown(f);
    EXPECT_EQ(label->DirName(), longPath);
    EXPECT_EQ(label->Width(), 195);
    char text[128] = {};
    GetWindowTextA(label->Handle(), text, sizeof text);
    // The window text keeps the full path while the label draws a shortened one.
    EXPECT_EQ(std::string(text), longPath);  // a robot reads the whole path
    // The shortened text is drawn inside the label, ending before its edge.
    Capture cap(label->Handle());
    EXPECT_GT(cap.Count(RECT{0, 0, 195, 13}, kBlack), 20);
}

TEST(EditAndCheckBox, PasswordReadOnlyChangeAndClicks) {
    TForm* f = new TForm(nullptr);
    auto* user = new TEdit(f);
    auto* pass = new TEdit(f);
    pass->SetTop(30);
    pass->SetPasswordChar('*');
    auto* ro = new TEdit(f);
    ro->SetTop(60);
    ro->SetReadOnly(true);
    auto* check = new TCheckBox(f);
    check->SetTop(90);
    check->SetCaption("&View the README file now");
    std::vector<std::string> log;
    // OnChange fires for typed input and for SetText alike. Typing into the read-only edit neither
    // changes it nor logs.
    user->OnChange = [&](TObject*) { log.push_back("user:" + user->Text()); };
    pass->OnChange = [&](TObject*) { log.push_back("pass:" + pass->Text()); };
    check->OnClick = [&](TObject*) { log.push_back(check->Checked() ? "checked" : "unchecked"); };
    Shown shown(f);

    EXPECT_EQ(SendMessageA(pass->Handle(), EM_GETPASSWORDCHAR, 0, 0), '*');
    EXPECT_TRUE(GetWindowLongPtrA(ro->Handle(), GWL_STYLE) & ES_READONLY);
    user->SetFocus();
    PostMessageA(user->Handle(), WM_CHAR, 'a', 1);
    Pump(2);
    pass->SetText("pw");
    ro->SetFocus();
    PostMessageA(ro->Handle(), WM_CHAR, 'z', 1);
    Pump(2);
    EXPECT_EQ(ro->Text(), "");
    user->SetText("");
    SendMessageA(check->Handle(), BM_CLICK, 0, 0);
    // The first SetChecked(false) clears the box checked by BM_CLICK and logs "unchecked". The
    // repeat is no change and logs nothing.
    check->SetChecked(false);
    check->SetChecked(false);
    EXPECT_EQ(log, (std::vector<std::string>{"user:a", "pass:pw", "user:", "checked", "unchecked"}));

    // Alt+V reaches the check box's accelerator, which checks the box again and gives it the
    // focus.
    PostMessageA(f->Handle(), WM_SYSCHAR, 'v', 1 << 29);
    Pump(2);
    EXPECT_TRUE(check->Checked());
    EXPECT_TRUE(check->Focused());
}

}  // namespace
