#include "components/BrowseDlg.h"

#include "components/BrowseFrm.h"
#include "framework/win/FileCtrl.h"

namespace {

std::string ExecutableDirectory() {
    char path[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return ExtractFilePath(path);
}

// Frees the dialog on every way out of Execute.
struct FormFree {
    TForm* form;
    ~FormFree() { form->Free(); }
};

}  // namespace

bool TTanduBrowseDir::Execute() {
    auto* form = new TfrmBrowse(Application);
    FormFree release{form};
    form->lblText->SetCaption(CaptionText);
    form->FolderName = TargetFolder;
    form->DirectoryBox->SetDirectory(DirectoryExists(InitialDir) ? InitialDir : ExecutableDirectory());
    // When the list already showed that directory no change came, and the
    // path field would still lack the folder name.
    form->FormCreate(form);
    if (ReadOnly) form->txtPath->SetReadOnly(true);
    TModalResult result = form->ShowModal();
    Directory = form->ResultPath;
    return result == mrOk;
}
