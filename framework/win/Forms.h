// The application object and forms of our Win32 layer.
//
// Refinements of the team's sketch (names and shapes otherwise as agreed):
// - TForm(owner, windowClass): the optional second argument names the form's
//   window class (default "TForm"), so a robot can find a form by class.
// - Form settings are setters: SetBorderStyle, SetBorderIcons, SetFormStyle,
//   SetPosition, SetWindowState, SetClientSize; ModalResult()/SetModalResult().
// - Messages: override HandleMessage (from TControl), or register a handler
//   with OnMessage(msg, handler); a handler's exception reaches
//   Application->HandleException like every other handler's.
// - OnDestroy runs from Free() (and from the owner or the application freeing
//   the form) while the derived form is still whole; a plain delete of a
//   derived form runs it only from ~TForm, after the derived part is gone.
// - Application->Terminate() only marks the application as ending (no
//   WM_QUIT, which would close nested message boxes); Run's loop returns when
//   control comes back to it. Freeing the main form ends it too.
//   `Application` points at a default object; tests may point it at their own
//   TApplication.
// - Window order: a secondary form is owned (in Win32 terms) by the main form
//   when first shown, so it stays above it; ShowModal owns the form to the
//   active window and disables the application's other windows; message
//   boxes and modal forms come up topmost while a stay-on-top form shows.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <utility>
#include <vector>
#include <string>

#include "framework/win/Controls.h"

enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = unsigned;
enum TFormStyle { fsNormal, fsStayOnTop };
enum TPosition { poDesigned, poDefault, poScreenCenter };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };

using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TMessageEvent = std::function<void(TMessage& message)>;

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner, const char* windowClass = "TForm");
    ~TForm() override;

    void SetClientSize(int width, int height);
    int ClientWidth() const;
    int ClientHeight() const;
    void SetBorderStyle(TBorderStyle style);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderIcons(TBorderIcons icons);
    TBorderIcons BorderIcons() const { return borderIcons_; }
    void SetFormStyle(TFormStyle style);
    TFormStyle FormStyle() const { return formStyle_; }
    void SetPosition(TPosition position) { position_ = position; }
    TPosition Position() const { return position_; }
    void SetWindowState(TWindowState state);
    TWindowState WindowState() const;

    void Show();
    void Hide();
    // Disables the application's other windows, runs a message loop until
    // ModalResult is set (or the application ends: mrCancel), hides the form.
    TModalResult ShowModal();
    bool Modal() const { return modal_; }
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult r) { modalResult_ = r; }
    // Modal: ModalResult := mrCancel. Otherwise OnCloseQuery decides; then the
    // main form ends the application, any other form hides.
    void Close();
    // Runs OnCloseQuery; true when the form may close.
    bool CloseQuery();
    // Frees the form once control is back in a message loop.
    void Release();
    // Paints the form and all its controls at once.
    void Repaint() override;

    // The control that has (or gets, on activation) the focus.
    TWinControl* ActiveControl() const { return activeControl_; }
    void SetActiveControl(TWinControl* control);
    TButton* DefaultButton() const;

    // One handler per message; a later one replaces an earlier one.
    void OnMessage(UINT msg, TMessageEvent handler);

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TCloseQueryEvent OnCloseQuery;

    // Keyboard handling of a dialog (Tab, Enter, Escape, accelerators) for a
    // message bound to a window on this form; true when it was consumed.
    bool DialogKey(const MSG& msg);

protected:
    // Derived forms may call it at the end of their constructor.
    void DoCreate();
    void BeforeDestruction() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void VisibleChanged() override;

private:
    friend class TWinControl;
    void DoDestroy();
    void ApplyStyle();
    void ShowForm();
    void PlaceOnFirstShow();
    void CollectTabOrder(TWinControl* parent, std::vector<TWinControl*>& list) const;
    TWinControl* FindNextControl(TWinControl* current, bool forward) const;
    bool SelectNext(bool forward);
    bool Accelerator(char key);
    bool AcceleratorIn(TWinControl* parent, char key);
    TButton* FindButton(const TWinControl* parent, bool wantDefault) const;
    TWinControl* ControlOfWindow(HWND hwnd) const;
    void FocusActive();

    TBorderStyle borderStyle_ = bsSizeable;
    TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
    TFormStyle formStyle_ = fsNormal;
    TPosition position_ = poDesigned;
    TWindowState windowState_ = wsNormal;
    int clientWidth_ = 0, clientHeight_ = 0;
    bool modal_ = false;
    bool shownOnce_ = false;
    bool destroyFired_ = false;
    TModalResult modalResult_ = mrNone;
    TWinControl* activeControl_ = nullptr;
    std::vector<std::pair<UINT, TMessageEvent>> messageHandlers_;
};

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    void Initialize();
    // Creates a form owned by the application; the reference is filled before
    // the form's constructor runs (so its code may use the form variable).
    // The first form created becomes the main form.
    template <class T>
    void CreateForm(T** reference) {
        void* memory = ::operator new(sizeof(T));
        *reference = static_cast<T*>(memory);
        try {
            new (memory) T(this);
        } catch (...) {
            *reference = nullptr;
            ::operator delete(memory);
            throw;
        }
        FormCreated(*reference);
    }

    // Shows the main form (unless ShowMainForm is false), runs the message loop
    // until Terminate, then frees the forms.
    void Run();
    // Handles every message that is waiting, then returns.
    void ProcessMessages();
    // Waits for one message and handles it.
    void HandleMessage();
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    // OnException if set, else an error box with the message (MB_ICONERROR,
    // caption Title). The loop goes on.
    void HandleException(const std::exception& e);

    TForm* MainForm() const { return mainForm_; }
    HINSTANCE Instance() const;

    std::string Title;
    bool ShowMainForm = true;
    std::function<void(const std::exception&)> OnException;

private:
    friend class TForm;
    void FormCreated(TForm* form);
    bool ProcessMessage(MSG& msg);
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
};

extern TApplication* Application;
