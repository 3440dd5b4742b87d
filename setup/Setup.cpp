/*
 * Builds the install wizard and runs the install. Four page panels share the same client area, and
 * btnNextClick moves between them by frmMain->SetupPage, showing one at a time. Next on the
 * destination page leads to InstallFiles, which opens install.log in the destination, lists the
 * embedded "data" archive, backs up or keeps existing files, expands the archive while
 * CompCheckFile logs each file and CompShowProgress drives frmCopy's gauge, then writes registry
 * entries and shortcuts and shows the finish page. The uninstaller, registered with the log's
 * path, reads those Copy, CreateFile and RegKey lines back.
 */
#include "setup/Setup.h"

#include "framework/win/Dialogs.h"
#include "framework/win/FileCtrl.h"
#include "framework/win/Registry.h"
#include "setup/Copy.h"
#include "setup/Main.h"

TfrmSetup* frmSetup = nullptr;

namespace {

TPanel* PagePanel(TWinControl* parent) {
    auto* panel = new TPanel(parent);
    panel->SetBevelOuter(bvNone);
    // Every page fills the same area, so which page is seen depends only on which panel is shown.
    panel->SetAlign(alClient);
    return panel;
}

// A label sized to its text.
TLabel* TextLabel(TWinControl* parent, int left, int top, const std::string& text) {
    auto* label = new TLabel(parent);
    label->SetLeft(left);
    label->SetTop(top);
    label->SetCaption(text);
    return label;
}

// A label of fixed size whose text wraps.
TLabel* WrapLabel(TWinControl* parent, int left, int top, int width, int height,
                  const std::string& text) {
    auto* label = new TLabel(parent);
    label->SetAutoSize(false);
    label->SetWordWrap(true);
    label->SetBounds(left, top, width, height);
    label->SetCaption(text);
    return label;
}

TButton* Button(TWinControl* parent, int left, int top, int width, int height,
                const std::string& caption) {
    auto* button = new TButton(parent);
    button->SetBounds(left, top, width, height);
    button->SetCaption(caption);
    return button;
}

// A command line starts the program named first; quoted, a path with blanks
// cannot be taken for a shorter program ("C:\Program.exe").
std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

}  // namespace

TfrmSetup::TfrmSetup(TComponent* owner) : TForm(owner, "TfrmSetup") {
    Name = "frmSetup";
    SetCaption("Setup");
    SetBorderStyle(bsSingle);
    SetBorderIcons(0);
    SetFormStyle(fsStayOnTop);
    SetPosition(poScreenCenter);
    SetClientSize(471, 330);
    Font().Name = "MS Sans Serif";
    Font().Height = -11;
    FontChanged();

    BuildButtonBar();
    Panel2 = new TPanel(this);
    Panel2->SetBevelOuter(bvNone);
    Panel2->SetAlign(alLeft);
    Panel2->SetWidth(137);
    Panel3 = new TPanel(Panel2);
    Panel3->SetBevelOuter(bvLowered);
    Panel3->SetBounds(16, 16, 120, 257);
    Gradient1 = new TGradient(Panel3);

    // All four pages are visible when construction ends; WMStartSetup hides all but pnlStart,
    // which matches SetupPage 0.
    BuildDestinationPage();
    BuildCredentialsPage();
    BuildWelcomePage();
    BuildFinishPage();
    Panel1->SetTabOrder(0);
    Panel2->SetTabOrder(1);
    pnlStart->SetTabOrder(2);
    pnlPath->SetTabOrder(3);
    pnlFinish->SetTabOrder(4);
    pnlCustom->SetTabOrder(5);

    Browser = new TTanduBrowseDir(this);
    Browser->TargetFolder = "TanduFTP";
    Browser->CaptionText = "Select Destination Directory";
    Browser->ReadOnly = true;
    // TargetFolder is replaced by the program name in WMStartSetup before the wizard is shown.
    Browser->InitialDir = "C:\\Program Files\\";

    Comp = new TArchiveExpander(this);
    Comp->MakeDirectories = true;
    Comp->ExceptionOnFileError = false;
    Comp->CheckSpaceBeforeExpand = false;
    Comp->Key = 0;
    // The path is passed by reference, so CompCheckFile can change where an entry is written.
    Comp->OnCheckFile = [this](std::string& path, TProcessMode mode) { CompCheckFile(path, mode); };
    Comp->OnShowProgress = [this](int32_t& percent) { CompShowProgress(percent); };

    Shortcut = new TLink(this);
    DoCreate();
}

void TfrmSetup::BuildButtonBar() {
    // Created before the bevel: the first bottom-aligned control takes the bottom.
    Panel1 = new TPanel(this);
    Panel1->SetBevelOuter(bvNone);
    Panel1->SetAlign(alBottom);
    Panel1->SetHeight(41);
    Bevel1 = new TBevel(this);
    Bevel1->SetShape(bsBottomLine);
    Bevel1->SetAlign(alBottom);
    Bevel1->SetHeight(2);

    btnNext = Button(Panel1, 304, 8, 73, 25, "&Next >>");
    btnNext->SetDefault(true);
    btnNext->SetTabOrder(0);
    btnNext->OnClick = [this](TObject* s) { btnNextClick(s); };
    btnCancel = Button(Panel1, 385, 8, 73, 25, "&Cancel");
    btnCancel->SetTabOrder(1);
    btnCancel->OnClick = [this](TObject* s) { btnCancelClick(s); };
}

void TfrmSetup::BuildWelcomePage() {
    pnlStart = PagePanel(this);
    lblWelcome = WrapLabel(pnlStart, 16, 16, 281, 33, "");
    Label2 = WrapLabel(pnlStart, 16, 72, 305, 41,
                       "It is recommended that you close all other Windows programs before "
                       "proceeding.  Select Cancel to exit and close any programs that are "
                       "running.");
    Label3 = TextLabel(pnlStart, 16, 144, "Click Next to continue");
}

void TfrmSetup::BuildCredentialsPage() {
    pnlCustom = PagePanel(this);
    // Both fields share txtUserChange, so Next is re-evaluated whenever either one changes.
    auto edit = [this](int top, int tabOrder) {
        auto* e = new TEdit(pnlCustom);
        e->SetBounds(32, top, 217, 21);
        e->SetTabOrder(tabOrder);
        e->OnChange = [this](TObject* s) { txtUserChange(s); };
        return e;
    };
    txtUser = edit(128, 0);
    txtPass = edit(184, 1);
    txtPass->SetPasswordChar('*');
    Label8 = TextLabel(pnlCustom, 32, 106, "Username:");
    Label9 = TextLabel(pnlCustom, 32, 164, "Password:");
    Label10 = WrapLabel(pnlCustom, 32, 16, 273, 25,
                        "Enter your username and password for the Quorra FTP server");
    Label11 = TextLabel(pnlCustom, 32, 256, "Click Next to continue");
}

void TfrmSetup::BuildDestinationPage() {
    pnlPath = PagePanel(this);
    Label5 = WrapLabel(pnlPath, 16, 16, 313, 33,
                       "Select a directory for the program to be installed in.  It is "
                       "recommended that you use the default path.");
    Label6 = WrapLabel(pnlPath, 15, 64, 313, 33,
                       "To change the directory, click on Browse and select a new directory.");
    Label7 = TextLabel(pnlPath, 16, 112, "Click Next to continue");
    grpPathname = new TGroupBox(pnlPath);
    grpPathname->SetBounds(16, 224, 297, 49);
    grpPathname->SetCaption(" Destination Pathname ");
    lblDestPath = new TDirLabel(grpPathname);
    lblDestPath->SetAutoSize(false);
    lblDestPath->SetBounds(12, 21, 195, 13);
    // Only a default: WMStartSetup replaces it with the setup settings' TargetPath.
    lblDestPath->SetDirName("C:\\Program Files\\TanduFTP");
    Button1 = Button(grpPathname, 224, 16, 59, 23, "&Browse");
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
}

void TfrmSetup::BuildFinishPage() {
    pnlFinish = PagePanel(this);
    auto check = [this](int top, int width, const std::string& text) {
        auto* c = new TCheckBox(pnlFinish);
        c->SetBounds(16, top, width, 13);
        c->SetCaption(text);
        return c;
    };
    chkReadme = check(160, 153, "View the README file now");
    chkRunProgram = check(192, 161, "Run TanduFTP now");
    Label1 = TextLabel(pnlFinish, 16, 256, "Click Finish to complete Setup.");
    lblFinish = WrapLabel(pnlFinish, 16, 16, 305, 33, "");
}

// Reads frmMain's setup control, so it is valid only while frmMain exists.
const TSetupControl& TfrmSetup::Settings() const { return *frmMain->SetupControl; }

void TfrmSetup::btnCancelClick(TObject*) { frmMain->Close(); }

// Pages advance by SetupPage: 0 goes to 1 when Custom is set, otherwise straight to 2; 1 goes to
// 2; 2 hands over to DestinationNext, which reaches 3 only through a finished InstallFiles; 3 runs
// FinishNext.
void TfrmSetup::btnNextClick(TObject*) {
    switch (frmMain->SetupPage) {
    case 0:
        pnlStart->Hide();
        if (Settings().Custom) {
            frmMain->SetupPage = 1;
            pnlCustom->Show();
            txtUser->SetFocus();
            // Next stays disabled until txtUserChange finds both username and password non-empty.
            btnNext->SetEnabled(false);
        } else {
            frmMain->SetupPage = 2;
            pnlPath->Show();
        }
        break;
    case 1:
        pnlCustom->Hide();
        pnlPath->Show();
        frmMain->SetupPage = 2;
        break;
    case 2:
        DestinationNext();
        break;
    case 3:
        FinishNext();
        break;
    default:
        break;
    }
}

void TfrmSetup::DestinationNext() {
    const std::string dir = lblDestPath->DirName();
    if (!DirectoryExists(dir)) {
        if (MessageDlg("The directory: \r\r" + dir + "\r\r does not exist.  Do you want to create it ? ",
                       mtConfirmation, {mbYes, mbNo}, 0) != mrYes)
            return;
        ForceDirectories(dir);
    }
    // The wizard is hidden before the backup question and stays hidden through the install;
    // InstallFiles shows it again on the finish page.
    Hide();
    pnlPath->Hide();
    BackupReplaced = MessageDlg("Do you want to backup replaced files ?", mtConfirmation,
                                {mbYes, mbNo}, 0) == mrYes;
    // Created here because MoveFileExA does not create directories, and InstallFiles moves
    // replaced files into this folder.
    if (BackupReplaced) ForceDirectories(dir + "\\Backup");
    InstallFiles();
}

void TfrmSetup::FinishNext() {
    // Neither start is checked: a program that does not come up is not reported.
    if (chkRunProgram->Checked())
        WinExec(Quoted(InstallDir + Settings().ExeName).c_str(), SW_SHOWNORMAL);
    // By its full path: WinExec would look in the setup's own folder first.
    if (chkReadme->Checked())
        WinExec((Quoted(WindowsDir + "notepad.exe") + " " + Quoted(InstallDir + "readme.txt")).c_str(),
                SW_SHOWNORMAL);
    Application->Terminate();
}

void TfrmSetup::txtUserChange(TObject*) {
    btnNext->SetEnabled(!txtUser->Text().empty() && !txtPass->Text().empty());
}

void TfrmSetup::Button1Click(TObject*) {
    // The label changes only when the browse dialog reports a choice.
    if (Browser->Execute()) lblDestPath->SetDirName(Browser->Directory);
}

void TfrmSetup::InstallFiles() {
    frmCopy->lblCopyStatus->SetCaption("Copying Files");
    frmCopy->Show();
    frmCopy->Repaint();

    // FileList is shared with frmMain; it is cleared so that only this archive's names are listed.
    FileList->Clear();
    // Stays -1 unless an existing sites.ini is to be kept.
    int sitesIndex = -1;
    const std::string dest = lblDestPath->DirName();
    // For a destination "C:\Program Files\App" this gives "C:\Program Files\App\", the form every
    // later path is built on.
    InstallDir = dest + "\\";
    const std::string backupDir = dest + "\\Backup\\";

    // The log is closed on every way out; a run that fails leaves it without
    // its closing line.
    struct LogCloser {
        ~LogCloser() { InstallLog.Close(); }
    } closeLog;
    InstallLog.Rewrite(InstallDir + "install.log");
    InstallLog.WriteLine("*** Install started: " + NowText());
    InstallLog.WriteLine("AppName: " + Settings().ProgramName);

    Comp->SetTargetPath(dest);
    // When the resource cannot be opened, nothing is listed, FileList stays empty and the loop
    // below does nothing.
    if (std::unique_ptr<TStream> archive = OpenArchiveResource("data", ""))
        Comp->ListArchive(*archive, *FileList);

    for (int i = 0; i < FileList->Count(); ++i) {
        const std::string name = (*FileList)[i];
        // An existing file is moved to the same name under Backup, for example "readme.txt" to
        // "Backup\readme.txt", replacing an older backup there.
        if (FileExists(InstallDir + name) && BackupReplaced)
            MoveFileExA((InstallDir + name).c_str(), (backupDir + name).c_str(),
                        MOVEFILE_REPLACE_EXISTING);
        // The user's own sites stay unless they were just moved to the backup.
        if (UpperCase(name) == "SITES.INI" && FileExists(InstallDir + "sites.ini")) sitesIndex = i;
    }
    // Removed after the loop so that the indexes seen during it never shift; with backups on, an
    // existing sites.ini has already been moved away, so it is installed anew.
    if (sitesIndex >= 0) FileList->Delete(sitesIndex);

    {
        // Opened again for the expansion, in a block of its own so the stream is released before
        // the registry work starts.
        std::unique_ptr<TStream> archive = OpenArchiveResource("data", "");
        Application->ProcessMessages();
        // FileList is given so that a kept sites.ini, no longer listed, is left as it is.
        Comp->ExpandArchive(*archive, FileList);
    }

    frmCopy->lblFilename->SetCaption("");
    frmCopy->lblCopyStatus->SetCaption("Creating Registry Entries...");
    // Lets frmCopy repaint its new status before the registry and shortcut work, which pumps no
    // messages.
    Application->ProcessMessages();

    WriteRegistryEntries(InstallDir);
    CreateShortcuts(InstallDir);

    frmCopy->Hide();
    frmMain->Repaint();

    // These files get CreateFile lines without being written here, so the uninstaller knows to
    // remove them too.
    InstallLog.WriteLine("CreateFile: " + InstallDir + "tanduftp.ini");
    InstallLog.WriteLine("CreateFile: " + InstallDir + "tanduftp.log");
    InstallLog.WriteLine("CreateFile: " + InstallDir + "sites.ini");
    InstallLog.WriteLine("*** Install Completed: " + NowText());
    InstallLog.Close();

    pnlFinish->Show();
    btnNext->SetCaption("Finish");
    // With SetupPage 3 and the caption "Finish", the next click runs FinishNext.
    frmMain->SetupPage = 3;
    Show();
    Repaint();
}

void TfrmSetup::CompCheckFile(std::string& filepath, TProcessMode) {
    const std::string name = ExtractFileName(filepath);
    // Shows the bare name; the full path stays in filepath for the log line or the redirect below.
    frmCopy->lblFilename->SetCaption(name);
    // The uninstaller lives in the Windows directory and is not the product's file.
    if (UpperCase(name) != "UNTANDU.EXE")
        InstallLog.WriteLine("Copy: " + filepath);
    else
        filepath = WindowsDir + name;
}

void TfrmSetup::CompShowProgress(int32_t& PercentageDone) {
    frmCopy->Progress->SetProgress(PercentageDone);
    Application->ProcessMessages();
}

void TfrmSetup::WriteRegistryEntries(const std::string& InstallDir) {
    const TSetupControl& s = Settings();
    const std::string exePath = InstallDir + s.ExeName;
    // Only the last key opened is logged: the credentials key when Custom is set, otherwise the
    // last ftp key tried when RegisterExt is set, otherwise the App Paths key.
    std::string lastKey;
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        lastKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + s.ProgramName;
        reg.OpenKey(lastKey, true);
        reg.WriteString("DisplayName", s.ProgramName);
        reg.WriteString("UninstallString",
                        Quoted(WindowsDir + "untandu.exe") + " " + Quoted(InstallDir + "install.log"));
        reg.CloseKey();

        lastKey = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + s.ExeName;
        reg.OpenKey(lastKey, true);
        reg.WriteString("", exePath);
        // The same directory without its trailing backslash: "C:\App\" becomes "C:\App".
        reg.WriteString("Path", InstallDir.substr(0, InstallDir.size() - 1));
        reg.CloseKey();

        if (s.RegisterExt) {
            // Only a system that already handles "ftp" gets the product as its
            // handler; a missing key is no error.
            reg.SetRootKey(HKEY_CLASSES_ROOT);
            auto writeExisting = [&reg, &lastKey](const std::string& key, const std::string& value) {
                lastKey = key;
                try {
                    // Opened without creating, so a system lacking the key keeps lacking it.
                    if (!reg.OpenKey(key, false)) return;
                    reg.WriteString("", value);
                    reg.CloseKey();
                } catch (const Exception&) {
                    reg.CloseKey();
                }
            };
            writeExisting("ftp\\DefaultIcon", exePath + ",0");
            writeExisting("ftp\\shell\\open\\command", Quoted(exePath) + " \"%1\"");
        }

        if (s.Custom) {
            reg.SetRootKey(HKEY_CURRENT_USER);
            lastKey = "Software\\QuorraFTP";
            reg.OpenKey(lastKey, true);
            reg.WriteString("User", txtUser->Text());
            reg.WriteString("Pass", txtPass->Text());
            reg.CloseKey();
        }
    }
    InstallLog.WriteLine("RegKey: " + lastKey);
}

void TfrmSetup::CreateShortcuts(const std::string& InstallDir) {
    const TSetupControl& s = Settings();
    Shortcut->Description = s.ProgramName;
    Shortcut->FileName = InstallDir + s.ExeName;
    // Each wanted folder gets a link to the program, and the path CreateLink returns is logged as
    // a CreateFile line so the uninstaller removes it.
    const struct {
        bool wanted;
        const char* folder;
    } links[] = {
        {s.ShortcutStartMenu, "Start Menu\\Programs"},
        {s.ShortcutSendTo, "SendTo"},
        {s.ShortcutDesktop, "Desktop"},
    };
    for (const auto& link : links) {
        if (!link.wanted) continue;
        Shortcut->LinkFolder = link.folder;
        InstallLog.WriteLine("CreateFile: " + Shortcut->CreateLink());
    }
}
