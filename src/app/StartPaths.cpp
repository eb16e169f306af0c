#include "app/StartPaths.h"

#include "app/ZqUtils.h"
#include "data/DatenHelperC.h"
#include "data/PathsC.h"

#include <QDir>
#include <QFileInfo>

namespace Kelvaro {
namespace {

// "kelvaro-mobil" gives "kelvaro-mobil.desktop", "Kelvaro.exe" on Windows "Kelvaro.lnk".
QString linkFileName(const QString& programFile) {
    const qsizetype dot = programFile.lastIndexOf(u'.');
    const QString stem = dot > 0 ? programFile.left(dot) : programFile;
    return stem + QString::fromUtf16(LinkExtension);
}

// A link path needs a folder: a bare file name would name a file in whatever folder
// the program happens to be started from.
QString linkPath(const QString& folder, const QString& fileName) {
    return folder.isEmpty() ? QString() : folder + fileName;
}

} // namespace

QString FindResourcePath(const QString& AProgramFolder) {
    if (QFileInfo(AProgramFolder + QStringLiteral("Sounds")).isDir())
        return AProgramFolder;
    const QString shared = QDir::cleanPath(AProgramFolder + QStringLiteral("../share/kelvaro"));
    if (!AProgramFolder.isEmpty() && QFileInfo(shared).isDir())
        return shared + u'/';
    return AProgramFolder;
}

TStartPaths ComputeStartPaths(const QString& AProgramPath, const QProcessEnvironment& AEnv) {
    const qsizetype slash = AProgramPath.lastIndexOf(u'/');
    const QString programFolder = AProgramPath.left(slash + 1);
    const QString programFile = AProgramPath.mid(slash + 1);

    TStartPaths paths;
    if (SameFileName(programFile, InstalledProgramName)) {
        const QString appData = GetSpecialFolderPath(CSIDL_APPDATA, AEnv);
        // Without a known configuration folder the settings stay beside the program
        // rather than in a folder relative to wherever the program was started.
        paths.SettingsPath =
            appData.isEmpty() ? programFolder : appData + QStringLiteral("Kelvaro/");
    } else {
        paths.SettingsPath = programFolder;
    }
    const QString link = linkFileName(programFile);
    paths.DesktopLinkPath = linkPath(GetSpecialFolderPath(CSIDL_DESKTOP, AEnv), link);
    paths.CommonDesktopLinkPath =
        linkPath(GetSpecialFolderPath(CSIDL_COMMON_DESKTOPDIRECTORY, AEnv), link);
    paths.ProgramPath = programFolder;
    paths.ResourcePath = FindResourcePath(programFolder);
    paths.SoundsPath = paths.ResourcePath + QStringLiteral("Sounds/");
    return paths;
}

void InitStartPaths(const QString& AProgramPath, TSettings& ASettings) {
    const TStartPaths paths =
        ComputeStartPaths(AProgramPath, QProcessEnvironment::systemEnvironment());
    ASettings.SettingsPath = paths.SettingsPath;
    ASettings.DesktopLinkPath = paths.DesktopLinkPath;
    ASettings.CommonDesktopLinkPath = paths.CommonDesktopLinkPath;
    ASettings.ProgramPath = paths.ProgramPath;
    ASettings.ResourcePath = paths.ResourcePath;
    ASettings.SoundsPath = paths.SoundsPath;
}

} // namespace Kelvaro
