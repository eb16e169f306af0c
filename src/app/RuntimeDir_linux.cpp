#include "app/RuntimeDir.h"

#include "app/ZqUtils.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace Kelvaro {
namespace {

bool isPrivate(const struct stat& st) {
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

QString cacheHome(const QProcessEnvironment& env) {
    const QString xdg = env.value(QStringLiteral("XDG_CACHE_HOME"));
    if (xdg.startsWith(u'/'))
        return xdg;
    const QString home = env.value(QStringLiteral("HOME"));
    return home.startsWith(u'/') ? home + QStringLiteral("/.cache") : QString();
}

} // namespace

bool IsPrivateFolder(const QString& APath) {
    struct stat st {};
    return !APath.isEmpty() && ::lstat(QFile::encodeName(APath).constData(), &st) == 0 &&
           isPrivate(st);
}

bool EnsurePrivateFolder(const QString& APath) {
    if (APath.isEmpty())
        return false;
    const QByteArray path = QFile::encodeName(APath);
    if (::mkdir(path.constData(), 0700) == 0) {
        // The umask may have taken owner bits away; the folder is new and ours.
        ::chmod(path.constData(), 0700);
    } else if (errno != EEXIST) {
        return false;
    }
    return IsPrivateFolder(APath);
}

QString RuntimeDir(const QProcessEnvironment& AEnv) {
    const QString xdg = AEnv.value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (xdg.startsWith(u'/')) {
        // The variable itself may name a link (some systems point it elsewhere), so
        // the check follows it; everything we create inside is checked without.
        struct stat st {};
        if (::stat(QFile::encodeName(xdg).constData(), &st) == 0 && isPrivate(st))
            return WithSlash(xdg);
    }
    const QString cache = cacheHome(AEnv);
    if (cache.isEmpty() || !QDir().mkpath(cache))
        return {};
    // The cache folder may be shared between machines (a network home); a lock
    // there must only exclude instances on this machine.
    const QString own = WithSlash(cache) + QStringLiteral("kelvaro-runtime-") +
                        QSysInfo::machineHostName().replace(u'/', u'_');
    return EnsurePrivateFolder(own) ? WithSlash(own) : QString();
}

QString RuntimeDir() {
    return RuntimeDir(QProcessEnvironment::systemEnvironment());
}

} // namespace Kelvaro
