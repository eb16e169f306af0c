#pragma once

#include "data/NotizenC.h"

#include <QString>

// The program-wide values: what the settings file stores, the program's folders and the
// notes. One object, made by the program main and handed by reference to whoever needs
// a value; read and written on the user interface thread only.
namespace Kelvaro {

struct TSettings {
    // The settings file's values.
    bool CloseCheck = true;    // ask before the program closes
    QString DatenPath;         // data folder, with a trailing "/" when not empty
    QString DatendateiName;    // file name (no folder) of the current data file
    bool SortList = true;      // results and entries listed sorted
    bool SoundsEnabled = true; // sound cues are played
    // Entries and search words are compared in a folded spelling: ä = ae, ß = ss, é = e
    // (data/SpellingFold.h).
    bool FoldSpelling = false;

    // The program's folders and files, computed once at start (app/StartPaths.h).
    // Folder paths end with "/".
    QString SettingsPath;          // folder of the settings file
    QString DesktopLinkPath;       // the program's launcher on the user's desktop
    QString CommonDesktopLinkPath; // the launcher on the all-users desktop; empty on Linux
    QString ProgramPath;           // folder of the program file (and of the updater)
    QString ResourcePath;          // folder of the sounds and help texts (app/StartPaths.h)
    QString SoundsPath;            // ResourcePath + "Sounds/"

    // The notes file of the data folder.
    TNotizen Notizen;
};

} // namespace Kelvaro
