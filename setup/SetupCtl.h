// The product's settings: everything that makes this setup install TanduFTP
// rather than another product. Fixed when the main window is built; nothing
// writes them at run time.
#pragma once

#include <string>

#include "framework/Classes.h"

class TSetupControl : public TComponent {
public:
    // Fills the values this build was compiled with.
    explicit TSetupControl(TComponent* owner);

    std::string ProgramName;
    std::string CaptionName;
    std::string TargetPath;  // no trailing backslash
    std::string ExeName;
    std::string HelpFile;
    std::string Uninstaller;
    bool Custom = false;
    bool ShortcutDesktop = false;
    bool ShortcutSendTo = false;
    bool ShortcutStartMenu = false;
    bool RegisterExt = false;
};
