#pragma once

#include <QString>

// The program's folders and files, computed once at start (see app/StartPaths.h) and
// unchanged afterwards. Folder paths end with "/".
namespace Kelvaro {

// The program's name and version: the main window's caption, the message boxes' title and
// the name of the single-instance lock.
inline constexpr char16_t ProgramCaption[] = u"Kelvaro V1.0";

extern QString SettingsPath;          // folder of the settings file
extern QString DesktopLinkPath;       // the program's launcher on the user's desktop
extern QString CommonDesktopLinkPath; // the launcher on the all-users desktop; empty on Linux
extern QString SoundsPath;            // program folder + "Sounds/"

} // namespace Kelvaro
