/*
 * Builds the setup's product settings from preprocessor values, each taken from a same-named
 * compile definition when the build supplies one and from the literal here otherwise. The
 * constructor copies the strings into the component's fields. It turns each numeric switch into a
 * bool by comparing it with zero, so any nonzero definition turns a switch on.
 */
#include "setup/SetupCtl.h"

// Each value may be chosen per build with a compile definition of the same
// name in upper case (SETUP_CUSTOM=1 makes the build with the credentials page).
#ifndef SETUP_PROGRAM_NAME
#define SETUP_PROGRAM_NAME "TanduFTP"
#endif
#ifndef SETUP_CAPTION_NAME
#define SETUP_CAPTION_NAME "TanduFTP 2.52"
#endif
#ifndef SETUP_TARGET_PATH
// Kept without a trailing backslash, as the header's field comment requires of TargetPath.
#define SETUP_TARGET_PATH "C:\\Program Files\\TanduFTP"
#endif
#ifndef SETUP_EXE_NAME
#define SETUP_EXE_NAME "TanduFTP.exe"
#endif
#ifndef SETUP_HELP_FILE
#define SETUP_HELP_FILE "TanduFTP.hlp"
#endif
#ifndef SETUP_UNINSTALLER
#define SETUP_UNINSTALLER "untandu.exe"
#endif
#ifndef SETUP_CUSTOM
#define SETUP_CUSTOM 0
#endif
#ifndef SETUP_SHORTCUT_DESKTOP
#define SETUP_SHORTCUT_DESKTOP 1
#endif
#ifndef SETUP_SHORTCUT_SENDTO
#define SETUP_SHORTCUT_SENDTO 1
#endif
#ifndef SETUP_SHORTCUT_STARTMENU
#define SETUP_SHORTCUT_STARTMENU 1
#endif
#ifndef SETUP_REGISTER_EXT
#define SETUP_REGISTER_EXT 1
#endif

// Overrides every in-class default of the header; for example, a build with
// SETUP_SHORTCUT_DESKTOP=0 gets ShortcutDesktop false, while the default 1 sets it true.
TSetupControl::TSetupControl(TComponent* owner)
    : TComponent(owner),
      ProgramName(SETUP_PROGRAM_NAME),
      CaptionName(SETUP_CAPTION_NAME),
      TargetPath(SETUP_TARGET_PATH),
      ExeName(SETUP_EXE_NAME),
      HelpFile(SETUP_HELP_FILE),
      Uninstaller(SETUP_UNINSTALLER),
      Custom(SETUP_CUSTOM != 0),
      ShortcutDesktop(SETUP_SHORTCUT_DESKTOP != 0),
      ShortcutSendTo(SETUP_SHORTCUT_SENDTO != 0),
      ShortcutStartMenu(SETUP_SHORTCUT_STARTMENU != 0),
      RegisterExt(SETUP_REGISTER_EXT != 0) {}
