// Forms and the application object: the message loop with its dialog
// keyboard handling, modal forms, the close question, ownership.
#include "framework/win/Forms.h"

#include <algorithm>

#include "framework/win/Dialogs.h"
#include "framework/win/WinInternal.h"

using namespace zoakwin;

namespace {

// Before the default application: it outlives the forms that object frees.
std::vector<TForm*> liveForms;
// Constructed at startup, where its constructor derives Title from the executable's name.
// Application points at it until it is destroyed.
TApplication defaultApplication;

// WS_CLIPCHILDREN is always set. A system menu needs a border and biSystemMenu, and bsDialog never
// gets minimize or maximize boxes. For example, bsSizeable with biSystemMenu and biMaximize gives
// WS_CAPTION, WS_THICKFRAME, WS_SYSMENU and WS_MAXIMIZEBOX.
void FormStyles(TBorderStyle border, TBorderIcons icons, DWORD& style, DWORD& exStyle) {
    style = WS_CLIPCHILDREN;
    exStyle = 0;
    switch (border) {
        case bsNone:
            style |= WS_POPUP;
            break;
        case bsSingle:
            style |= WS_CAPTION;
            break;
        case bsSizeable:
            style |= WS_CAPTION | WS_THICKFRAME;
            break;
        case bsDialog:
            style |= WS_CAPTION | DS_MODALFRAME;
            exStyle |= WS_EX_DLGMODALFRAME;
            break;
    }
    if (border != bsNone && (icons & biSystemMenu)) {
        style |= WS_SYSMENU;
        if (border != bsDialog) {
            if (icons & biMinimize) style |= WS_MINIMIZEBOX;
            if (icons & biMaximize) style |= WS_MAXIMIZEBOX;
        }
    }
}

std::vector<TForm*>& Forms() { return liveForms; }

// Runs a handler outside any window procedure: its exception goes to the
// application like one inside.
template <class F>
void Guarded(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        if (Application) Application->HandleException(e);
    } catch (...) {
        // A non-standard exception reaches the handler as Exception "Unknown error".
        if (Application) Application->HandleException(Exception("Unknown error"));
    }
}

}  // namespace

TApplication* Application = &defaultApplication;

namespace zoakwin {

const std::vector<TForm*>& LiveForms() { return Forms(); }

// A linear search of the live forms by handle. A null handle yields null.
TForm* FormOfWindow(HWND hwnd) {
    if (!hwnd) return nullptr;
    for (TForm* f : Forms())
        if (f->Handle() == hwnd) return f;
    return nullptr;
}

bool AnyStayOnTopFormShowing() {
    for (TForm* f : Forms())
        if (f->FormStyle() == fsStayOnTop && f->Visible()) return true;
    return false;
}

}  // namespace zoakwin

// ---------------------------------------------------------------- TForm

TForm::TForm(TComponent* owner, const char* windowClass) : TWinControl(owner, nullptr) {
    // Forms start hidden, with their own font and the button-face colour.
    isForm_ = true;
    visible_ = false;
    parentFont_ = false;
    color_ = clBtnFace;
    DWORD style, exStyle;
    FormStyles(borderStyle_, borderIcons_, style, exStyle);
    SetBoundsQuiet(0, 0, 320, 240);
    CreateHandle(windowClass, style, exStyle, true);
    RECT r;
    GetWindowRect(handle_, &r);
    // Reads back the rectangle the window actually received, so the stored bounds match the real
    // window.
    SetBoundsQuiet(r.left, r.top, r.right - r.left, r.bottom - r.top);
    // Registration lets FormOfWindow route keyboard messages to this form and lets
    // AnyStayOnTopFormShowing see it.
    Forms().push_back(this);
}

TForm::~TForm() {
    // DoDestroy runs only once, so it is harmless if BeforeDestruction already fired it.
    DoDestroy();
    // Children and owned forms go while this form is still whole.
    DestroyComponents();
    activeControl_ = nullptr;
    auto& forms = Forms();
    // The form leaves the list before the owner search, so only the remaining forms are detached
    // from its window.
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    if (handle_) {
        // Windows would destroy windows owned by this one along with it.
        for (TForm* f : forms)
            if (f->handle_ && GetWindow(f->handle_, GW_OWNER) == handle_)
                SetWindowLongPtrA(f->handle_, GWLP_HWNDPARENT, 0);
    }
    // Destroying the main form clears the application's main form and ends its message loop.
    if (Application && Application->mainForm_ == this) {
        Application->mainForm_ = nullptr;
        Application->Terminate();
    }
}

void TForm::DoCreate() {
    if (OnCreate) OnCreate(this);
}

void TForm::DoDestroy() {
    if (destroyFired_) return;
    destroyFired_ = true;
    if (OnDestroy) Guarded([this] { OnDestroy(this); });
}

void TForm::BeforeDestruction() { DoDestroy(); }

void TForm::ApplyStyle() {
    DWORD style, exStyle;
    FormStyles(borderStyle_, borderIcons_, style, exStyle);
    DWORD cur = static_cast<DWORD>(GetWindowLongPtrA(handle_, GWL_STYLE));
    // Keeps the current visible, disabled, maximized and minimized state, and the topmost flag,
    // while the border bits are replaced. SWP_FRAMECHANGED makes the system recompute the frame.
    style |= cur & (WS_VISIBLE | WS_DISABLED | WS_MAXIMIZE | WS_MINIMIZE);
    DWORD curEx = static_cast<DWORD>(GetWindowLongPtrA(handle_, GWL_EXSTYLE));
    exStyle |= curEx & WS_EX_TOPMOST;
    SetWindowLongPtrA(handle_, GWL_STYLE, static_cast<LONG_PTR>(style));
    SetWindowLongPtrA(handle_, GWL_EXSTYLE, static_cast<LONG_PTR>(exStyle));
    SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The client area keeps its size under the new frame.
    if (clientWidth_ > 0 || clientHeight_ > 0) SetClientSize(clientWidth_, clientHeight_);
}

// Stores the requested size even while maximized or minimized, so ApplyStyle can reapply it later.
// AdjustWindowRectEx adds the frame and caption of the current styles to the client rectangle to
// get the outer size passed to SetWindowPos.
void TForm::SetClientSize(int width, int height) {
    clientWidth_ = width;
    clientHeight_ = height;
    if (IsZoomed(handle_) || IsIconic(handle_)) return;
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrA(handle_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrA(handle_, GWL_EXSTYLE)));
    SetWindowPos(handle_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int TForm::ClientWidth() const { return ClientRect().right; }

int TForm::ClientHeight() const { return ClientRect().bottom; }

void TForm::SetBorderStyle(TBorderStyle style) {
    borderStyle_ = style;
    ApplyStyle();
}

void TForm::SetBorderIcons(TBorderIcons icons) {
    borderIcons_ = icons;
    ApplyStyle();
}

void TForm::SetFormStyle(TFormStyle style) {
    formStyle_ = style;
    SetWindowPos(handle_, style == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// While hidden, the state is only remembered. ShowForm applies it when the form is shown.
void TForm::SetWindowState(TWindowState state) {
    windowState_ = state;
    if (!Visible()) return;
    ShowWindow(handle_, state == wsMaximized   ? SW_MAXIMIZE
                        : state == wsMinimized ? SW_MINIMIZE
                                               : SW_RESTORE);
}

TWindowState TForm::WindowState() const {
    if (!Visible()) return windowState_;
    if (IsZoomed(handle_)) return wsMaximized;
    if (IsIconic(handle_)) return wsMinimized;
    return wsNormal;
}

void TForm::PlaceOnFirstShow() {
    // Applies only with poScreenCenter and only on the first show. A 320x240 window on a 1024x768
    // screen goes to 352,264.
    if (position_ != poScreenCenter) return;
    RECT r;
    GetWindowRect(handle_, &r);
    int w = r.right - r.left, h = r.bottom - r.top;
    int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    SetWindowPos(handle_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::ShowForm() {
    if (!shownOnce_) {
        shownOnce_ = true;
        PlaceOnFirstShow();
        NotifyFirstShown();
        if (!Visible()) return;  // a first-show handler hid it again
    }
    // Secondary forms stay above the main form.
    TForm* main = Application ? Application->MainForm() : nullptr;
    // A non-modal secondary form with no owner gets the main form as its owner. Owned windows stay
    // above their owner.
    if (!modal_ && main && main != this && main->handle_ && !GetWindow(handle_, GW_OWNER))
        SetWindowLongPtrA(handle_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(main->handle_));
    ShowWindow(handle_, windowState_ == wsMaximized   ? SW_SHOWMAXIMIZED
                        : windowState_ == wsMinimized ? SW_SHOWMINIMIZED
                                                      : SW_SHOWNORMAL);
    if (formStyle_ == fsStayOnTop)
        SetWindowPos(handle_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    BringWindowToTop(handle_);
    if (OnShow) OnShow(this);
}

void TForm::VisibleChanged() {
    if (Visible()) {
        ShowForm();
        return;
    }
    // Hiding a modal form that has no result yet sets mrCancel, which ends the ShowModal loop.
    if (modal_ && modalResult_ == mrNone) modalResult_ = mrCancel;
    if (handle_) ShowWindow(handle_, SW_HIDE);
}

void TForm::Show() {
    if (!Visible()) {
        SetVisible(true);
        return;
    }
    // Showing a form that is already visible restores it from minimized and brings it to the
    // front.
    if (IsIconic(handle_)) ShowWindow(handle_, SW_RESTORE);
    BringWindowToTop(handle_);
}

void TForm::Hide() { SetVisible(false); }

TModalResult TForm::ShowModal() {
    // Throws for a form that is already visible or is disabled.
    if (Visible() || !Enabled()) throw Exception("Cannot make a visible window modal");
    // Undoes the modal state on every way out, an exception included.
    struct Restore {
        TForm* form;
        HWND active, oldOwner;
        bool madeTopmost;
        ~Restore() {
            form->modal_ = false;
            form->SetVisible(false);
            if (active && IsWindow(active)) SetActiveWindow(active);
            SetWindowLongPtrA(form->handle_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(oldOwner));
            if (madeTopmost)
                SetWindowPos(form->handle_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
    } restore{this, GetActiveWindow(), GetWindow(handle_, GW_OWNER),
              formStyle_ != fsStayOnTop && AnyStayOnTopFormShowing()};
    // Owned by the active window, so it comes up above it.
    if (restore.active && restore.active != handle_)
        SetWindowLongPtrA(handle_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(restore.active));
    // Made topmost only while some stay-on-top form shows, so that the modal form is not hidden
    // behind it. Restore undoes this.
    if (restore.madeTopmost)
        SetWindowPos(handle_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    modalResult_ = mrNone;
    modal_ = true;
    // Declared after restore: the other windows are enabled again before
    // this one hides, so that activation returns to them.
    WindowDisabler disabler(handle_);
    SetVisible(true);
    for (;;) {
        // A terminated or missing application ends the loop with mrCancel.
        if (!Application || Application->Terminated()) {
            modalResult_ = mrCancel;
            break;
        }
        if (modalResult_ != mrNone) {
            bool canClose = true;
            // If OnCloseQuery throws, canClose keeps its true value and the form closes. A veto
            // clears the result so the loop goes on.
            Guarded([&] { canClose = CloseQuery(); });
            if (canClose) break;
            modalResult_ = mrNone;
        }
        // Blocks until a message arrives. The result is checked again only after each message.
        Application->HandleMessage();
    }
    return modalResult_;
}

bool TForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

void TForm::Close() {
    // A modal form only records mrCancel, and ShowModal's loop asks the close question. Otherwise
    // closing the main form terminates the application, and any other form only hides.
    if (modal_) {
        modalResult_ = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    if (Application && Application->MainForm() == this)
        Application->Terminate();
    else
        Hide();
}

void TForm::Release() {
    // Posted rather than freed at once: WndProc frees the form when CM_RELEASE arrives, after the
    // current handler has returned.
    if (handle_) PostMessageA(handle_, CM_RELEASE, 0, 0);
}

void TForm::Repaint() {
    if (handle_)
        RedrawWindow(handle_, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void TForm::SetActiveControl(TWinControl* control) {
    activeControl_ = control;
    // Focus moves now only if the form is visible and active. Otherwise FocusActive applies
    // activeControl_ when the form is activated or gets focus.
    if (control && Visible() && GetActiveWindow() == handle_ && control->CanFocus())
        ::SetFocus(control->handle_);
}

// Searches depth first in child order. A push button's own children are never searched. The button
// found must be focusable and marked Default (wantDefault) or Cancel.
TButton* TForm::FindButton(const TWinControl* parent, bool wantDefault) const {
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (!c->IsWindowed()) continue;
        auto* w = static_cast<TWinControl*>(c);
        if (w->IsPushButton()) {
            auto* b = static_cast<TButton*>(w);
            if ((wantDefault ? b->Default() : b->Cancel()) && b->CanFocus()) return b;
            continue;
        }
        if (TButton* b = FindButton(w, wantDefault)) return b;
    }
    return nullptr;
}

TButton* TForm::DefaultButton() const { return FindButton(this, true); }

void TForm::CollectTabOrder(TWinControl* parent, std::vector<TWinControl*>& list) const {
    // A hidden or disabled control hides its whole subtree. A control comes before its children in
    // the list.
    for (TWinControl* c : parent->tabList_) {
        if (!c->Visible() || !c->Enabled()) continue;
        if (c->tabStop_ && c->handle_) list.push_back(c);
        CollectTabOrder(c, list);
    }
}

TWinControl* TForm::FindNextControl(TWinControl* current, bool forward) const {
    std::vector<TWinControl*> list;
    CollectTabOrder(const_cast<TForm*>(this), list);
    if (list.empty()) return nullptr;
    auto it = std::find(list.begin(), list.end(), current);
    if (it == list.end()) return forward ? list.front() : list.back();
    size_t n = list.size(), i = static_cast<size_t>(it - list.begin());
    // Wraps around at both ends. With 4 entries, going back from index 0 gives (0 + 3) % 4 = 3.
    return list[forward ? (i + 1) % n : (i + n - 1) % n];
}

bool TForm::SelectNext(bool forward) {
    TWinControl* current = ControlOfWindow(GetFocus());
    TWinControl* next = FindNextControl(current, forward);
    if (!next) return false;
    ::SetFocus(next->handle_);
    // As in dialogs, an edit reached by Tab has its text selected.
    char cls[16] = {};
    GetClassNameA(next->handle_, cls, sizeof cls);
    // The class name is read into 16 characters, which is enough to compare against "Edit".
    if (!lstrcmpiA(cls, "Edit")) SendMessageA(next->handle_, EM_SETSEL, 0, -1);
    return true;
}

static TWinControl* FindInTree(const TWinControl* parent, HWND h) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (!c->IsWindowed()) continue;
        auto* w = static_cast<TWinControl*>(c);
        if (w->Handle() == h) return w;
        if (TWinControl* found = FindInTree(w, h)) return found;
    }
    return nullptr;
}

TWinControl* TForm::ControlOfWindow(HWND hwnd) const {
    // Walks up from the given window until the form's own window, so that an inner child window
    // maps to the control that contains it.
    for (HWND h = hwnd; h && h != handle_; h = GetParent(h))
        if (TWinControl* c = FindInTree(this, h)) return c;
    return nullptr;
}

bool TForm::AcceleratorIn(TWinControl* parent, char key) {
    // Depth first in creation order: the first control that takes it wins.
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (!c->Visible()) continue;
        if (c->DialogChar(key)) return true;
        if (c->IsWindowed() && AcceleratorIn(static_cast<TWinControl*>(c), key)) return true;
    }
    return false;
}

bool TForm::Accelerator(char key) { return AcceleratorIn(this, key); }

void TForm::FocusActive() {
    TWinControl* target =
        activeControl_ && activeControl_->CanFocus() ? activeControl_ : FindNextControl(nullptr, true);
    if (target) ::SetFocus(target->handle_);
}

bool TForm::DialogKey(const MSG& msg) {
    switch (msg.message) {
        case WM_KEYDOWN: {
            // Only Tab, Enter and Escape are handled here, and only without Ctrl or Alt. A control
            // whose WM_GETDLGCODE asks for the key keeps it.
            if (msg.wParam != VK_TAB && msg.wParam != VK_RETURN && msg.wParam != VK_ESCAPE) return false;
            bool ctrl = GetKeyState(VK_CONTROL) < 0, alt = GetKeyState(VK_MENU) < 0;
            if (ctrl || alt) return false;
            UINT code = static_cast<UINT>(
                SendMessageA(msg.hwnd, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&msg)));
            if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) return false;
            if (msg.wParam == VK_TAB) {
                if (code & DLGC_WANTTAB) return false;
                SelectNext(GetKeyState(VK_SHIFT) >= 0);
                return true;
            }
            TWinControl* focused = ControlOfWindow(msg.hwnd);
            if (msg.wParam == VK_RETURN) {
                // The focused button, else the default button, takes Enter.
                if (focused && focused->IsPushButton()) {
                    if (focused->CanFocus()) static_cast<TButton*>(focused)->Click();
                    return true;
                }
                if (TButton* b = DefaultButton()) {
                    b->Click();
                    return true;
                }
                return false;
            }
            // Escape clicks the first focusable Cancel button.
            if (TButton* b = FindButton(this, false)) {
                b->Click();
                return true;
            }
            return false;
        }
        case WM_SYSCHAR:
            return Accelerator(static_cast<char>(msg.wParam));
        case WM_CHAR: {
            // Characters below 32 are control codes and are never accelerators.
            if (msg.wParam < 32) return false;
            // Plain letters act as accelerators only where no text is typed.
            UINT code = static_cast<UINT>(
                SendMessageA(msg.hwnd, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&msg)));
            if (code & (DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) return false;
            return Accelerator(static_cast<char>(msg.wParam));
        }
        default:
            return false;
    }
}

void TForm::OnMessage(UINT msg, TMessageEvent handler) {
    // Keeps one handler per message: a second registration replaces the first.
    for (auto& h : messageHandlers_)
        if (h.first == msg) {
            h.second = std::move(handler);
            return;
        }
    messageHandlers_.emplace_back(msg, std::move(handler));
}

LRESULT TForm::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Only the first matching, non-empty handler runs. Its m.Result is returned and the form's
    // default handling is skipped.
    for (auto& h : messageHandlers_) {
        if (h.first != msg || !h.second) continue;
        TMessage m{msg, wParam, lParam, 0};
        TMessageEvent handler = h.second;  // the handler may replace itself
        handler(m);
        return m.Result;
    }
    switch (msg) {
        case WM_CLOSE:
            Close();
            return 0;
        case WM_ACTIVATE:
            // Runs on activation by any means except while minimized, which is signalled by a
            // non-zero high word.
            if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) {
                FocusActive();
                return 0;
            }
            break;
        case WM_SETFOCUS:
            FocusActive();
            return 0;
        default:
            if (msg == CM_RELEASE) {
                // Returns right after Free without touching the form again.
                Free();
                return 0;
            }
            break;
    }
    return TWinControl::WndProc(msg, wParam, lParam);
}

// ---------------------------------------------------------------- TApplication

TApplication::TApplication() {
    // Title is the executable's name without folder or extension: "C:\apps\setup.exe" gives
    // "setup".
    char path[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name = path;
    size_t slash = name.find_last_of("\\/:");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    Title = name;
}

TApplication::~TApplication() {
    DestroyComponents();
    // Clears the global so that later code finds no application.
    if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {}

HINSTANCE TApplication::Instance() const { return GetModuleHandleA(nullptr); }

void TApplication::FormCreated(TForm* form) {
    // The first form created becomes the main form, and later forms leave it unchanged.
    if (!mainForm_) mainForm_ = form;
}

void TApplication::Run() {
    // Without a main form, Run returns at once and no messages are processed.
    if (!mainForm_) return;
    if (ShowMainForm) mainForm_->Show();
    while (!terminated_) HandleMessage();
    DestroyComponents();
}

void TApplication::HandleMessage() {
    MSG msg;
    BOOL r = GetMessageA(&msg, nullptr, 0, 0);
    // GetMessageA returns 0 for WM_QUIT, which ends the loops. The -1 error result is neither
    // processed nor treated as quit.
    if (r == 0) {
        terminated_ = true;
        return;
    }
    if (r > 0) ProcessMessage(msg);
}

void TApplication::ProcessMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ProcessMessage(msg);
}

bool TApplication::ProcessMessage(MSG& msg) {
    if (msg.message == WM_QUIT) {
        terminated_ = true;
        return true;
    }
    // A keyboard message first goes to DialogKey of the form that owns its top-level window. If
    // that handles it, it is neither translated nor dispatched.
    if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST && msg.hwnd) {
        if (TForm* form = FormOfWindow(GetAncestor(msg.hwnd, GA_ROOT))) {
            bool handled = false;
            Guarded([&] { handled = form->DialogKey(msg); });
            if (handled) return true;
        }
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return true;
}

void TApplication::HandleException(const std::exception& e) {
    try {
        // The handler's own exceptions are swallowed below, so HandleException never throws.
        if (OnException)
            OnException(e);
        else
            ShowErrorBox(e.what(), Title);
    } catch (...) {
        // The handler of last resort has nowhere to pass an error to.
    }
}
