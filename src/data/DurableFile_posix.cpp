#include "data/DurableFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <thread>
#include <utility>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kelvaro {

const TRetryPolicy& TRetryPolicy::Default() {
    static const TRetryPolicy policy;
    return policy;
}

void TRetryPolicy::pause() const {
    if (Sleep)
        Sleep(Pause);
    else
        std::this_thread::sleep_for(Pause);
}

namespace DurableFile {
namespace {

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// A file descriptor that closes itself.
class Fd {
public:
    explicit Fd(int fd) : FFd(fd) {}
    ~Fd() {
        if (FFd >= 0)
            ::close(FFd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            close();
            FFd = std::exchange(other.FFd, -1);
        }
        return *this;
    }
    int get() const { return FFd; }
    bool ok() const { return FFd >= 0; }
    // Closing can report a failed write-back; the caller must hear of it.
    bool close() {
        const int fd = FFd;
        FFd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int FFd;
};

bool writeAll(int fd, const char* data, std::size_t size) {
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

// A new directory entry is durable only when its folder is flushed too.
void syncFolderOf(const QString& path) {
    const QByteArray folder = native(QFileInfo(path).absolutePath());
    Fd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.ok())
        ::fsync(dir.get());
}

// A file kept as a link (to a dotfiles folder, say) must stay a link: the file to
// replace is the link's final target. Empty for a loop of links, which is no file.
QString finalTarget(const QString& path) {
    QString target = path;
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(target);
        if (!info.isSymLink())
            return target;
        target = info.symLinkTarget();
    }
    return QString();
}

// Gives a new file the permission bits of the file it copies or replaces, so that a
// private file never gets a copy others can read. Where the file system cannot change
// them (a FAT stick), it is enough that the copy is no more open than its original.
bool takeMode(int fd, mode_t mode) {
    if (::fchmod(fd, mode) == 0)
        return true;
    struct stat st {};
    return ::fstat(fd, &st) == 0 && (st.st_mode & 07777 & ~mode) == 0;
}

// The temporary file beside the target; removed again unless it was renamed.
class TempFile {
public:
    // mode: the bits a new file gets (the umask applies); an existing file's bits are
    // given afterwards with takeMode, from a start that nobody else can read.
    TempFile(const QString& target, mode_t mode) {
        const QFileInfo info(target);
        for (int attempt = 0; attempt < 100 && !FFd.ok(); ++attempt) {
            FPath = info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                    QStringLiteral(".tmp-") +
                    QString::number(QRandomGenerator::global()->generate(), 16);
            FFd = Fd(
                ::open(native(FPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
            if (!FFd.ok() && errno != EEXIST)
                break;
        }
    }
    ~TempFile() {
        FFd.close();
        if (!FRenamed && !FPath.isEmpty())
            ::unlink(native(FPath).constData());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    Fd& fd() { return FFd; }
    bool renameTo(const QString& target) {
        FRenamed = ::rename(native(FPath).constData(), native(target).constData()) == 0;
        return FRenamed;
    }

private:
    QString FPath;
    Fd FFd{-1};
    bool FRenamed = false;
};

template <typename Step> bool retry(const TRetryPolicy& policy, Step step) {
    for (int attempt = 1; attempt <= policy.Attempts; ++attempt) {
        if (step())
            return true;
        if (attempt < policy.Attempts)
            policy.pause();
    }
    return false;
}

} // namespace

bool IsFile(const QString& path) {
    struct stat st {};
    return !path.isEmpty() && ::stat(native(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Exists(const QString& path) {
    struct stat st {};
    return !path.isEmpty() && ::stat(native(path).constData(), &st) == 0;
}

bool MakeWritable(const QString& path) {
    struct stat st {};
    const QByteArray p = native(path);
    if (::stat(p.constData(), &st) != 0)
        return false;
    if (st.st_mode & S_IWUSR)
        return true;
    return ::chmod(p.constData(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

std::int64_t ModificationTime(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(native(path).constData(), &st) != 0)
        return 0;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

QString ChangeExtension(const QString& path, const QString& extension) {
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot > slash)
        return path.left(dot) + extension;
    return path + extension;
}

bool CopyFile(const QString& from, const QString& to) {
    Fd in(::open(native(from).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!in.ok())
        return false;
    struct stat st {};
    if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const bool existed = Exists(to);
    // Opened private first: an older copy may be more open than the file is now.
    Fd out(::open(native(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!out.ok() || !takeMode(out.get(), st.st_mode & 07777))
        return false;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        if (!writeAll(out.get(), buffer.data(), static_cast<std::size_t>(n)))
            return false;
    }
    if (::fsync(out.get()) != 0 || !out.close())
        return false;
    if (!existed)
        syncFolderOf(to);
    return true;
}

bool ReplaceFile(const QString& path, const FileWriter& writer) {
    const QString target = finalTarget(path);
    if (target.isEmpty())
        return false;
    const QByteArray nativeTarget = native(target);
    struct stat old {};
    const bool existed = ::stat(nativeTarget.constData(), &old) == 0;
    // A rename would replace a file the user made read-only; respect the protection.
    if (existed && (!S_ISREG(old.st_mode) || ::access(nativeTarget.constData(), W_OK) != 0))
        return false;

    // A new file gets what any new file of the user gets: 0666 less the umask.
    TempFile temp(target, existed ? 0600 : 0666);
    if (!temp.fd().ok())
        return false;
    const int fd = temp.fd().get();
    if (existed) {
        if (!takeMode(fd, old.st_mode & 07777))
            return false;
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            // Best effort: only root may give the file back to its owner.
            [[maybe_unused]] const int ignored = ::fchown(fd, old.st_uid, old.st_gid);
            // Giving it away may drop set-id bits; put the bits back.
            ::fchmod(fd, old.st_mode & 07777);
        }
    }
    const bool written =
        writer([fd](std::string_view bytes) { return writeAll(fd, bytes.data(), bytes.size()); });
    if (!written || ::fsync(fd) != 0 || !temp.fd().close() || !temp.renameTo(target))
        return false;
    syncFolderOf(target);
    return true;
}

bool ReplaceFile(const QString& path, std::string_view bytes) {
    return ReplaceFile(path, [bytes](const ByteSink& sink) { return sink(bytes); });
}

bool ReadFile(const QString& path, QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

SaveResult SaveWithBackup(const QString& path, const QString& backupPath, const FileWriter& writer,
                          const TRetryPolicy& retryPolicy) {
    if (Exists(path)) {
        MakeWritable(path);
        if (Exists(backupPath))
            MakeWritable(backupPath);
        if (!retry(retryPolicy, [&] { return CopyFile(path, backupPath); }))
            return SaveResult::BackupFailed;
    }
    if (!retry(retryPolicy, [&] { return ReplaceFile(path, writer); }))
        return SaveResult::WriteFailed;
    return SaveResult::Saved;
}

} // namespace DurableFile
} // namespace Kelvaro
