/*
 * Builds the browse form's controls in code and wires their events. The directory list's every
 * change, and the form's creation, rewrite the path field as the list's directory with FolderName
 * appended; the drive list moves the directory list only to a drive it can read; OK copies the
 * path field's text into ResultPath. LastDrive is shared by every form of the run and is used only
 * to go back when a drive change is cancelled.
 */
#include "components/BrowseFrm.h"

#include "framework/win/Dialogs.h"
#include "framework/win/FileCtrl.h"

// Written only by DriveBoxClick and read only when an unreadable drive is given up.
char LastDrive = 0;

namespace {

// Sized to its text (the width and height it gets with the design font are
// the ones the layout was made with).
TLabel* CaptionLabel(TWinControl* parent, int left, int top, const char* caption) {
    auto* label = new TLabel(parent);
    TFont font;
    font.Name = "MS Sans Serif";
    font.Height = -11;
    font.Color = clBlack;
    label->SetFont(font);
    label->SetLeft(left);
    label->SetTop(top);
    label->SetCaption(caption);
    return label;
}

TButton* Button(TWinControl* parent, int left, int top, int width, int height, const char* caption,
                TModalResult result, int tabOrder) {
    auto* button = new TButton(parent);
    button->SetBounds(left, top, width, height);
    button->SetCaption(caption);
    button->SetModalResult(result);
    button->SetTabOrder(tabOrder);
    return button;
}

}  // namespace

TfrmBrowse::TfrmBrowse(TComponent* owner) : TForm(owner, "TfrmBrowse") {
    Name = "frmBrowse";
    SetCaption("Browse");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(271, 268);
    Font().Name = "MS Sans Serif";
    Font().Height = -10;
    FontChanged();

    lblText = new TLabel(this);
    lblText->SetLeft(20);
    lblText->SetTop(10);

    Label1 = CaptionLabel(this, 20, 33, "&Path:");
    txtPath = new TEdit(this);
    txtPath->SetBounds(20, 52, 238, 21);
    txtPath->SetTabOrder(0);
    // The label's & accelerator moves focus to the edit, and each label below does the same for
    // its own control.
    Label1->SetFocusControl(txtPath);

    Label2 = CaptionLabel(this, 20, 84, "&Directories:");
    DirectoryBox = new TDirectoryListBox(this);
    DirectoryBox->SetBounds(20, 102, 147, 108);
    DirectoryBox->SetItemHeight(16);
    DirectoryBox->SetTabOrder(1);
    // Keeps the path field in step with every directory the list moves to.
    DirectoryBox->OnChange = [this](TObject* sender) { FormCreate(sender); };
    Label2->SetFocusControl(DirectoryBox);

    Label3 = CaptionLabel(this, 20, 218, "Dri&ves:");
    DriveBox = new TDriveComboBox(this);
    DriveBox->SetBounds(20, 236, 147, 19);
    DriveBox->SetTabOrder(2);
    DriveBox->OnChange = [this](TObject* sender) { DriveBoxChange(sender); };
    DriveBox->OnClick = [this](TObject* sender) { DriveBoxClick(sender); };
    Label3->SetFocusControl(DriveBox);

    // Neither button is the default or the cancel button: Enter and Escape
    // leave the dialog open.
    btnOK = Button(this, 182, 102, 72, 22, "&OK", mrOk, 3);
    btnOK->OnClick = [this](TObject* sender) { btnOKClick(sender); };
    btnCancel = Button(this, 182, 132, 72, 21, "Ca&ncel", mrCancel, 4);

    // FolderName is still empty while this first FormCreate runs, so the path field gets the bare
    // directory; Execute sets FolderName afterwards and calls FormCreate again.
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    DoCreate();
}

// Replaces whatever the user typed. AddBackslash keeps a root from getting a second separator:
// "C:\" with FolderName "App" gives "C:\App", and "C:\Tools" gives "C:\Tools\App".
void TfrmBrowse::FormCreate(TObject*) {
    const std::string& dir = DirectoryBox->Directory();
    txtPath->SetText(FolderName.empty() ? dir : AddBackslash(dir) + FolderName);
}

// Whatever text the path field holds, edited or not, becomes the result unchecked.
void TfrmBrowse::btnOKClick(TObject*) { ResultPath = txtPath->Text(); }

void TfrmBrowse::DriveBoxClick(TObject*) { LastDrive = DriveBox->Drive(); }

// Loops until the chosen drive can be read or the user cancels; each Retry reads the drive list
// again.
void TfrmBrowse::DriveBoxChange(TObject*) {
    for (;;) {
        char drive = DriveBox->Drive();
        if (DriveAccessible(drive)) {
            DirectoryBox->SetDrive(drive);
            return;
        }
        std::string text = "Unable to access " + std::string(1, drive) + ":\\";
        if (MessageDlg(text, mtError, {mbRetry, mbCancel}, 0) == mrCancel) {
            // With no drive remembered, the drive the list shows is the way back.
            DriveBox->SetDrive(LastDrive ? LastDrive : DirectoryBox->Drive());
            return;
        }
    }
}

// An empty path gives "\".
std::string TfrmBrowse::AddBackslash(const std::string& Path) const {
    return !Path.empty() && Path.back() == '\\' ? Path : Path + "\\";
}

// SetErrorMode is process-wide, so the old mode is put back as soon as the check is done.
bool TfrmBrowse::DriveAccessible(char Drive) const {
    // Without this, a drive with no medium brings up the system's own box
    // before ours.
    UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
    bool accessible = DirectoryExists(std::string(1, Drive) + ":\\");
    SetErrorMode(oldMode);
    return accessible;
}
