#include "Unwritable.h"

#include "TempDir.h"

#include <QFile>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

bool setImmutable(const QString& path, bool on) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

} // namespace

bool runningAsRoot() {
    return ::geteuid() == 0;
}

bool permissionsCanDenyReading() {
    return !runningAsRoot();
}

Unwritable::Unwritable(const QString& path) : FPath(path) {
    if (::geteuid() == 0) {
        FImmutable = setImmutable(path, true);
        FActive = FImmutable;
    }
    // Without root a read-only file is made writable again by the save itself, so
    // there is no way to keep it unwritable: the caller skips.
}

Unwritable::~Unwritable() {
    if (FImmutable)
        setImmutable(FPath, false);
}
