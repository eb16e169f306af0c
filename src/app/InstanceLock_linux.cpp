#include "app/InstanceLock.h"

#include "app/RuntimeDir.h"
#include "platform/FileDescriptor.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Kelvaro {

TInstanceLock::TInstanceLock(const QString& AName) {
    if (AName.isEmpty() || AName.contains(u'/'))
        return;
    const QString runtime = RuntimeDir();
    if (runtime.isEmpty())
        return;
    // Close-on-exec: a program we start must not keep our lock alive after we end.
    TFileDescriptor fd(::open(QFile::encodeName(runtime + AName).constData(),
                              O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.ok())
        return;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
        FFd = std::move(fd);
        return;
    }
    FAlreadyExisted = errno == EWOULDBLOCK;
}

TInstanceLock::~TInstanceLock() {
    Close();
}

void TInstanceLock::Close() {
    // The file stays: removing it could let two starts lock two different files.
    FFd.close();
}

} // namespace Kelvaro
