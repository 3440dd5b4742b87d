// The uninstaller's work: read an install log, ask, remove what the setup
// made, tell what was left. Raw Win32 and fixed buffers only, so that the
// program stays a few tens of KB; the boxes sit behind Prompts for tests.
#pragma once

#include <windows.h>

namespace untandu {

// The three boxes the uninstaller shows. Tests derive and answer in place.
class Prompts {
public:
    // Yes and No; true only for Yes.
    virtual bool Ask(const char* text, const char* caption);
    virtual void Tell(const char* text, const char* caption);
    virtual void Fail(const char* text, const char* caption);

protected:
    ~Prompts() = default;
};

// What a run needs besides the log; tests point windowsDir elsewhere.
struct Settings {
    char windowsDir[MAX_PATH];  // where the setup put the uninstaller, no trailing backslash
};
Settings SystemSettings();

// What one run did, for the closing message and for tests.
struct Tally {
    int filesRemoved;
    int filesLeft;       // in use, protected, or not a file
    int linesOutside;    // file lines naming a place the uninstaller may not touch
    int foldersRemoved;
    int registryRemoved;  // keys and values
    bool logRemoved;
    bool uninstallerScheduled;
    bool backupsKept;    // a "Backup" folder with something in it stays
    bool folderKept;     // the install folder still holds something
};

enum class Outcome { Removed, Declined, BadLog };

// The whole run for the command line that follows the program's name.
Outcome Uninstall(const char* commandLine, Prompts& prompts, const Settings& settings,
                  Tally& tally);

// The install log's path from the command line: the quoted text, or the whole
// rest less surrounding blanks. False when it is empty or too long.
bool LogArgument(const char* commandLine, char* path, size_t size);

// Where a path from the log lies, judged on its full form (written to full).
enum class Place { Outside, BelowLog, Shortcut };
Place Classify(const char* path, const char* logDir, char* full);

}  // namespace untandu
