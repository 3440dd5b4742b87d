// Message boxes of our Win32 layer, all through one seam: a hook set by tests
// answers in-process; without it a real MessageBoxA comes up, owned by the
// active window, with the application's other windows disabled meanwhile.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include "framework/win/Controls.h"

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore };

class TMsgDlgButtons {
public:
    TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
        for (TMsgDlgBtn b : buttons) bits_ |= 1u << b;
    }
    bool Contains(TMsgDlgBtn b) const { return (bits_ >> b) & 1u; }
    bool operator==(const TMsgDlgButtons& o) const { return bits_ == o.bits_; }

private:
    unsigned bits_ = 0;
};

// Shows text with the type's icon and caption ("Confirm", "Error", "Warning",
// "Information"); returns mrYes, mrNo, mrOk, mrCancel, mrRetry, ...
int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
               int helpContext);
// An error box (MB_ICONERROR, OK) with the given caption; seen by the hook as
// mtError with {mbOK}. The application's exception handler uses it.
void ShowErrorBox(const std::string& text, const std::string& caption);

using TMessageBoxHook =
    std::function<int(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons)>;
// Replaces the real box; an empty hook restores it.
void SetMessageBoxHook(TMessageBoxHook hook);
