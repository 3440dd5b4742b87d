// The directory browse dialog's form: a directory list, a drive list and a
// path field that shows the chosen directory with FolderName appended.
#pragma once

#include <string>

#include "framework/win/Controls.h"
#include "framework/win/Forms.h"

// The drive shown before the user's last pick in a drive list; shared by
// every dialog of the run, zero until the first pick.
extern char LastDrive;

class TfrmBrowse : public TForm {
public:
    explicit TfrmBrowse(TComponent* owner);

    TLabel* lblText;
    TLabel* Label1;
    TEdit* txtPath;
    TLabel* Label2;
    TDirectoryListBox* DirectoryBox;
    TLabel* Label3;
    TDriveComboBox* DriveBox;
    TButton* btnOK;
    TButton* btnCancel;

    // The path accepted with OK; empty until then.
    std::string ResultPath;
    // Appended to the chosen directory in the path field.
    std::string FolderName;

    // The form's creation and every move of the directory list: fills the path field.
    void FormCreate(TObject* Sender);
    void btnOKClick(TObject* Sender);
    void DriveBoxClick(TObject* Sender);
    void DriveBoxChange(TObject* Sender);

    std::string AddBackslash(const std::string& Path) const;
    bool DriveAccessible(char Drive) const;
};
