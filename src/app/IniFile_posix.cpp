#include "app/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kelvaro {
namespace {

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// A settings file kept as a link (to a dotfiles folder, say) must stay a link: the file
// to replace is the link's final target.
QString finalTarget(const QString& path) {
    QString target = path;
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(target);
        if (!info.isSymLink())
            return target;
        target = info.symLinkTarget();
    }
    return target;
}

bool writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    auto size = static_cast<std::size_t>(bytes.size());
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The temporary file beside the target; removed again unless it was renamed.
class TTempFile {
public:
    explicit TTempFile(const QString& target) {
        const QFileInfo info(target);
        for (int attempt = 0; attempt < 100 && FFd < 0; ++attempt) {
            FPath = info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                    QStringLiteral(".tmp-") +
                    QString::number(QRandomGenerator::global()->generate(), 16);
            // 0666 less the umask, as for any new file the user creates.
            FFd = ::open(native(FPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (FFd < 0 && errno != EEXIST)
                break;
        }
    }
    ~TTempFile() {
        if (FFd >= 0)
            ::close(FFd);
        if (!FRenamed && !FPath.isEmpty())
            ::unlink(native(FPath).constData());
    }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    bool ok() const { return FFd >= 0; }
    int fd() const { return FFd; }
    // Closing can report a failed write-back, which must fail the save.
    bool close() {
        const int fd = FFd;
        FFd = -1;
        return ::close(fd) == 0;
    }
    bool renameTo(const QString& target) {
        FRenamed = ::rename(native(FPath).constData(), native(target).constData()) == 0;
        return FRenamed;
    }

private:
    QString FPath;
    int FFd = -1;
    bool FRenamed = false;
};

void syncFolder(const QString& folder) {
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

bool TIniFile::SaveToFile(const QString& path) const {
    const QString target = finalTarget(path);
    const QByteArray nativeTarget = native(target);
    struct stat old {};
    const bool existed = ::stat(nativeTarget.constData(), &old) == 0;
    // A rename would replace a file the user made read-only; respect the protection.
    if (existed && (!S_ISREG(old.st_mode) || ::access(nativeTarget.constData(), W_OK) != 0))
        return false;

    TTempFile temp(target);
    if (!temp.ok())
        return false;
    if (existed) {
        ::fchmod(temp.fd(), old.st_mode & 07777);
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            // Best effort: only root may give the file back to its owner.
            [[maybe_unused]] const int ignored = ::fchown(temp.fd(), old.st_uid, old.st_gid);
        }
    }
    if (!writeAll(temp.fd(), ToBytes()) || ::fsync(temp.fd()) != 0 || !temp.close() ||
        !temp.renameTo(target))
        return false;
    syncFolder(QFileInfo(target).absolutePath());
    return true;
}

} // namespace Kelvaro
