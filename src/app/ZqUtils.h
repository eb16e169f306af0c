#pragma once

#include <QProcessEnvironment>
#include <QString>

// Small services of the operating system that the rest of the program asks for by
// name. One header, one implementation file per operating system.
namespace Kelvaro {

// The shell's special folder identifiers the program asks for.
enum : int {
    CSIDL_DESKTOP = 0x0000,
    CSIDL_COMMON_DESKTOPDIRECTORY = 0x0019,
    CSIDL_APPDATA = 0x001A,
    CSIDL_PROFILE = 0x0028,
};

// The folder's path with a trailing "/", or an empty text when the folder cannot be
// determined or has no path on this system. Never fails.
QString GetSpecialFolderPath(int Csidl);
// The same, computed from the given environment instead of the process's own.
QString GetSpecialFolderPath(int Csidl, const QProcessEnvironment& Env);

} // namespace Kelvaro
