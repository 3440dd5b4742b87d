/*
 * Starts the setup process and holds its shared state. RunSetup restricts DLL loading, starts COM,
 * creates frmMain and frmCopy and runs the message loop. Creating frmMain titles it from the setup
 * settings, allocates FileList, records WindowsDir and posts WM_STARTSETUP, whose handler builds
 * and shows the wizard once the loop is pumping. The Cancel buttons of the other two forms call
 * frmMain->Close, which leads to FormCloseQuery and its question.
 */
#include "setup/Main.h"

#include <objbase.h>

#include "components/Shortcut.h"
#include "framework/win/Dialogs.h"
#include "setup/Copy.h"
#include "setup/Setup.h"

TfrmMain* frmMain = nullptr;
TStringList* FileList = nullptr;
std::string WindowsDir;
TTextFile InstallLog;

namespace {

TLabel* TitleLabel(TWinControl* parent, int left, int top, TColor color) {
    auto* label = new TLabel(parent);
    label->SetLeft(left);
    label->SetTop(top);
    TFont font;
    font.Name = "Times New Roman";
    font.Height = -37;
    font.Bold = true;
    font.Italic = true;
    font.Color = color;
    label->SetFont(font);
    label->SetTransparent(true);
    return label;
}

// A setup runs from a downloads folder, where a planted DLL must not be
// loaded in place of a system one: only System32 is searched from here on.
void RestrictDllSearch() {
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    // Looked up at run time rather than linked, so on a kernel32 without SetDefaultDllDirectories
    // the default search order stays and the program still starts.
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (!kernel) return;
    auto fn = reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (fn) fn(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace

TfrmMain::TfrmMain(TComponent* owner) : TForm(owner, "TfrmMain") {
    Name = "frmMain";
    SetBorderStyle(bsSingle);
    SetBorderIcons(biSystemMenu);
    SetPosition(poDefault);
    SetClientSize(536, 348);
    Font().Name = "MS Sans Serif";
    Font().Height = -11;
    FontChanged();

    Grad = new TGradient(this);
    Grad->SetColorStart(clBlue);
    Grad->SetColorEnd(clBlack);
    // The black copy sits 4 pixels right of and below the white one (28,20 against 24,16) and is
    // created first, giving the title a shadow.
    lblBottom = TitleLabel(this, 28, 20, clBlack);
    lblTop = TitleLabel(this, 24, 16, clWhite);
    SetupControl = new TSetupControl(this);

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
    OnMessage(WM_STARTSETUP, [this](TMessage& m) { WMStartSetup(m); });
    DoCreate();
}

void TfrmMain::FormCreate(TObject*) {
    SetupPage = 0;
    lblTop->SetCaption(SetupControl->CaptionName);
    lblBottom->SetCaption(SetupControl->CaptionName);
    SetCaption(SetupControl->ProgramName + " Setup");
    FileList = new TStringList;
    char dir[MAX_PATH] = {};
    GetWindowsDirectoryA(dir, MAX_PATH);
    // GetWindowsDirectoryA gives the folder without a trailing backslash, for example
    // "C:\Windows", so one is added; the uninstaller's target, its UninstallString and the notepad
    // path are then built by plain concatenation.
    WindowsDir = std::string(dir) + "\\";
    SetWindowState(wsMaximized);
    // The wizard is built once the loop runs and the background is on screen.
    PostMessageA(Handle(), WM_STARTSETUP, 0, 0);
}

void TfrmMain::FormDestroy(TObject*) {
    // Nulled so that nothing reads the freed list once frmMain is gone.
    delete FileList;
    FileList = nullptr;
}

void TfrmMain::FormCloseQuery(TObject*, bool& CanClose) {
    if (MessageDlg("Are you sure you want to cancel Setup?", mtConfirmation, {mbYes, mbNo}, 0) ==
        mrYes)
        Application->Terminate();
    else
        CanClose = false;
}

void TfrmMain::WMStartSetup(TMessage&) {
    const TSetupControl& s = *SetupControl;
    frmSetup = new TfrmSetup(this);
    frmSetup->SetCaption(s.ProgramName);
    frmSetup->lblDestPath->SetDirName(s.TargetPath);
    frmSetup->lblWelcome->SetCaption("Welcome to the " + s.ProgramName +
                                     " Setup program.  This program will install " +
                                     s.ProgramName + " on your computer.");
    frmSetup->lblFinish->SetCaption(s.ProgramName +
                                    " has been successfully installed on your computer.  You can "
                                    "run it by double-clicking on its icon.");
    frmSetup->pnlPath->Hide();
    frmSetup->pnlCustom->Hide();
    frmSetup->pnlFinish->Hide();
    frmSetup->Browser->TargetFolder = s.ProgramName;
    frmSetup->Show();
}

int RunSetup() {
    RestrictDllSearch();
    // COM stays started until RunSetup returns, which covers the whole message loop in which the
    // install runs.
    ComStartup com;
    Application->Initialize();
    Application->CreateForm(&frmMain);
    Application->CreateForm(&frmCopy);
    Application->Run();
    // The exit code is 0 whether Setup finished or was cancelled.
    return 0;
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return RunSetup(); }
