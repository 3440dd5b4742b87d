// Stand-in for the uninstaller: it only tells the user which install log it
// was given. The real uninstaller replaces this program.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR cmdLine, int) {
    char text[1024];
    lstrcpynA(text, "The TanduFTP uninstaller is not available in this version.", sizeof text);
    if (cmdLine && *cmdLine) {
        lstrcatA(text, "\r\rInstall log: ");
        int used = lstrlenA(text);
        lstrcpynA(text + used, cmdLine, static_cast<int>(sizeof text) - used);
    }
    MessageBoxA(nullptr, text, "TanduFTP Uninstall", MB_OK | MB_ICONINFORMATION);
    return 0;
}
