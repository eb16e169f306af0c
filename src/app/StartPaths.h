#pragma once

#include "data/SettingsC.h"

#include <QProcessEnvironment>
#include <QString>

namespace Kelvaro {

// The folders and files derived from where the program file lives.
struct TStartPaths {
    QString SettingsPath;          // ends with "/"
    QString DesktopLinkPath;       // empty when the desktop folder is unknown
    QString CommonDesktopLinkPath; // empty on Linux: there is no all-users desktop
    QString ProgramPath;           // the folder of the program file
    QString ResourcePath;          // the folder of the sounds and help texts
    QString SoundsPath;            // ResourcePath + "Sounds/"
};

// Where the program's resources (Sounds/, the help texts, the example data folder) are
// found: beside the program file when its folder holds them (the build tree, an
// unpacked folder), else in "../share/kelvaro/" beside the program's folder when that
// exists (an installed program in bin/); all paths end with "/".
QString FindResourcePath(const QString& AProgramFolder);

// The installed program's file name, compared ignoring the case of A to Z, and the
// extension of the desktop shortcut that takes the place of the program file's own.
#ifdef _WIN32
inline constexpr char16_t InstalledProgramName[] = u"Kelvaro.exe";
inline constexpr char16_t LinkExtension[] = u".lnk";
#else
inline constexpr char16_t InstalledProgramName[] = u"kelvaro";
inline constexpr char16_t LinkExtension[] = u".desktop";
#endif

// Computes the paths for the program file at AProgramPath (absolute, links already
// resolved) in the environment AEnv.
TStartPaths ComputeStartPaths(const QString& AProgramPath, const QProcessEnvironment& AEnv);

// Computes the paths of the running program and stores them in ASettings.
void InitStartPaths(const QString& AProgramPath, TSettings& ASettings);

} // namespace Kelvaro
