/*
 * Defines four path strings at namespace scope, each empty at startup.
 */
#include "PathsC.h"

namespace Kelvaro {

QString SettingsPath;
QString DesktopLinkPath;
QString CommonDesktopLinkPath;
QString SoundsPath;

} // namespace Kelvaro
