#pragma once

#include <QString>

// The program's folders and files, computed once at start (see app/StartPaths.h) and
// unchanged afterwards. Folder paths end with "/".
namespace Kelvaro {

extern QString SettingsPath;          // folder of the settings file
extern QString DesktopLinkPath;       // the program's launcher on the user's desktop
extern QString CommonDesktopLinkPath; // the launcher on the all-users desktop; empty on Linux
extern QString SoundsPath;            // program folder + "Sounds/"

} // namespace Kelvaro
