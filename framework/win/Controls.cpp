// The control base classes: bounds, alignment, fonts, colours, painting of
// windowless children, tab order and the one window procedure of the layer.
#include "framework/win/Controls.h"

#include <algorithm>
#include <cctype>

#include "framework/win/Forms.h"
#include "framework/win/WinInternal.h"

using namespace zoakwin;

// ---------------------------------------------------------------- colours, fonts

COLORREF ColorToRGB(TColor color) {
    // With the high bit set, the low byte is a GetSysColor index, so 0x80000005 reads system
    // colour 5. Otherwise the low 24 bits are the COLORREF itself.
    if (color & 0x80000000u) return GetSysColor(static_cast<int>(color & 0xFF));
    return color & 0xFFFFFFu;
}

namespace {

// GDI objects shared for the program's life and deleted at its end. (Plain
// namespace-scope objects and vectors: no guard or tree code in the binary.)
class GdiCache {
public:
    // Each font and brush created through the cache is deleted once, when the static object is
    // destroyed at program end.
    ~GdiCache() {
        for (auto& f : fonts_) DeleteObject(f.second);
        for (auto& b : brushes_) DeleteObject(b.second);
    }
    // Fonts are looked up linearly by SameLook. A match returns the cached handle, so callers must
    // not delete it.
    HFONT Font(const TFont& font) {
        for (auto& f : fonts_)
            if (f.first.SameLook(font)) return f.second;
        HFONT h = CreateFontA(font.Height, 0, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL,
                              font.Italic ? TRUE : FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              DEFAULT_PITCH | FF_DONTCARE, font.Name.c_str());
        // The stock font is not cached, so the destructor never deletes it and a later call tries
        // CreateFontA again.
        if (!h) h = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        else fonts_.emplace_back(font, h);
        return h;
    }
    // Brushes are keyed by the exact RGB, so two TColor values that resolve to the same RGB share
    // one brush.
    HBRUSH Brush(COLORREF rgb) {
        for (auto& b : brushes_)
            if (b.first == rgb) return b.second;
        HBRUSH b = CreateSolidBrush(rgb);
        brushes_.emplace_back(rgb, b);
        return b;
    }

private:
    std::vector<std::pair<TFont, HFONT>> fonts_;
    std::vector<std::pair<COLORREF, HBRUSH>> brushes_;
};

GdiCache gdiCache;

GdiCache& Gdi() { return gdiCache; }

// Each child window takes the next id in CreateHandle, starting at 100. WM_MEASUREITEM routing
// finds the child by this id.
UINT nextControlId = 100;

}  // namespace

HFONT FontHandle(const TFont& font) { return Gdi().Font(font); }

namespace zoakwin {

// System colours are resolved first, so the brush follows the current system setting at the time
// of the call.
HBRUSH BrushOf(TColor color) { return Gdi().Brush(ColorToRGB(color)); }

void FillSolid(HDC dc, const RECT& r, COLORREF rgb) { FillRect(dc, &r, Gdi().Brush(rgb)); }

// Trailing CR, LF and full stops are cut, so a system text ending in ".\r\n" loses those three
// characters. An unknown code gives an empty string, because FormatMessageA then returns 0.
std::string SysErrorMessage(DWORD code) {
    char buf[512] = {};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, buf, sizeof buf, nullptr);
    while (n > 0 && (buf[n - 1] == '\r' || buf[n - 1] == '\n' || buf[n - 1] == '.')) --n;
    return std::string(buf, n);
}

// Only the first single '&' counts; "&&" stands for a literal ampersand and is skipped. "Save &As"
// matches 'a' or 'A', "A&&B" matches nothing, and a '&' in the last position is never a marker.
bool IsAccel(char key, const std::string& caption) {
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        return std::toupper(static_cast<unsigned char>(caption[i + 1])) ==
               std::toupper(static_cast<unsigned char>(key));
    }
    return false;
}

// Every visible, enabled top-level window of this thread except `except` is disabled, and each one
// is remembered.
WindowDisabler::WindowDisabler(HWND except) : except_(except) {
    EnumThreadWindows(GetCurrentThreadId(), Visit, reinterpret_cast<LPARAM>(this));
}

// Re-enables only the windows this object disabled, and only those that still exist, so windows
// disabled beforehand stay disabled.
WindowDisabler::~WindowDisabler() {
    for (HWND h : disabled_)
        if (IsWindow(h)) EnableWindow(h, TRUE);
}

// Always returns TRUE, so the enumeration visits every window of the thread.
BOOL CALLBACK WindowDisabler::Visit(HWND hwnd, LPARAM self) {
    auto* d = reinterpret_cast<WindowDisabler*>(self);
    if (hwnd != d->except_ && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) {
        EnableWindow(hwnd, FALSE);
        d->disabled_.push_back(hwnd);
    }
    return TRUE;
}

}  // namespace zoakwin

// ---------------------------------------------------------------- TControl

TControl::TControl(TWinControl* parent) : TControl(parent, parent) {}

// The font and colour are copied from the parent at creation, and the control joins the parent's
// controls_, whose order is both paint and alignment order.
TControl::TControl(TComponent* owner, TWinControl* parent) : TComponent(owner), parent_(parent) {
    if (parent_) {
        font_ = parent_->font_;
        color_ = parent_->color_;
        parent_->AddControl(this);
    }
}

// A visible windowless control invalidates its own area first, so the parent repaints what lay
// under it. Removal from the parent may start a realign.
TControl::~TControl() {
    if (parent_) {
        if (!IsWindowed() && visible_) Invalidate();
        parent_->RemoveControl(this);
    }
}

// Walks up to the topmost parent and returns it only when it is a windowed control marked as a
// form. A tree whose root is not a form gives nullptr.
TForm* TControl::ParentForm() const {
    const TControl* c = this;
    while (c->parent_) c = c->parent_;
    if (!c->IsWindowed()) return nullptr;
    auto* w = static_cast<const TWinControl*>(c);
    return w->isForm_ ? static_cast<TForm*>(const_cast<TWinControl*>(w)) : nullptr;
}

RECT TControl::ClientRect() const { return RECT{0, 0, width_, height_}; }

// Negative sizes are clamped to 0, and unchanged bounds do nothing. A visible windowless control
// invalidates both the old and the new rectangle. The parent is not realigned here, so Realign can
// use this for its own placing without recursion.
void TControl::SetBoundsQuiet(int left, int top, int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    if (!IsWindowed() && visible_) Invalidate();
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    BoundsChanged();
    if (!IsWindowed() && visible_) Invalidate();
}

// Only aligned controls trigger the parent's layout, and not while that layout is running. The
// parent then overrides the given position and keeps only the height (top or bottom) or width
// (left or right).
void TControl::SetBounds(int left, int top, int width, int height) {
    SetBoundsQuiet(left, top, width, height);
    if (align_ != alNone && parent_ && !parent_->realigning_) parent_->Realign();
}

void TControl::SetAlign(TAlign align) {
    if (align_ == align) return;
    align_ = align;
    if (parent_) parent_->Realign();
}

// Hidden controls are skipped by Realign, so a visibility change of an aligned control rearranges
// its siblings.
void TControl::SetVisible(bool visible) {
    if (visible_ == visible) return;
    if (!IsWindowed() && visible_) Invalidate();
    visible_ = visible;
    VisibleChanged();
    if (!IsWindowed() && visible_) Invalidate();
    if (align_ != alNone && parent_) parent_->Realign();
}

// True only when this control and every parent are visible.
bool TControl::Showing() const {
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->visible_) return false;
    return true;
}

void TControl::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    EnabledChanged();
    // Windowless controls repaint to show the new state; windowed ones are handled in
    // EnabledChanged.
    if (!IsWindowed()) Invalidate();
}

void TControl::SetCaption(const std::string& caption) {
    caption_ = caption;
    CaptionChanged();
    Invalidate();
}

void TControl::SetFont(const TFont& font) {
    font_ = font;
    FontChanged();
}

// An explicitly set font detaches the control from its parent's font and is then passed on to the
// children that still follow this one.
void TControl::FontChanged() {
    parentFont_ = false;
    ApplyParentFont(font_);
}

// Turning parentFont_ on takes the parent's current font at once; turning it off keeps the font in
// use.
void TControl::SetParentFont(bool parentFont) {
    parentFont_ = parentFont;
    if (parentFont_ && parent_) ApplyParentFont(parent_->font_);
}

// The font is stored, FontApplied sends it to the window, and the call recurses into every child
// with parentFont_ set. Children that have their own font keep it and stop the recursion on that
// branch.
void TControl::ApplyParentFont(const TFont& font) {
    font_ = font;
    FontApplied();
    if (IsWindowed()) {
        auto* w = static_cast<TWinControl*>(this);
        for (TControl* c : w->controls_)
            if (c->parentFont_) c->ApplyParentFont(font_);
    }
    if (!IsWindowed()) Invalidate();
}

void TControl::SetColor(TColor color) {
    color_ = color;
    ColorChanged();
    Invalidate();
}

// Invalidates this control's bounds rectangle in the parent's window, child windows in that area
// included. It does nothing while the parent has no window.
void TControl::Invalidate() {
    if (!parent_ || !parent_->handle_) return;
    RECT r = BoundsRect();
    RedrawWindow(parent_->handle_, &r, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// Marks the area and then forces that area to paint at once, not at the next WM_PAINT.
void TControl::Repaint() {
    Invalidate();
    if (!parent_ || !parent_->handle_) return;
    RECT r = BoundsRect();
    RedrawWindow(parent_->handle_, &r, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// A windowed control with a window goes through SendMessageA and so through the whole window
// procedure. Otherwise HandleMessage is called directly, and the result stays 0 when nothing
// handles it.
LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsWindowed()) {
        HWND h = static_cast<TWinControl*>(this)->handle_;
        if (h) return SendMessageA(h, msg, wParam, lParam);
    }
    LRESULT result = 0;
    HandleMessage(msg, wParam, lParam, result);
    return result;
}

bool TControl::HandleMessage(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

bool TControl::DialogChar(char) { return false; }

// FirstShown runs at most once per control. The walk into the children repeats on every call, so
// children added later still get their first call.
void TControl::NotifyFirstShown() {
    if (!firstShownDone_) {
        firstShownDone_ = true;
        FirstShown();
    }
    if (IsWindowed()) {
        // A handler may create or free controls: walk a copy, skip the freed.
        auto& live = static_cast<TWinControl*>(this)->controls_;
        std::vector<TControl*> children = live;
        for (TControl* c : children)
            if (std::find(live.begin(), live.end(), c) != live.end()) c->NotifyFirstShown();
    }
}

// ---------------------------------------------------------------- TGraphicControl

TGraphicControl::TGraphicControl(TWinControl* parent) : TControl(parent) {}

void TGraphicControl::Paint(HDC, const RECT&) {}

// Paints at once onto the parent's window DC, outside WM_PAINT, clipped to this control's bounds.
// The saved DC restores the clipping afterwards. It does nothing when the parent has no window or
// the control is not showing.
void TGraphicControl::PaintNow() {
    TWinControl* p = Parent();
    if (!p || !p->Handle() || !Showing()) return;
    WindowDC dc(p->Handle());
    SavedDC saved(dc.get());
    RECT b = BoundsRect();
    IntersectClipRect(dc.get(), b.left, b.top, b.right, b.bottom);
    Paint(dc.get(), b);
}

void TGraphicControl::Invalidate() { TControl::Invalidate(); }

void TGraphicControl::Repaint() { TControl::Repaint(); }

// ---------------------------------------------------------------- window procedure

LRESULT CALLBACK ZoakWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE comes during CreateWindowExA. For own-class windows lpCreateParams carries the
    // control, so storing it and setting handle_ here lets the creation messages that follow reach
    // the control before CreateWindowExA returns. Messages before this point, or after the user
    // data is cleared, go to DefWindowProcA.
    TWinControl* c;
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        c = static_cast<TWinControl*>(cs->lpCreateParams);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(c));
        if (c) c->handle_ = hwnd;
    } else {
        c = reinterpret_cast<TWinControl*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    }
    if (!c) return DefWindowProcA(hwnd, msg, wParam, lParam);
    return c->Dispatch(msg, wParam, lParam);
}

namespace {

// Names of the classes already registered, so each class is registered once per process.
std::vector<std::string> registeredClasses;

// CS_DBLCLKS turns on double-click messages. The icon comes from the "MAINICON" resource, or else
// the system application icon. No background brush is set, so painting is left to PaintWindowed.
void RegisterOwnClass(const char* name) {
    for (const std::string& n : registeredClasses)
        if (n == name) return;
    registeredClasses.emplace_back(name);
    HINSTANCE inst = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ZoakWindowProc;
    wc.hInstance = inst;
    wc.hIcon = LoadIconA(inst, "MAINICON");
    if (!wc.hIcon) wc.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = name;
    RegisterClassA(&wc);
}

}  // namespace

// HandleMessage gets the first chance; when it returns true its result is used and WndProc is
// skipped. After a caught exception the message returns 0.
LRESULT TWinControl::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam) {
    // No exception may cross the window procedure: it goes to the application.
    try {
        LRESULT result = 0;
        if (HandleMessage(msg, wParam, lParam, result)) return result;
        return WndProc(msg, wParam, lParam);
    } catch (const std::exception& e) {
        if (Application) Application->HandleException(e);
    } catch (...) {
        if (Application) Application->HandleException(Exception("Unknown error"));
    }
    return 0;
}

// ---------------------------------------------------------------- TWinControl

TWinControl::TWinControl(TWinControl* parent) : TWinControl(parent, parent) {}

// The control is appended to the parent's tab list, so by default the tab order is the order of
// creation.
TWinControl::TWinControl(TComponent* owner, TWinControl* parent) : TControl(owner, parent) {
    if (parent) parent->tabList_.push_back(this);
}

TWinControl::~TWinControl() {
    // Owned components go first, while this window still exists as their parent window. The
    // TComponent destructor then finds the list empty.
    DestroyComponents();
    if (TForm* f = ParentForm())
        if (f != static_cast<TControl*>(this) && f->activeControl_ == this) f->activeControl_ = nullptr;
    if (TWinControl* p = Parent()) {
        auto& t = p->tabList_;
        t.erase(std::remove(t.begin(), t.end(), this), t.end());
    }
    // The original window procedure is restored and the user data cleared before DestroyWindow.
    // Messages sent during destruction then reach the system class or DefWindowProcA, not this
    // half-destroyed object.
    if (handle_) {
        HWND h = handle_;
        if (oldProc_) SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(oldProc_));
        SetWindowLongPtrA(h, GWLP_USERDATA, 0);
        handle_ = nullptr;
        DestroyWindow(h);
    }
}

// Children get WS_CHILD and WS_CLIPSIBLINGS, WS_VISIBLE when visible, and a fresh id used as their
// menu id. A disabled control starts with WS_DISABLED. parentWindow, when given, replaces the
// parent control's window.
void TWinControl::CreateHandle(const char* className, DWORD style, DWORD exStyle, bool ownClass,
                               HWND parentWindow) {
    TWinControl* p = Parent();
    HWND parentHwnd = parentWindow ? parentWindow : (p ? p->handle_ : nullptr);
    if (p) {
        style |= WS_CHILD | WS_CLIPSIBLINGS;
        if (Visible()) style |= WS_VISIBLE;
        id_ = nextControlId++;
    }
    if (!Enabled()) style |= WS_DISABLED;
    ownClass_ = ownClass;
    if (ownClass) RegisterOwnClass(className);
    int x = Left(), y = Top();
    // A top-level window that is not a form lets the system place it; forms use Left and Top.
    if (!p && !isForm_) x = y = CW_USEDEFAULT;
    HWND h = CreateWindowExA(exStyle, className, caption_.c_str(), style, x, y, Width(),
                             Height() + (p ? ExtraWindowHeight() : 0), parentHwnd,
                             p ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id_)) : nullptr,
                             GetModuleHandleA(nullptr), ownClass ? this : nullptr);
    if (!h) throw EOutOfResources("Error creating window");
    handle_ = h;
    // System-class windows are subclassed after creation: the control goes into the user data, and
    // the class's procedure is kept in oldProc_ for DefaultHandler. Messages sent during their
    // creation never reach the control.
    if (!ownClass) {
        SetWindowLongPtrA(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        oldProc_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ZoakWindowProc)));
    }
    // Later controls lie over earlier ones.
    if (p) SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Sends the cached font handle without a redraw, since the window has only just been created.
    SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle(font_)), FALSE);
}

// Subclassed windows go back to their class procedure; own-class windows go to DefWindowProcA.
// Without a window the result is 0.
LRESULT TWinControl::DefaultHandler(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!handle_) return 0;
    if (oldProc_) return CallWindowProcA(oldProc_, handle_, msg, wParam, lParam);
    return DefWindowProcA(handle_, msg, wParam, lParam);
}

// Searches only the direct windowed children; a null handle finds nothing.
static TWinControl* ChildByHandle(const std::vector<TControl*>& controls, HWND h) {
    if (!h) return nullptr;
    for (TControl* c : controls)
        if (c->IsWindowed() && static_cast<TWinControl*>(c)->Handle() == h)
            return static_cast<TWinControl*>(c);
    return nullptr;
}

LRESULT TWinControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORSTATIC:
        case WM_DRAWITEM:
        // Child windows report these messages to their parent. Each one is routed to the child
        // control's Notify, which may answer it; otherwise default handling runs. WM_NOTIFY and
        // WM_DRAWITEM name the sender in their structures, MEASUREITEMSTRUCT has only the control
        // id, and the rest carry the child window in lParam. A menu WM_COMMAND has lParam 0 and
        // finds no child.
        case WM_MEASUREITEM: {
            TWinControl* child = nullptr;
            if (msg == WM_NOTIFY) {
                child = ChildByHandle(controls_, reinterpret_cast<NMHDR*>(lParam)->hwndFrom);
            } else if (msg == WM_DRAWITEM) {
                child = ChildByHandle(controls_, reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->hwndItem);
            } else if (msg == WM_MEASUREITEM) {
                UINT id = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->CtlID;
                for (TControl* c : controls_)
                    if (c->IsWindowed() && static_cast<TWinControl*>(c)->id_ == id)
                        child = static_cast<TWinControl*>(c);
            } else {
                child = ChildByHandle(controls_, reinterpret_cast<HWND>(lParam));
            }
            LRESULT r = 0;
            if (child && child->Notify(msg, wParam, lParam, r)) return r;
            break;
        }
        // Own-class windows are painted by this layer; system-class windows paint themselves.
        case WM_PAINT:
            if (ownClass_) {
                PaintWindowed(nullptr);
                return 0;
            }
            break;
        case WM_PRINTCLIENT:
            if (ownClass_) {
                PaintWindowed(reinterpret_cast<HDC>(wParam));
                return 0;
            }
            break;
        // Returning 1 skips erasing, because PaintWindowed fills the background itself off screen.
        case WM_ERASEBKGND:
            if (ownClass_) return 1;
            break;
        case WM_SETFOCUS:
            // Records the focused control as its form's active control; the form itself is never
            // recorded.
            if (!isForm_)
                if (TForm* f = ParentForm()) f->activeControl_ = this;
            break;
        // A top-level window moved or sized by the user or the system copies its window rectangle
        // straight into the fields, without SetBounds, so the window is not moved again. Only a
        // change of size realigns the children.
        case WM_WINDOWPOSCHANGED:
            if (!Parent()) {
                RECT r;
                GetWindowRect(handle_, &r);
                bool sized = r.right - r.left != Width() || r.bottom - r.top != Height();
                left_ = r.left;
                top_ = r.top;
                width_ = r.right - r.left;
                height_ = r.bottom - r.top;
                if (sized) Realign();
            }
            break;
        // WM_NCDESTROY is the window's last message. Clearing handle_ and oldProc_ after the
        // default handling makes later calls see that there is no window.
        case WM_NCDESTROY: {
            LRESULT r = DefaultHandler(msg, wParam, lParam);
            handle_ = nullptr;
            oldProc_ = nullptr;
            return r;
        }
        default:
            break;
    }
    return DefaultHandler(msg, wParam, lParam);
}

// Answers the colour messages with the font colour, or clGrayText when disabled, on this control's
// colour. The brush comes from the shared cache and stays owned by it. All other messages return
// false, so the parent handles them by default.
bool TWinControl::Notify(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
    switch (msg) {
        case WM_CTLCOLORBTN:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORSTATIC: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, ColorToRGB(Enabled() ? font_.Color : clGrayText));
            SetBkColor(dc, ColorToRGB(color_));
            result = reinterpret_cast<LRESULT>(BrushOf(color_));
            return true;
        }
        default:
            return false;
    }
}

void TWinControl::PaintWindowed(HDC printDc) {
    PAINTSTRUCT ps = {};
    HDC dc = printDc;
    RECT area;
    // A print DC gets the whole client area without BeginPaint. Otherwise only the update
    // rectangle is painted.
    if (printDc) {
        GetClientRect(handle_, &area);
    } else {
        dc = BeginPaint(handle_, &ps);
        area = ps.rcPaint;
    }
    int w = area.right - area.left, h = area.bottom - area.top;
    if (w > 0 && h > 0) {
        // Drawn off screen, then copied: no flicker of the layers.
        MemoryDC mem(dc, w, h);
        // The bitmap covers only the area, and the viewport shift lets painting use client
        // coordinates. An area (10,20)-(110,70) gives a 100×50 bitmap where client point (10,20)
        // lands at (0,0).
        SetViewportOrgEx(mem.get(), -area.left, -area.top, nullptr);
        PaintSurface(mem.get());
        SetViewportOrgEx(mem.get(), 0, 0, nullptr);
        BitBlt(dc, area.left, area.top, w, h, mem.get(), 0, 0, SRCCOPY);
    }
    // EndPaint runs even for an empty area, so the update region is validated either way.
    if (!printDc) EndPaint(handle_, &ps);
}

// The background goes first, then windowless children in list order, so later children cover
// earlier ones.
void TWinControl::PaintSurface(HDC dc) {
    PaintBackground(dc);
    PaintGraphicChildren(dc, nullptr);
}

void TWinControl::PaintBackground(HDC dc) {
    RECT r = ClientRect();
    FillRect(dc, &r, BrushOf(color_));
}

// Windowed children have their own windows and invisible ones are skipped. With a clip, children
// outside it are skipped. Each child is clipped to its bounds, and SavedDC restores the DC before
// the next one.
void TWinControl::PaintGraphicChildren(HDC dc, const RECT* clip) {
    for (TControl* c : controls_) {
        if (c->IsWindowed() || !c->Visible()) continue;
        RECT b = c->BoundsRect(), x;
        if (clip && !IntersectRect(&x, &b, clip)) continue;
        SavedDC saved(dc);
        IntersectClipRect(dc, b.left, b.top, b.right, b.bottom);
        static_cast<TGraphicControl*>(c)->Paint(dc, b);
    }
}

void TWinControl::AddControl(TControl* c) { controls_.push_back(c); }

// Removing an aligned child rearranges the rest, except during a realign pass.
void TWinControl::RemoveControl(TControl* c) {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
    if (!realigning_ && c->Align() != alNone) Realign();
}

// With a window, this is the real client area without border or caption; without one, the stored
// size.
RECT TWinControl::ClientRect() const {
    RECT r{0, 0, Width(), Height()};
    if (handle_) GetClientRect(handle_, &r);
    return r;
}

void TWinControl::AdjustClientRect(RECT&) const {}

// A pass is not reentered while it runs. The client area shrinks in the order top, bottom, left,
// right, and alClient fills what remains; within a kind, list order applies. In a 300×200 area,
// alTop height 30 goes to (0,0,300,30), alLeft width 80 to (0,30,80,170), and alClient to
// (80,30,220,170). Each alClient control gets the same remainder.
void TWinControl::Realign() {
    if (realigning_) return;
    realigning_ = true;
    RECT r = ClientRect();
    AdjustClientRect(r);
    static const TAlign order[] = {alTop, alBottom, alLeft, alRight, alClient};
    for (TAlign a : order) {
        for (TControl* c : controls_) {
            if (c->Align() != a || !c->Visible()) continue;
            int w = c->Width(), h = c->Height();
            switch (a) {
                case alTop:
                    c->SetBoundsQuiet(r.left, r.top, r.right - r.left, h);
                    r.top += h;
                    break;
                case alBottom:
                    c->SetBoundsQuiet(r.left, r.bottom - h, r.right - r.left, h);
                    r.bottom -= h;
                    break;
                case alLeft:
                    c->SetBoundsQuiet(r.left, r.top, w, r.bottom - r.top);
                    r.left += w;
                    break;
                case alRight:
                    c->SetBoundsQuiet(r.right - w, r.top, w, r.bottom - r.top);
                    r.right -= w;
                    break;
                default:
                    c->SetBoundsQuiet(r.left, r.top, r.right - r.left, r.bottom - r.top);
                    break;
            }
        }
    }
    realigning_ = false;
}

// The window text is updated in place. Only own-class windows need an explicit repaint; system
// controls redraw on new text themselves.
void TWinControl::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (handle_) SetWindowTextA(handle_, caption.c_str());
    CaptionChanged();
    if (ownClass_) Invalidate();
}

// Reads the live window text, so user edits show; the buffer holds n+1 bytes for the terminator
// and is then cut to the copied length. Without a window the stored caption is returned.
std::string TWinControl::Caption() const {
    if (!handle_) return caption_;
    int n = GetWindowTextLengthA(handle_);
    std::string s(static_cast<size_t>(n) + 1, '\0');
    n = GetWindowTextA(handle_, &s[0], n + 1);
    s.resize(static_cast<size_t>(std::max(n, 0)));
    return s;
}

void TWinControl::Invalidate() {
    if (!handle_) return;
    if (Parent() && Parent()->handle_) {
        // Through the parent: overlapping transparent siblings repaint too.
        TControl::Invalidate();
        return;
    }
    // A top-level window, or one whose parent has no window, invalidates itself whole, frame
    // included.
    RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
}

void TWinControl::Repaint() {
    if (!handle_) return;
    if (Parent() && Parent()->handle_) {
        TControl::Repaint();
        return;
    }
    RedrawWindow(handle_, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME | RDW_UPDATENOW);
}

// Children move with MoveWindow, the extra height included, and repaint. Top-level windows keep
// their z-order and are not activated. Then this control lays out its own children for the new
// size.
void TWinControl::BoundsChanged() {
    if (handle_) {
        if (Parent())
            MoveWindow(handle_, Left(), Top(), Width(), Height() + ExtraWindowHeight(), TRUE);
        else
            SetWindowPos(handle_, nullptr, Left(), Top(), Width(), Height(),
                         SWP_NOZORDER | SWP_NOACTIVATE);
    }
    Realign();
}

void TWinControl::VisibleChanged() {
    if (!handle_) return;
    // The focus must not stay on a window that disappears.
    bool hadFocus = !Visible() && HasFocusWithin();
    ShowWindow(handle_, Visible() ? SW_SHOWNA : SW_HIDE);
    if (hadFocus)
        if (TForm* f = ParentForm())
            if (!f->SelectNext(true)) ::SetFocus(f->Handle());
    // Transparent labels over this place paint what lies under them anew.
    TControl::Invalidate();
}

void TWinControl::EnabledChanged() {
    if (!handle_) return;
    // Works like VisibleChanged: the focus is checked before the window is disabled and moved on
    // afterwards.
    bool hadFocus = !Enabled() && HasFocusWithin();
    EnableWindow(handle_, Enabled() ? TRUE : FALSE);
    if (hadFocus)
        if (TForm* f = ParentForm())
            if (!f->SelectNext(true)) ::SetFocus(f->Handle());
    if (ownClass_) Invalidate();
}

void TWinControl::FontApplied() {
    // TRUE redraws the window with the new font.
    if (handle_) SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle(font_)), TRUE);
}

// Colours are applied when the window asks for them, through Notify, so nothing happens here.
void TWinControl::ColorChanged() {}

void TWinControl::SetTabOrder(int order) {
    TWinControl* p = Parent();
    if (!p) return;
    auto& t = p->tabList_;
    t.erase(std::remove(t.begin(), t.end(), this), t.end());
    // Clamped into range, so order 10 among 3 other controls becomes index 3 (last) and a negative
    // order becomes 0. Without a parent the call is ignored.
    order = std::max(0, std::min(order, static_cast<int>(t.size())));
    t.insert(t.begin() + order, this);
}

int TWinControl::TabOrder() const {
    TWinControl* p = Parent();
    if (!p) return -1;
    auto& t = p->tabList_;
    auto it = std::find(t.begin(), t.end(), this);
    return it == t.end() ? -1 : static_cast<int>(it - t.begin());
}

// Needs a window, the control showing, and this control and every parent enabled.
bool TWinControl::CanFocus() const {
    if (!handle_ || !Showing()) return false;
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Enabled()) return false;
    return true;
}

void TWinControl::SetFocus() {
    TForm* f = ParentForm();
    // The control is recorded as the form's active control even when it cannot take focus now.
    // While its form is not the active window, only the record is kept and the focus is not moved.
    if (f && f != static_cast<TControl*>(this)) f->activeControl_ = this;
    if (!CanFocus()) return;
    if (f && GetActiveWindow() != f->Handle() && f != static_cast<TControl*>(this)) return;
    ::SetFocus(handle_);
}

// True only for this window itself; a focused child window gives false.
bool TWinControl::Focused() const { return handle_ && GetFocus() == handle_; }

// True when this window or any window below it has the focus.
bool TWinControl::HasFocusWithin() const {
    HWND f = GetFocus();
    return handle_ && f && (f == handle_ || IsChild(handle_, f));
}
