// The plain control kinds: label, panel, bevel, group box, button, check box,
// edit and gauge.
#include <algorithm>

#include "framework/win/Controls.h"
#include "framework/win/Forms.h"
#include "framework/win/WinInternal.h"

using namespace zoakwin;

// ---------------------------------------------------------------- TLabel

TLabel::TLabel(TWinControl* parent) : TLabel(parent, "TLabel") {}

TLabel::TLabel(TWinControl* parent, const char* windowClass) : TWinControl(parent) {
    // Default 65x13 bounds are set before the window exists; AdjustBounds then replaces them when
    // AutoSize is on.
    SetBoundsQuiet(0, 0, 65, 13);
    CreateHandle(windowClass, 0, 0, true);
    AdjustBounds();
}

UINT TLabel::DrawFlags() const {
    UINT f = DT_LEFT | DT_TOP | DT_EXPANDTABS;
    if (wordWrap_) f |= DT_WORDBREAK;
    // Without ShowAccelChar a '&' is drawn literally instead of underlining the next character.
    if (!showAccelChar_) f |= DT_NOPREFIX;
    return f;
}

std::string TLabel::DisplayText(HDC) const { return caption_; }

void TLabel::AdjustBounds() {
    if (!autoSize_) return;
    // Measures on a screen DC with the label's font selected; SavedDC puts the DC's previous font
    // back on return.
    WindowDC screen(nullptr);
    HDC dc = screen.get();
    SavedDC saved(dc);
    SelectObject(dc, FontHandle(font_));
    std::string text = DisplayText(dc);
    // An empty label keeps the height of one line.
    if (text.empty() || (showAccelChar_ && text == "&")) text += ' ';
    // With WordWrap the width stays fixed and DT_CALCRECT only grows the height; otherwise a
    // zero-width rect lets DrawText widen it to the single-line text extent.
    RECT r{0, 0, wordWrap_ ? Width() : 0, 0};
    DrawTextA(dc, text.c_str(), -1, &r, DrawFlags() | DT_CALCRECT);
    SetBounds(Left(), Top(), wordWrap_ ? Width() : r.right - r.left, r.bottom - r.top);
}

void TLabel::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    AdjustBounds();
}

void TLabel::SetWordWrap(bool wordWrap) {
    wordWrap_ = wordWrap;
    AdjustBounds();
    Invalidate();
}

void TLabel::SetTransparent(bool transparent) {
    transparent_ = transparent;
    Invalidate();
}

void TLabel::SetShowAccelChar(bool show) {
    showAccelChar_ = show;
    AdjustBounds();
    Invalidate();
}

void TLabel::CaptionChanged() { AdjustBounds(); }

void TLabel::FontApplied() {
    TWinControl::FontApplied();
    AdjustBounds();
    Invalidate();
}

void TLabel::BoundsChanged() {
    TWinControl::BoundsChanged();
    Invalidate();
}

bool TLabel::DialogChar(char key) {
    // A label never takes focus itself; its accelerator moves focus to focusControl_ when that
    // control can accept it.
    if (!showAccelChar_ || !focusControl_ || !IsAccel(key, caption_) || !focusControl_->CanFocus())
        return false;
    focusControl_->SetFocus();
    return true;
}

void TLabel::PaintText(HDC dc) {
    SavedDC saved(dc);
    SelectObject(dc, FontHandle(font_));
    SetBkMode(dc, TRANSPARENT);
    // BoundsRect is in parent coordinates; the viewport shift in PaintLabel maps it onto this
    // label's DC, and it does the same for the sibling labels painted there.
    RECT r = BoundsRect();
    std::string text = DisplayText(dc);
    // Disabled text is embossed: a highlight copy offset by one pixel, then the shadow copy on top
    // of it.
    if (!Enabled()) {
        SetTextColor(dc, ColorToRGB(clBtnHighlight));
        OffsetRect(&r, 1, 1);
        DrawTextA(dc, text.c_str(), -1, &r, DrawFlags());
        OffsetRect(&r, -1, -1);
        SetTextColor(dc, ColorToRGB(clBtnShadow));
    } else {
        SetTextColor(dc, ColorToRGB(font_.Color));
    }
    DrawTextA(dc, text.c_str(), -1, &r, DrawFlags());
}

// dc's origin is the label's; a transparent label first paints what lies
// under it: the parent's surface, its windowless controls and the labels
// created before this one.
void TLabel::PaintLabel(HDC dc) {
    POINT old;
    // Moves the origin by -Left, -Top so that parent-coordinate drawing lands in this label's DC.
    OffsetViewportOrgEx(dc, -Left(), -Top(), &old);
    RECT b = BoundsRect();
    TWinControl* p = Parent();
    if (transparent_ && p) {
        {
            SavedDC saved(dc);
            IntersectClipRect(dc, b.left, b.top, b.right, b.bottom);
            // The parent's surface is clipped to this label's rectangle.
            p->PaintSurface(dc);
        }
        for (int i = 0; i < p->ControlCount(); ++i) {
            TControl* c = p->Controls(i);
            // Only siblings earlier in the list are drawn, as those lie beneath this label.
            if (c == this) break;
            TLabel* l = c->AsLabel();
            RECT lb = c->BoundsRect(), x;
            if (!l || !l->Visible() || !IntersectRect(&x, &lb, &b)) continue;
            // An opaque sibling first fills its own rectangle with its colour.
            if (!l->transparent_) FillRect(dc, &lb, BrushOf(l->Color()));
            l->PaintText(dc);
        }
    } else {
        FillRect(dc, &b, BrushOf(color_));
    }
    PaintText(dc);
    SetViewportOrgEx(dc, old.x, old.y, nullptr);
}

LRESULT TLabel::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_NCHITTEST:
            // Mouse hits pass through the label to the window beneath it.
            return HTTRANSPARENT;
        case WM_PAINT:
        case WM_PRINTCLIENT: {
            PAINTSTRUCT ps = {};
            // WM_PRINTCLIENT supplies the DC in wParam and has no BeginPaint/EndPaint pair.
            HDC dc = msg == WM_PAINT ? BeginPaint(handle_, &ps) : reinterpret_cast<HDC>(wParam);
            {
                // The label is composed in a memory bitmap and copied out in one BitBlt, so its
                // layers never appear one at a time.
                MemoryDC mem(dc, Width(), Height());
                PaintLabel(mem.get());
                BitBlt(dc, 0, 0, Width(), Height(), mem.get(), 0, 0, SRCCOPY);
            }
            if (msg == WM_PAINT) EndPaint(handle_, &ps);
            return 0;
        }
        default:
            return TWinControl::WndProc(msg, wParam, lParam);
    }
}

// ---------------------------------------------------------------- TPanel

TPanel::TPanel(TWinControl* parent) : TWinControl(parent) {
    SetBoundsQuiet(0, 0, 185, 41);
    CreateHandle("TPanel", WS_CLIPCHILDREN, 0, true);
}

void TPanel::SetBevelOuter(TPanelBevel bevel) {
    bevelOuter_ = bevel;
    Realign();
    Invalidate();
}

void TPanel::AdjustClientRect(RECT& rect) const {
    // The bevel takes one pixel on each side, so aligned children start inside it.
    if (bevelOuter_ != bvNone) InflateRect(&rect, -1, -1);
}

void TPanel::PaintBackground(HDC dc) {
    RECT r = ClientRect();
    FillRect(dc, &r, BrushOf(color_));
    if (bevelOuter_ == bvLowered) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    if (bevelOuter_ == bvRaised) DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
    if (caption_.empty()) return;
    SavedDC saved(dc);
    SelectObject(dc, FontHandle(font_));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(font_.Color));
    DrawTextA(dc, caption_.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// ---------------------------------------------------------------- TBevel

TBevel::TBevel(TWinControl* parent) : TGraphicControl(parent) { SetBounds(0, 0, 50, 50); }

void TBevel::SetShape(TBevelShape shape) {
    shape_ = shape;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle style) {
    style_ = style;
    Invalidate();
}

void TBevel::Paint(HDC dc, const RECT& b) {
    COLORREF dark = ColorToRGB(clBtnShadow), light = ColorToRGB(clBtnHighlight);
    // Raised reverses the lowered scheme: light on the top and left, dark on the bottom and right.
    if (style_ == bsRaised) std::swap(dark, light);
    auto line = [dc](int l, int t, int r, int bt, COLORREF c) { FillSolid(dc, RECT{l, t, r, bt}, c); };
    switch (shape_) {
        case bsBox:
            line(b.left, b.top, b.right, b.top + 1, dark);
            line(b.left, b.top, b.left + 1, b.bottom, dark);
            line(b.left, b.bottom - 1, b.right, b.bottom, light);
            line(b.right - 1, b.top, b.right, b.bottom, light);
            break;
        case bsFrame: {
            RECT r = b;
            DrawEdge(dc, &r, style_ == bsLowered ? EDGE_ETCHED : EDGE_BUMP, BF_RECT);
            break;
        }
        case bsTopLine:
            line(b.left, b.top, b.right, b.top + 1, dark);
            line(b.left, b.top + 1, b.right, b.top + 2, light);
            break;
        case bsBottomLine:
            // A bottom line is two pixels high: dark above light.
            line(b.left, b.bottom - 2, b.right, b.bottom - 1, dark);
            line(b.left, b.bottom - 1, b.right, b.bottom, light);
            break;
        case bsLeftLine:
            line(b.left, b.top, b.left + 1, b.bottom, dark);
            line(b.left + 1, b.top, b.left + 2, b.bottom, light);
            break;
        case bsRightLine:
            line(b.right - 2, b.top, b.right - 1, b.bottom, dark);
            line(b.right - 1, b.top, b.right, b.bottom, light);
            break;
        case bsSpacer:
            break;
    }
}

// ---------------------------------------------------------------- TGroupBox

TGroupBox::TGroupBox(TWinControl* parent) : TWinControl(parent) {
    SetBoundsQuiet(0, 0, 185, 105);
    CreateHandle("TGroupBox", WS_CLIPCHILDREN, 0, true);
}

static int TextHeightOf(const TFont& font) {
    // Measures on a screen DC because AdjustClientRect is const and has no paint DC.
    WindowDC screen(nullptr);
    SavedDC saved(screen.get());
    SelectObject(screen.get(), FontHandle(font));
    TEXTMETRICA tm = {};
    GetTextMetricsA(screen.get(), &tm);
    return tm.tmHeight;
}

void TGroupBox::AdjustClientRect(RECT& rect) const {
    // Children start below the caption line; with tmHeight 13 the client top goes from 0 to 13,
    // then to 14 after the one-pixel inset.
    rect.top += TextHeightOf(font_);
    InflateRect(&rect, -1, -1);
}

void TGroupBox::PaintBackground(HDC dc) {
    RECT r = ClientRect();
    FillRect(dc, &r, BrushOf(color_));
    SavedDC saved(dc);
    SelectObject(dc, FontHandle(font_));
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);
    RECT frame = r;
    // The etched frame runs through the middle of the caption line.
    frame.top += tm.tmHeight / 2;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (caption_.empty()) return;
    RECT t{8, 0, r.right - 8, tm.tmHeight};
    // DT_CALCRECT shrinks t to the caption's extent, so the fill erases only the frame behind the
    // text.
    DrawTextA(dc, caption_.c_str(), -1, &t, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
    FillRect(dc, &t, BrushOf(color_));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(Enabled() ? font_.Color : clGrayText));
    DrawTextA(dc, caption_.c_str(), -1, &t, DT_LEFT | DT_SINGLELINE);
}

// ---------------------------------------------------------------- TButton

TButton::TButton(TWinControl* parent) : TWinControl(parent) {
    tabStop_ = true;
    SetBoundsQuiet(0, 0, 75, 25);
    CreateHandle("BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0, false);
}

void TButton::SetDefault(bool isDefault) {
    default_ = isDefault;
    // TRUE in lParam makes the button redraw with its new default border.
    SendMessageA(handle_, BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TButton::Click() {
    TForm* f = ParentForm();
    // The form's ModalResult is set before OnClick runs, so the handler can still override it.
    if (f && modalResult_ != mrNone) f->SetModalResult(modalResult_);
    if (OnClick) OnClick(this);
}

bool TButton::Notify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        // A disabled button is never pressed, whatever sent the click.
        if (Enabled()) Click();
        result = 0;
        return true;
    }
    return TWinControl::Notify(msg, wParam, lParam, result);
}

bool TButton::DialogChar(char key) {
    // The accelerator clicks the button only when it can take focus.
    if (!IsAccel(key, caption_) || !CanFocus()) return false;
    Click();
    return true;
}

// ---------------------------------------------------------------- TCheckBox

TCheckBox::TCheckBox(TWinControl* parent) : TWinControl(parent) {
    tabStop_ = true;
    SetBoundsQuiet(0, 0, 97, 17);
    CreateHandle("BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, 0, false);
}

bool TCheckBox::Checked() const { return SendMessageA(handle_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TCheckBox::SetChecked(bool checked) {
    // Setting the state already held returns early, so OnClick fires only on a real change.
    if (Checked() == checked) return;
    SendMessageA(handle_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    if (OnClick) OnClick(this);
}

bool TCheckBox::Notify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        // BS_AUTOCHECKBOX toggles itself before BN_CLICKED arrives, so Checked() already reports
        // the new state inside OnClick.
        if (OnClick) OnClick(this);
        result = 0;
        return true;
    }
    return TWinControl::Notify(msg, wParam, lParam, result);
}

bool TCheckBox::DialogChar(char key) {
    if (!IsAccel(key, caption_) || !CanFocus()) return false;
    SetFocus();
    // SetChecked fires OnClick.
    SetChecked(!Checked());
    return true;
}

// ---------------------------------------------------------------- TEdit

TEdit::TEdit(TWinControl* parent) : TWinControl(parent) {
    tabStop_ = true;
    color_ = clWindow;
    SetBoundsQuiet(0, 0, 121, 21);
    CreateHandle("EDIT", WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT, WS_EX_CLIENTEDGE, false);
}

void TEdit::SetPasswordChar(char c) {
    passwordChar_ = c;
    // The unsigned char cast keeps characters above 127 from being sign-extended; a zero character
    // shows the text plainly.
    SendMessageA(handle_, EM_SETPASSWORDCHAR, static_cast<unsigned char>(c), 0);
    // Redraws the existing text with the new mask.
    InvalidateRect(handle_, nullptr, TRUE);
}

void TEdit::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    SendMessageA(handle_, EM_SETREADONLY, readOnly ? TRUE : FALSE, 0);
}

bool TEdit::Notify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (msg == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
        // EN_CHANGE is forwarded as OnChange for each edit change.
        if (OnChange) OnChange(this);
        result = 0;
        return true;
    }
    return TWinControl::Notify(msg, wParam, lParam, result);
}

// ---------------------------------------------------------------- TGauge

// "n%" without the C library's formatter, which would cost tens of KB.
static std::string PercentText(int n) {
    std::string digits;
    // do/while makes 0 produce "0"; for 42 the digits build as "2", then "42", giving "42%".
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + n % 10));
        n /= 10;
    } while (n > 0);
    return digits + '%';
}

TGauge::TGauge(TWinControl* parent) : TWinControl(parent) {
    SetBoundsQuiet(0, 0, 100, 100);
    caption_ = "0%";
    CreateHandle("TGauge", 0, 0, true);
}

int TGauge::PercentDone() const {
    // An empty or inverted range reads as 0%.
    if (max_ <= min_) return 0;
    // The long long keeps the multiplication by 100 from overflowing int; min 0, max 200, progress
    // 50 gives 25.
    return static_cast<int>(static_cast<long long>(progress_ - min_) * 100 / (max_ - min_));
}

void TGauge::SetProgress(int progress) {
    // Progress is clamped into [min_, max_]; a clamped value equal to the current one repaints
    // nothing.
    progress = std::max(min_, std::min(progress, max_));
    if (progress == progress_) return;
    progress_ = progress;
    // The window text carries the percentage, for a robot to read.
    SetCaption(PercentText(PercentDone()));
    if (handle_) {
        InvalidateRect(handle_, nullptr, FALSE);
        // UpdateWindow paints at once instead of waiting for the message loop to reach WM_PAINT.
        UpdateWindow(handle_);
    }
}

void TGauge::SetMinValue(int v) {
    min_ = v;
    // Moving the minimum above the progress pulls the progress up with it.
    if (progress_ < min_) progress_ = min_;
    Invalidate();
}

void TGauge::SetMaxValue(int v) {
    max_ = v;
    if (progress_ > max_) progress_ = max_;
    Invalidate();
}

void TGauge::SetBorderStyle(TBorderStyle style) {
    borderStyle_ = style;
    Invalidate();
}

void TGauge::SetForeColor(TColor c) {
    foreColor_ = c;
    Invalidate();
}

void TGauge::SetBackColor(TColor c) {
    backColor_ = c;
    Invalidate();
}

void TGauge::SetShowText(bool show) {
    showText_ = show;
    Invalidate();
}

// The bar in ForeColor over BackColor; the text is drawn in BackColor where
// it lies over the bar and in ForeColor elsewhere, so it reads on both.
void TGauge::PaintBackground(HDC dc) {
    RECT r = ClientRect();
    if (borderStyle_ != bsNone) {
        FrameRect(dc, &r, BrushOf(clBlack));
        InflateRect(&r, -1, -1);
    }
    int w = r.right - r.left;
    // The bar width truncates: 98 pixels at 25% gives 24.
    int filled = static_cast<int>(static_cast<long long>(w) * PercentDone() / 100);
    RECT bar{r.left, r.top, r.left + filled, r.bottom};
    RECT rest{r.left + filled, r.top, r.right, r.bottom};
    FillSolid(dc, bar, ColorToRGB(foreColor_));
    FillSolid(dc, rest, ColorToRGB(backColor_));
    if (!showText_) return;
    std::string text = PercentText(PercentDone());
    SavedDC saved(dc);
    SelectObject(dc, FontHandle(font_));
    SetBkMode(dc, TRANSPARENT);
    const UINT flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    {
        // The first pass is clipped to the bar in BackColor; this SavedDC drops that clip before
        // the second pass.
        SavedDC clip(dc);
        IntersectClipRect(dc, bar.left, bar.top, bar.right, bar.bottom);
        SetTextColor(dc, ColorToRGB(backColor_));
        DrawTextA(dc, text.c_str(), -1, &r, flags);
    }
    // The second clip is undone by the outer SavedDC on return.
    IntersectClipRect(dc, rest.left, rest.top, rest.right, rest.bottom);
    SetTextColor(dc, ColorToRGB(foreColor_));
    DrawTextA(dc, text.c_str(), -1, &r, flags);
}
