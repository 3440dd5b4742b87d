/*
 * Builds the small dialog that shows install progress: a status line, the current file name and a
 * 0 to 100 gauge set inside a bevel. Its Cancel only closes frmMain, so cancelling here leads to
 * the main window's confirmation.
 */
#include "setup/Copy.h"

#include "setup/Main.h"

TfrmCopy* frmCopy = nullptr;

TfrmCopy::TfrmCopy(TComponent* owner) : TForm(owner, "TfrmCopy") {
    Name = "frmCopy";
    SetCaption("Setup");
    SetBorderStyle(bsDialog);
    SetBorderIcons(0);
    SetPosition(poScreenCenter);
    SetClientSize(249, 109);
    Font().Name = "MS Sans Serif";
    Font().Height = -11;
    FontChanged();

    lblCopyStatus = new TLabel(this);
    lblCopyStatus->SetLeft(8);
    lblCopyStatus->SetTop(8);
    lblFilename = new TLabel(this);
    lblFilename->SetLeft(8);
    lblFilename->SetTop(26);
    Bevel1 = new TBevel(this);
    Bevel1->SetBounds(8, 50, 233, 19);
    Progress = new TGauge(this);
    // One pixel inside the bevel on every side (bevel 8,50 233×19, gauge 9,51 231×17), so the
    // bevel's edge frames the borderless gauge.
    Progress->SetBounds(9, 51, 231, 17);
    Progress->SetBorderStyle(bsNone);
    Progress->SetMinValue(0);
    Progress->SetMaxValue(100);
    Progress->SetProgress(0);
    btnCancel = new TButton(this);
    btnCancel->SetBounds(96, 77, 76, 23);
    btnCancel->SetCaption("&Cancel");
    btnCancel->SetDefault(true);
    btnCancel->OnClick = [this](TObject* s) { btnCancelClick(s); };
    DoCreate();
}

void TfrmCopy::btnCancelClick(TObject*) { frmMain->Close(); }
