// The product's uninstaller, started by the system's list of programs with
// the install log's path as its one argument.
#include <windows.h>

#include "payload/untandu/Uninstall.h"

namespace {
struct MessageBoxes final : untandu::Prompts {};
}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    untandu::Settings settings = untandu::SystemSettings();
    // Started from the install folder, the process would hold it open.
    SetCurrentDirectoryA(settings.windowsDir);
    MessageBoxes boxes;
    untandu::Tally tally;
    switch (untandu::Uninstall(commandLine, boxes, settings, tally)) {
    case untandu::Outcome::Removed: return 0;
    case untandu::Outcome::Declined: return 1;
    default: return 2;
    }
}
