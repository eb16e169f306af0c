/*
 * Turns Qt paths into the form Windows takes and back; relative paths get no prefix.
 */
#include "platform/WinPath.h"

#include <QDir>

namespace Kelvaro {

std::wstring WinPath(const QString& APath) {
    if (APath.isEmpty())
        return {};
    QString path = QDir::toNativeSeparators(QDir::cleanPath(APath));
    // cleanPath drops a trailing separator, so it is put back.
    if ((APath.endsWith(u'/') || APath.endsWith(u'\\')) && !path.endsWith(u'\\'))
        path += u'\\';
    // "C:/a/../b" has become "C:\b" here and gets the prefix; "C:b" depends on the drive's current
    // folder and does not.
    const bool drive = path.size() >= 3 && path[1] == u':' && path[2] == u'\\';
    if (path.startsWith(QLatin1String("\\\\?\\")) || path.startsWith(QLatin1String("\\\\.\\")))
        ; // already literal, or a device the caller means
    else if (drive)
        path.prepend(QLatin1String("\\\\?\\"));
    else if (path.startsWith(QLatin1String("\\\\")))
        path = QLatin1String("\\\\?\\UNC\\") + path.mid(2);
    return path.toStdWString();
}

QString FromWinPath(const wchar_t* APath) {
    return QString::fromWCharArray(APath);
}

} // namespace Kelvaro
