// Shows the three components in real windows: a full-window gradient with a
// shadowed title, a panel with the default gradient, the browse dialog and a
// shortcut on the desktop. The component tests take their screenshots of it.
#include "components/BrowseDlg.h"
#include "components/Gradient.h"
#include "components/Shortcut.h"
#include "framework/win/Forms.h"

namespace {

// Negative Height gives the character height in pixels; the caption is drawn transparent so the
// gradient shows around the letters.
TLabel* Title(TWinControl* parent, int left, int top, TColor color) {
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
    label->SetCaption("Components");
    return label;
}

class TfrmDemo : public TForm {
public:
    explicit TfrmDemo(TComponent* owner) : TForm(owner, "TfrmDemo") {
        SetCaption("Components demo");
        SetBorderStyle(bsSingle);
        SetBorderIcons(biSystemMenu);
        SetPosition(poScreenCenter);
        SetClientSize(480, 300);
        Font().Name = "MS Sans Serif";
        Font().Height = -11;
        FontChanged();

        // Blue to black, the reverse of the default ends, over the whole client area.
        Grad = new TGradient(this);
        Grad->SetColorStart(clBlue);
        Grad->SetColorEnd(clBlack);
        // The black copy sits 4 pixels right of and below the white one and is created first, so
        // the white title is drawn over it as a shadow.
        Title(this, 188, 20, clBlack);
        Title(this, 184, 16, clWhite);

        auto* side = new TPanel(this);
        side->SetBounds(16, 16, 120, 257);
        side->SetBevelOuter(bvLowered);
        // A second gradient with the default colours fills the lowered panel.
        new TGradient(side);

        auto* browse = new TButton(this);
        browse->SetBounds(184, 120, 90, 25);
        browse->SetCaption("&Browse...");
        browse->OnClick = [this](TObject*) { Browse(); };
        auto* link = new TButton(this);
        link->SetBounds(184, 156, 90, 25);
        link->SetCaption("&Shortcut");
        link->OnClick = [this](TObject*) { Link(); };

        auto* group = new TGroupBox(this);
        group->SetBounds(160, 216, 297, 49);
        group->SetCaption(" Destination Pathname ");
        lblPath = new TDirLabel(group);
        lblPath->SetBounds(12, 21, 270, 13);
        lblPath->SetDirName("C:\\Program Files\\TanduFTP");

        // These settings make the dialog open on C:\\Program Files\\TanduFTP, which the demo test
        // checks.
        Browser = new TTanduBrowseDir(this);
        Browser->TargetFolder = "TanduFTP";
        Browser->CaptionText = "Select Destination Directory";
        Browser->ReadOnly = true;
        Browser->InitialDir = "C:\\Program Files\\";
        Shortcut = new TLink(this);
        Shortcut->LinkFolder = "Desktop";
        Shortcut->Description = "Components demo";
    }

private:
    void Browse() {
        // The label changes only when the dialog ends with OK.
        if (Browser->Execute()) lblPath->SetDirName(Browser->Directory);
    }
    void Link() {
        char exe[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, exe, MAX_PATH);
        Shortcut->FileName = exe;
        // The label shows the path CreateLink returns; the demo test reads the shortcut's name
        // from it.
        lblPath->SetDirName(Shortcut->CreateLink());
    }

    TGradient* Grad;
    TDirLabel* lblPath;
    TTanduBrowseDir* Browser;
    TLink* Shortcut;
};

TfrmDemo* frmDemo = nullptr;

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // com is held for the whole of WinMain, around the application's run.
    ComStartup com;
    Application->Initialize();
    Application->Title = "Components demo";
    Application->CreateForm(&frmDemo);
    Application->Run();
    return 0;
}
