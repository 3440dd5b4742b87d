// The wizard: welcome, credentials (when the product asks for them),
// destination and finish pages; the install run behind its Next button and
// the registration of the product with the system.
#pragma once

#include <string>

#include "archive/Compress.h"
#include "components/BrowseDlg.h"
#include "components/Gradient.h"
#include "components/Shortcut.h"
#include "framework/win/Forms.h"

class TSetupControl;

class TfrmSetup : public TForm {
public:
    explicit TfrmSetup(TComponent* owner);

    TPanel* Panel1;
    TBevel* Bevel1;
    TPanel* Panel2;
    TButton* btnNext;
    TButton* btnCancel;
    TPanel* Panel3;
    TPanel* pnlStart;
    TLabel* lblWelcome;
    TLabel* Label2;
    TLabel* Label3;
    TPanel* pnlPath;
    TGroupBox* grpPathname;
    TButton* Button1;
    TTanduBrowseDir* Browser;
    TArchiveExpander* Comp;
    TPanel* pnlFinish;
    TCheckBox* chkReadme;
    TCheckBox* chkRunProgram;
    TLabel* Label1;
    TLabel* lblFinish;
    TLabel* Label5;
    TLabel* Label6;
    TDirLabel* lblDestPath;
    TLabel* Label7;
    TGradient* Gradient1;
    TPanel* pnlCustom;
    TEdit* txtUser;
    TEdit* txtPass;
    TLabel* Label8;
    TLabel* Label9;
    TLabel* Label10;
    TLabel* Label11;
    TLink* Shortcut;

    void btnCancelClick(TObject* Sender);
    void btnNextClick(TObject* Sender);
    void Button1Click(TObject* Sender);
    void CompShowProgress(int32_t& PercentageDone);
    void CompCheckFile(std::string& filepath, TProcessMode mode);
    void txtUserChange(TObject* Sender);

    void InstallFiles();
    void WriteRegistryEntries(const std::string& InstallDir);
    void CreateShortcuts(const std::string& InstallDir);

    // The destination directory with one trailing backslash, set by the run.
    std::string InstallDir;
    bool BackupReplaced = false;

private:
    void BuildButtonBar();
    void BuildWelcomePage();
    void BuildCredentialsPage();
    void BuildDestinationPage();
    void BuildFinishPage();
    void DestinationNext();
    void FinishNext();
    const TSetupControl& Settings() const;
};

extern TfrmSetup* frmSetup;
