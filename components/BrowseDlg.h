// A modal dialog in which the user picks a destination directory; the result
// is the chosen directory with TargetFolder appended.
#pragma once

#include <string>

#include "framework/Classes.h"

class TTanduBrowseDir : public TComponent {
public:
    explicit TTanduBrowseDir(TComponent* owner) : TComponent(owner) {}

    // Shows the dialog; true when it was closed with OK. Directory is then the
    // path field's text, and empty otherwise.
    bool Execute();

    std::string TargetFolder;
    std::string Directory;
    std::string CaptionText;
    bool ReadOnly = false;
    std::string InitialDir;
};
