// Message boxes: one seam for all of them.
#include "framework/win/Dialogs.h"

#include "framework/win/Forms.h"
#include "framework/win/WinInternal.h"

using namespace zoakwin;

namespace {

TMessageBoxHook hook;

TMessageBoxHook& Hook() { return hook; }

// A real box, owned by the active window (or the main form) so that it comes
// up over it; the application's other windows are disabled meanwhile.
int ShowBox(const std::string& text, const std::string& caption, UINT flags) {
    HWND owner = GetActiveWindow();
    if (!owner && Application && Application->MainForm() && Application->MainForm()->Visible())
        owner = Application->MainForm()->Handle();
    // Above forms that stay on top, whichever window owns it.
    if (AnyStayOnTopFormShowing()) flags |= MB_TOPMOST;
    WindowDisabler disabler(owner);
    return MessageBoxA(owner, text.c_str(), caption.c_str(), flags | MB_APPLMODAL);
}

UINT ButtonFlags(const TMsgDlgButtons& b) {
    if (b.Contains(mbYes) && b.Contains(mbNo)) return b.Contains(mbCancel) ? MB_YESNOCANCEL : MB_YESNO;
    if (b.Contains(mbAbort) && b.Contains(mbRetry)) return MB_ABORTRETRYIGNORE;
    if (b.Contains(mbRetry) && b.Contains(mbCancel)) return MB_RETRYCANCEL;
    if (b.Contains(mbOK) && b.Contains(mbCancel)) return MB_OKCANCEL;
    return MB_OK;
}

}  // namespace

void SetMessageBoxHook(TMessageBoxHook hook) { Hook() = std::move(hook); }

int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int) {
    if (Hook()) return Hook()(text, type, buttons);
    UINT icon = 0;
    const char* caption = "";
    switch (type) {
        case mtWarning:
            icon = MB_ICONWARNING;
            caption = "Warning";
            break;
        case mtError:
            icon = MB_ICONERROR;
            caption = "Error";
            break;
        case mtInformation:
            icon = MB_ICONINFORMATION;
            caption = "Information";
            break;
        case mtConfirmation:
            icon = MB_ICONQUESTION;
            caption = "Confirm";
            break;
        case mtCustom:
            break;
    }
    std::string title = type == mtCustom && Application ? Application->Title : caption;
    // The box's IDOK..IDNO are the modal results' values.
    return ShowBox(text, title, ButtonFlags(buttons) | icon);
}

void ShowErrorBox(const std::string& text, const std::string& caption) {
    if (Hook()) {
        Hook()(text, mtError, {mbOK});
        return;
    }
    ShowBox(text, caption, MB_OK | MB_ICONERROR);
}
