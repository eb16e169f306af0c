// The main window's part of the settings file: where the data folder modes put their
// folders, and the window's state, font and colours.
#include "ui/Haupt.h"

#include "app/SettingsIni.h"
#include "app/ZqUtils.h"
#include "ui/WorkAreaPlacement.h"

#include <QCoreApplication>

namespace Kelvaro {

TDataFolderPlaces TForm1_LF::Places() {
    return TDataFolderPlaces{QCoreApplication::applicationDirPath() + u'/',
                             GetSpecialFolderPath(CSIDL_PROFILE)};
}

bool TForm1_LF::LoadIni() {
    TWindowSettings window;
    const TDataFolderPlaces places = Places();
    if (!LoadIniFile(IniFilePath(FSettings), FSettings, window, places))
        return false;
    // The work area is the normal size of a maximised window as well: with no window
    // manager nobody maximises it, and it comes up at the size it had before.
    if (!isVisible() && windowState() == Qt::WindowNoState)
        FPlacement->FitToWorkArea();
    setWindowState(window.WindowState == 0 ? Qt::WindowNoState : Qt::WindowMaximized);
    QFont font(window.FontName);
    font.setPointSize(window.FontSize > 0 ? window.FontSize : 12);
    font.setBold(window.FontBold);
    FMainFontCharSet = window.FontCharSet;
    FMainFont = font;
    FFontColor = window.FontColor;
    FBackColor = window.BackColor;
    ApplyFontAndColors();
    return true;
}

bool TForm1_LF::SaveIni() {
    TWindowSettings window;
    window.WindowState = isMinimized() ? 1 : isMaximized() ? 2 : 0;
    window.BackColor = FBackColor;
    window.FontCharSet = FMainFontCharSet;
    window.FontColor = FFontColor;
    window.FontName = FMainFont.family();
    window.FontSize = FMainFont.pointSize();
    window.FontBold = FMainFont.bold();
    return SaveIniFile(IniFilePath(FSettings), FSettings, window);
}

} // namespace Kelvaro
