// The progress window of the install run: the phase, the file being written
// and a gauge, with a Cancel button that leads to the main window's question.
#pragma once

#include "framework/win/Forms.h"

class TfrmCopy : public TForm {
public:
    explicit TfrmCopy(TComponent* owner);

    TLabel* lblCopyStatus;
    TLabel* lblFilename;
    TBevel* Bevel1;
    TGauge* Progress;
    TButton* btnCancel;

    void btnCancelClick(TObject* Sender);
};

extern TfrmCopy* frmCopy;
