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
    QString SoundsPath;            // program folder + "Sounds/"
};

// The installed program's file name; compared ignoring the case of A to Z.
inline constexpr char16_t InstalledProgramName[] = u"kelvaro";

// Computes the paths for the program file at AProgramPath (absolute, links already
// resolved) in the environment AEnv.
TStartPaths ComputeStartPaths(const QString& AProgramPath, const QProcessEnvironment& AEnv);

// Computes the paths of the running program and stores them in ASettings.
void InitStartPaths(const QString& AProgramPath, TSettings& ASettings);

} // namespace Kelvaro
