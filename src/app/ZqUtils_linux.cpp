#include "app/ZqUtils.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace Kelvaro {
namespace {

QString withSlash(QString path) {
    if (!path.isEmpty() && !path.endsWith(u'/'))
        path += u'/';
    return path;
}

QString homeFolder(const QProcessEnvironment& env) {
    const QString home = env.value(QStringLiteral("HOME"));
    return home.startsWith(u'/') ? home : QString();
}

// XDG base directory rule: an absolute $XDG_CONFIG_HOME, else ~/.config.
QString configHome(const QProcessEnvironment& env) {
    const QString xdg = env.value(QStringLiteral("XDG_CONFIG_HOME"));
    if (xdg.startsWith(u'/'))
        return xdg;
    const QString home = homeFolder(env);
    return home.isEmpty() ? QString() : home + QStringLiteral("/.config");
}

// The desktop folder as xdg-user-dirs records it ("$HOME/Desktop" style lines in
// user-dirs.dirs), else ~/Desktop.
QString desktopFolder(const QProcessEnvironment& env) {
    const QString home = homeFolder(env);
    const QString config = configHome(env);
    if (!config.isEmpty()) {
        QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
        if (dirs.open(QIODevice::ReadOnly | QIODevice::Text)) {
            static const QRegularExpression line(
                QStringLiteral(R"(^\s*XDG_DESKTOP_DIR\s*=\s*"([^"]*)\"\s*$)"));
            while (!dirs.atEnd()) {
                const auto m = line.match(QString::fromUtf8(dirs.readLine()).trimmed());
                if (!m.hasMatch())
                    continue;
                QString value = m.captured(1);
                if (value.startsWith(QStringLiteral("$HOME"))) {
                    if (home.isEmpty())
                        return {};
                    value = home + value.mid(5);
                }
                return value.startsWith(u'/') ? value : QString();
            }
        }
    }
    return home.isEmpty() ? QString() : home + QStringLiteral("/Desktop");
}

} // namespace

QString GetSpecialFolderPath(int Csidl, const QProcessEnvironment& Env) {
    switch (Csidl) {
    case CSIDL_DESKTOP:
        return withSlash(desktopFolder(Env));
    case CSIDL_APPDATA:
        return withSlash(configHome(Env));
    case CSIDL_PROFILE:
        return withSlash(homeFolder(Env));
    case CSIDL_COMMON_DESKTOPDIRECTORY: // no all-users desktop on Linux
    default:
        return {};
    }
}

QString GetSpecialFolderPath(int Csidl) {
    return GetSpecialFolderPath(Csidl, QProcessEnvironment::systemEnvironment());
}

} // namespace Kelvaro
