// Controls of our Win32 layer: the control base classes and the control kinds
// the setup's forms use. ANSI throughout; captions are 8-bit strings.
//
// Refinements of the team's sketch (names and shapes otherwise as agreed):
// - TComponent lives in framework/Classes.h (portable: the archive engine's
//   components derive from it natively too). Free() runs BeforeDestruction
//   (forms fire OnDestroy there) and deletes; owners free with Free().
// - Properties are method pairs: Color()/SetColor(), Align()/SetAlign(),
//   ModalResult()/SetModalResult(), Default()/SetDefault(), ...
// - TControl::HandleMessage exists on every control; Perform() sends a message
//   to a windowed control, or hands it to HandleMessage of a windowless one.
// - TGraphicControl::Paint gets the parent's DC with bounds in the parent's
//   client coordinates, already clipped to the control.
// - TMessage, TModalResult and the mr* values are declared here (forms and
//   buttons share them); the border-style enum is shared by forms and gauge.
// - TDirLabel, TDriveComboBox and TDirectoryListBox are declared here (the
//   file-control functions are in FileCtrl.h). The drive list's change "when
//   first shown" comes when its form first shows, before it appears.
// - Labels are windows of class "TLabel" (TDirLabel: "TDirLabel"), panels
//   "TPanel", group boxes "TGroupBox", gauges "TGauge" (window text "n%");
//   buttons and check boxes are "Button", edits "Edit", the lists "ComboBox"
//   and "ListBox", all with their text as window text.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/Classes.h"

// A colour: RGB (red in the low byte) or 0x80000000 | a system colour index.
using TColor = uint32_t;
constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000,
                 clOlive = 0x008080, clNavy = 0x800000, clPurple = 0x800080,
                 clTeal = 0x808000, clGray = 0x808080, clSilver = 0xC0C0C0,
                 clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00,
                 clWhite = 0xFFFFFF;
constexpr TColor clScrollBar = 0x80000000, clBackground = 0x80000001,
                 clActiveCaption = 0x80000002, clInactiveCaption = 0x80000003,
                 clMenu = 0x80000004, clWindow = 0x80000005, clWindowFrame = 0x80000006,
                 clMenuText = 0x80000007, clWindowText = 0x80000008,
                 clCaptionText = 0x80000009, clHighlight = 0x8000000D,
                 clHighlightText = 0x8000000E, clBtnFace = 0x8000000F,
                 clBtnShadow = 0x80000010, clGrayText = 0x80000011, clBtnText = 0x80000012,
                 clBtnHighlight = 0x80000014;
// The RGB value of a colour; system colours through GetSysColor.
COLORREF ColorToRGB(TColor color);

using TNotifyEvent = std::function<void(TObject* Sender)>;

using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4,
                       mrIgnore = 5, mrYes = 6, mrNo = 7, mrAll = 8;

struct TMessage {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    LRESULT Result;
};

// Height < 0: character height in pixels; > 0: cell height.
struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = -11;
    bool Bold = false;
    bool Italic = false;
    TColor Color = clWindowText;
    bool SameLook(const TFont& o) const {
        return Name == o.Name && Height == o.Height && Bold == o.Bold && Italic == o.Italic;
    }
};
// One shared GDI font per look, created on first use and freed at exit.
HFONT FontHandle(const TFont& font);

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
enum TPanelBevel { bvNone, bvLowered, bvRaised };
enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

class TWinControl;
class TForm;
class TLabel;

class TControl : public TComponent {
public:
    explicit TControl(TWinControl* parent);
    ~TControl() override;

    TWinControl* Parent() const { return parent_; }
    // The form this control sits on (the form itself for a form).
    TForm* ParentForm() const;

    void SetBounds(int left, int top, int width, int height);
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
    RECT BoundsRect() const { return RECT{left_, top_, left_ + width_, top_ + height_}; }
    // The control's own surface, origin 0,0.
    virtual RECT ClientRect() const;

    void SetAlign(TAlign align);
    TAlign Align() const { return align_; }

    void SetVisible(bool visible);
    bool Visible() const { return visible_; }
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible, and every parent up to the form visible (the form on screen).
    bool Showing() const;

    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }

    virtual void SetCaption(const std::string& caption);
    virtual std::string Caption() const { return caption_; }

    // Changing Font() in place needs FontChanged() afterwards. Both stop the
    // control from following its parent's font.
    TFont& Font() { return font_; }
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& font);
    void FontChanged();
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool parentFont);

    TColor Color() const { return color_; }
    void SetColor(TColor color);

    virtual void Invalidate();
    // Paints at once.
    virtual void Repaint();

    LRESULT Perform(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual bool IsWindowed() const { return false; }
    virtual TLabel* AsLabel() { return nullptr; }
    // Return true when handled; result is then the message's answer.
    virtual bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

    TNotifyEvent OnClick;

protected:
    // A control whose owner is not its parent (forms: no parent).
    TControl(TComponent* owner, TWinControl* parent);
    virtual void BoundsChanged() {}
    virtual void VisibleChanged() {}
    virtual void EnabledChanged() {}
    virtual void CaptionChanged() {}
    virtual void FontApplied() {}
    virtual void ColorChanged() {}
    // Once, just before the control first appears on screen with its form.
    virtual void FirstShown() {}
    // The form's keyboard handling: an accelerator key (true: taken).
    virtual bool DialogChar(char key);

    void SetBoundsQuiet(int left, int top, int width, int height);
    void ApplyParentFont(const TFont& font);

    std::string caption_;
    TFont font_;
    TColor color_ = clBtnFace;

private:
    friend class TWinControl;
    friend class TForm;
    void NotifyFirstShown();

    TWinControl* parent_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    TAlign align_ = alNone;
    bool visible_ = true;
    bool enabled_ = true;
    bool parentFont_ = true;
    bool firstShownDone_ = false;
};

// Windowless: painted by its parent (in creation order, later on top, under
// every windowed child).
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TWinControl* parent);
    // dc is the parent's, clipped to the control; bounds in parent coordinates.
    virtual void Paint(HDC dc, const RECT& bounds);
    // Paints now on the parent's screen DC.
    void PaintNow();
    void Invalidate() override;
    void Repaint() override;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TWinControl* parent);
    ~TWinControl() override;

    HWND Handle() const { return handle_; }
    bool IsWindowed() const override { return true; }

    void SetTabOrder(int order);
    int TabOrder() const;
    void SetTabStop(bool tabStop) { tabStop_ = tabStop; }
    bool TabStop() const { return tabStop_; }
    bool CanFocus() const;
    void SetFocus();
    bool Focused() const;

    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int i) const { return controls_[i]; }

    RECT ClientRect() const override;
    // Lays out the aligned children in creation order.
    void Realign();

    void SetCaption(const std::string& caption) override;
    std::string Caption() const override;
    void Invalidate() override;
    void Repaint() override;

    // Paints this control's look (no children windows) into dc, whose origin
    // is this control's client origin. Transparent labels use it.
    virtual void PaintSurface(HDC dc);

protected:
    TWinControl(TComponent* owner, TWinControl* parent);
    virtual bool IsPushButton() const { return false; }
    // Extra height of the window beyond the control's (a drop-down's list).
    virtual int ExtraWindowHeight() const { return 0; }
    // Creates the window; ownClass: one of our classes, else a system class
    // that is subclassed.
    void CreateHandle(const char* className, DWORD style, DWORD exStyle, bool ownClass,
                      HWND parentWindow = nullptr);
    // Default processing of a message this layer did not take.
    LRESULT DefaultHandler(UINT msg, WPARAM wParam, LPARAM lParam);
    // The layer's own message handling; derived kinds extend it.
    virtual LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR*, WM_DRAWITEM, WM_MEASUREITEM sent by
    // a system control to its parent come back here to the control itself.
    virtual bool Notify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Background and bevels (own classes); children graphic controls follow.
    virtual void PaintBackground(HDC dc);
    // The rectangle aligned children share (inside bevels).
    virtual void AdjustClientRect(RECT& rect) const;
    void BoundsChanged() override;
    void VisibleChanged() override;
    void EnabledChanged() override;
    void FontApplied() override;
    void ColorChanged() override;

    HWND handle_ = nullptr;
    bool tabStop_ = false;

private:
    friend class TControl;
    friend class TForm;
    friend class TApplication;
    friend LRESULT CALLBACK ZoakWindowProc(HWND, UINT, WPARAM, LPARAM);
    LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);
    bool HasFocusWithin() const;
    void PaintGraphicChildren(HDC dc, const RECT* clip);
    void PaintWindowed(HDC dc);
    void AddControl(TControl* c);
    void RemoveControl(TControl* c);

    std::vector<TControl*> controls_;  // creation order
    std::vector<TWinControl*> tabList_;
    WNDPROC oldProc_ = nullptr;
    UINT id_ = 0;
    bool ownClass_ = false;
    bool isForm_ = false;
    bool realigning_ = false;
};

class TLabel : public TWinControl {
public:
    explicit TLabel(TWinControl* parent);
    void SetAutoSize(bool autoSize);
    bool AutoSize() const { return autoSize_; }
    void SetWordWrap(bool wordWrap);
    bool WordWrap() const { return wordWrap_; }
    void SetTransparent(bool transparent);
    bool Transparent() const { return transparent_; }
    void SetShowAccelChar(bool show);
    bool ShowAccelChar() const { return showAccelChar_; }
    // The control that the label's accelerator focuses.
    void SetFocusControl(TWinControl* control) { focusControl_ = control; }
    TWinControl* FocusControl() const { return focusControl_; }

    // Paints the label's text (no background) with dc's origin at its parent's
    // client origin.
    void PaintText(HDC dc);
    TLabel* AsLabel() override { return this; }

protected:
    TLabel(TWinControl* parent, const char* windowClass);
    virtual std::string DisplayText(HDC dc) const;
    bool DialogChar(char key) override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void CaptionChanged() override;
    void FontApplied() override;
    void BoundsChanged() override;
    void AdjustBounds();
    UINT DrawFlags() const;

private:
    void PaintLabel(HDC dc);
    bool autoSize_ = true;
    bool wordWrap_ = false;
    bool transparent_ = false;
    bool showAccelChar_ = true;
    TWinControl* focusControl_ = nullptr;
};

class TPanel : public TWinControl {
public:
    explicit TPanel(TWinControl* parent);
    void SetBevelOuter(TPanelBevel bevel);
    TPanelBevel BevelOuter() const { return bevelOuter_; }

protected:
    void AdjustClientRect(RECT& rect) const override;
    void PaintBackground(HDC dc) override;

private:
    TPanelBevel bevelOuter_ = bvRaised;
};

class TBevel : public TGraphicControl {
public:
    explicit TBevel(TWinControl* parent);
    void SetShape(TBevelShape shape);
    TBevelShape Shape() const { return shape_; }
    void SetStyle(TBevelStyle style);
    TBevelStyle Style() const { return style_; }
    void Paint(HDC dc, const RECT& bounds) override;

private:
    TBevelShape shape_ = bsBox;
    TBevelStyle style_ = bsLowered;
};

class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TWinControl* parent);

protected:
    void AdjustClientRect(RECT& rect) const override;
    void PaintBackground(HDC dc) override;
};

class TButton : public TWinControl {
public:
    explicit TButton(TWinControl* parent);
    // Enter on the form presses the default button.
    void SetDefault(bool isDefault);
    bool Default() const { return default_; }
    // Escape on the form presses the cancel button.
    void SetCancel(bool isCancel) { cancel_ = isCancel; }
    bool Cancel() const { return cancel_; }
    // Given to the form when the button is clicked (ends a modal form).
    void SetModalResult(TModalResult r) { modalResult_ = r; }
    TModalResult ModalResult() const { return modalResult_; }
    // What a click does: the form's modal result, then OnClick.
    virtual void Click();

protected:
    bool Notify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    bool IsPushButton() const override { return true; }
    bool DialogChar(char key) override;

private:
    bool default_ = false;
    bool cancel_ = false;
    TModalResult modalResult_ = mrNone;
};

class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TWinControl* parent);
    bool Checked() const;
    void SetChecked(bool checked);

protected:
    bool Notify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    bool DialogChar(char key) override;
};

class TEdit : public TWinControl {
public:
    explicit TEdit(TWinControl* parent);
    std::string Text() const { return Caption(); }
    void SetText(const std::string& text) { SetCaption(text); }
    void SetPasswordChar(char c);
    char PasswordChar() const { return passwordChar_; }
    void SetReadOnly(bool readOnly);
    bool ReadOnly() const { return readOnly_; }
    TNotifyEvent OnChange;

protected:
    bool Notify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    char passwordChar_ = 0;
    bool readOnly_ = false;
};

// Horizontal bar gauge with its percentage written in the middle.
class TGauge : public TWinControl {
public:
    explicit TGauge(TWinControl* parent);
    void SetProgress(int progress);
    int Progress() const { return progress_; }
    void SetMinValue(int v);
    void SetMaxValue(int v);
    int MinValue() const { return min_; }
    int MaxValue() const { return max_; }
    int PercentDone() const;
    void SetBorderStyle(TBorderStyle style);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetForeColor(TColor c);
    void SetBackColor(TColor c);
    void SetShowText(bool show);

protected:
    void PaintBackground(HDC dc) override;

private:
    int progress_ = 0, min_ = 0, max_ = 100;
    TBorderStyle borderStyle_ = bsSingle;
    TColor foreColor_ = clBlack, backColor_ = clWhite;
    bool showText_ = true;
};

// A label for a path: shows DirName shortened with "..." in the middle when it
// is wider than the label; the window text is always the full DirName.
class TDirLabel : public TLabel {
public:
    explicit TDirLabel(TWinControl* parent);
    const std::string& DirName() const { return dirName_; }
    void SetDirName(const std::string& dirName);

protected:
    std::string DisplayText(HDC dc) const override;

private:
    std::string dirName_;
};

// The path as it fits into maxWidth pixels with the DC's font: leading
// directories give way to "...", the drive and the last name stay.
std::string MinimizePath(HDC dc, const std::string& path, int maxWidth);

// A drop-down of the system's drives; Drive() is a lower-case letter.
// Picking a drive: OnClick (old drive), the switch and OnChange, OnChange.
// OnChange also comes once when it is first shown, and on SetDrive with a
// different drive.
class TDriveComboBox : public TWinControl {
public:
    explicit TDriveComboBox(TWinControl* parent);
    char Drive() const { return drive_; }
    void SetDrive(char drive);
    TNotifyEvent OnChange;

protected:
    bool Notify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void FirstShown() override;
    int ExtraWindowHeight() const override { return 200; }

private:
    void FillDrives();
    void SelectDrive();
    void Change();
    char drive_ = 0;
    std::vector<char> letters_;
};

// The current directory with its parents and children. A move (SetDirectory
// to another text, SetDrive to another drive, a double-click or Enter on an
// item) makes the directory the process's current directory and fires
// OnChange.
class TDirectoryListBox : public TWinControl {
public:
    explicit TDirectoryListBox(TWinControl* parent);
    const std::string& Directory() const { return directory_; }
    void SetDirectory(const std::string& path);
    char Drive() const { return drive_; }
    void SetDrive(char drive);
    void SetItemHeight(int h);
    int ItemHeight() const { return itemHeight_; }
    int ItemCount() const { return static_cast<int>(items_.size()); }
    // Full path of an item.
    const std::string& ItemPath(int i) const { return items_[i].path; }
    // Opens the selected item.
    void OpenCurrent();
    TNotifyEvent OnChange;

protected:
    bool Notify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    struct Item {
        std::string name;
        std::string path;
        int level;
        bool open;
    };
    void ReadDirectory();
    void DrawItem(const DRAWITEMSTRUCT& di);
    std::string directory_;
    char drive_ = 0;
    int itemHeight_ = 16;
    std::vector<Item> items_;
};
