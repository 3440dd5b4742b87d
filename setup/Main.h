// The main window: the full-screen gradient background with the product's
// title, the owner of the wizard, and the one place that asks before Setup is
// cancelled.
#pragma once

#include <string>

#include "components/Gradient.h"
#include "framework/win/FileCtrl.h"
#include "framework/win/Forms.h"
#include "setup/SetupCtl.h"

constexpr UINT WM_STARTSETUP = WM_USER + 1;

class TfrmMain : public TForm {
public:
    explicit TfrmMain(TComponent* owner);

    TGradient* Grad;
    TLabel* lblBottom;
    TLabel* lblTop;
    TSetupControl* SetupControl;

    // The wizard's page: 0 welcome, 1 credentials, 2 destination, 3 finish.
    int SetupPage = 0;

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void WMStartSetup(TMessage& message);
};

extern TfrmMain* frmMain;
// Entry names of the archive for the install run; alive while frmMain is.
extern TStringList* FileList;
// The Windows directory with a trailing backslash.
extern std::string WindowsDir;
// "install.log" in the destination directory while the install run writes it.
extern TTextFile InstallLog;

// The program: sets up the process, runs the forms, returns the exit code.
int RunSetup();
