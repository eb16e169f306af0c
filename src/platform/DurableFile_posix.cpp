#include "platform/DurableFile.h"

#include "platform/FileDescriptor.h"

#include "platform/Utf8.h"

#include <QRandomGenerator>

#include <algorithm>
#include <climits>
#include <thread>
#include <utility>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kelvaro {

namespace DurableFile {
namespace {

// The folder part of a path, with its trailing "/"; the current folder for a bare name.
QString folderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QStringLiteral("./") : path.left(slash + 1);
}

// A new directory entry is durable only when its folder is flushed too.
void syncFolderOf(const QString& path) {
    const QByteArray folder = NativePath(folderOf(path));
    TFileDescriptor dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.ok())
        ::fsync(dir.get());
}

// The target of a link, as a path that works from the folder the link is in.
std::optional<QString> linkTarget(const QString& link) {
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t n = ::readlink(NativePath(link).constData(), buffer.data(), buffer.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size())
        return std::nullopt;
    const QString target = PathFromNative(QByteArray(buffer.data(), n));
    return target.startsWith(u'/') ? target : folderOf(link) + target;
}

bool isLink(const QString& path) {
    struct stat st {};
    return ::lstat(NativePath(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A file kept as a link (to a dotfiles folder, say) must stay a link: the file to
// replace is the link's final target. Empty for a loop of links, which is no file.
QString finalTarget(const QString& path) {
    QString target = path;
    for (int hops = 0; hops < 40; ++hops) {
        if (!isLink(target))
            return target;
        const std::optional<QString> next = linkTarget(target);
        if (!next)
            return QString();
        target = *next;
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
        const QString folder = folderOf(target);
        const QString name = target.mid(folder.size());
        for (int attempt = 0; attempt < 100 && !FFd.ok(); ++attempt) {
            FPath = folder + TemporaryFileName(name, QRandomGenerator::global()->generate());
            FFd = TFileDescriptor(::open(NativePath(FPath).constData(),
                                         O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
            if (!FFd.ok() && errno != EEXIST)
                break;
        }
    }
    ~TempFile() {
        FFd.close();
        if (!FRenamed && !FPath.isEmpty())
            ::unlink(NativePath(FPath).constData());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    TFileDescriptor& fd() { return FFd; }
    bool renameTo(const QString& target) {
        FRenamed = ::rename(NativePath(FPath).constData(), NativePath(target).constData()) == 0;
        return FRenamed;
    }

private:
    QString FPath;
    TFileDescriptor FFd{-1};
    bool FRenamed = false;
};

} // namespace

QByteArray NativePath(const QString& path) {
    QByteArray out;
    out.reserve(path.size() * 3);
    char buffer[4];
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t u = path[i].unicode();
        char32_t ch = u;
        if (u >= 0xDC80 && u <= 0xDCFF) {
            out.append(static_cast<char>(u - 0xDC00)); // an escaped byte
            continue;
        }
        if (QChar::isHighSurrogate(u) && i + 1 < path.size() && path[i + 1].isLowSurrogate())
            ch = QChar::surrogateToUcs4(u, path[++i].unicode());
        else if (QChar::isSurrogate(u))
            ch = 0xFFFD;
        out.append(buffer, static_cast<qsizetype>(EncodeUtf8(ch, buffer)));
    }
    return out;
}

QString PathFromNative(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* end = p + bytes.size();
    while (p < end) {
        // The longest valid UTF-8 sequence here, else one byte escaped.
        std::size_t len = 1;
        if (*p >= 0x80) {
            len = *p >= 0xF0 ? 4 : *p >= 0xE0 ? 3 : 2;
            if (static_cast<std::size_t>(end - p) < len ||
                !IsValidUtf8(std::string_view(reinterpret_cast<const char*>(p), len))) {
                out.append(QChar(static_cast<char16_t>(0xDC00 + *p++)));
                continue;
            }
        }
        out.append(QChar::fromUcs4(DecodeUtf8(p)));
    }
    return out;
}

bool IsFile(const QString& path) {
    struct stat st {};
    return !path.isEmpty() && ::stat(NativePath(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Exists(const QString& path) {
    struct stat st {};
    if (path.isEmpty())
        return false;
    if (::stat(NativePath(path).constData(), &st) == 0)
        return true;
    // A loop of links or a folder we may not enter still names something, which must
    // not be taken for a missing file (that would be replaced or given up as deleted).
    return errno != ENOENT && errno != ENOTDIR;
}

bool MakeWritable(const QString& path) {
    struct stat st {};
    const QByteArray p = NativePath(path);
    if (::stat(p.constData(), &st) != 0)
        return false;
    if (st.st_mode & S_IWUSR)
        return true;
    return ::chmod(p.constData(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

std::int64_t ModificationTime(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(NativePath(path).constData(), &st) != 0)
        return 0;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool CopyFile(const QString& from, const QString& to) {
    TFileDescriptor in(::open(NativePath(from).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!in.ok())
        return false;
    struct stat st {};
    if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const bool existed = Exists(to);
    // Opened private first: an older copy may be more open than the file is now.
    TFileDescriptor out(
        ::open(NativePath(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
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
        if (!WriteAll(out.get(), buffer.data(), static_cast<std::size_t>(n)))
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
    const QByteArray nativeTarget = NativePath(target);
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
        writer([fd](std::string_view bytes) { return WriteAll(fd, bytes.data(), bytes.size()); });
    if (!written || ::fsync(fd) != 0 || !temp.fd().close() || !temp.renameTo(target))
        return false;
    syncFolderOf(target);
    return true;
}

std::optional<std::size_t> ReadRegularFile(const QString& path, std::size_t maxBytes,
                                           const std::function<char*(std::size_t)>& place) {
    // Something that is no regular file is not even opened (a device may do things when
    // opened); and opened without blocking, as opening a FIFO would wait for a writer
    // forever, should one take the file's place meanwhile.
    if (!IsFile(path))
        return std::nullopt;
    TFileDescriptor in(::open(NativePath(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!in.ok() || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<std::uint64_t>(st.st_size) > maxBytes)
        return std::nullopt;
    const auto size = static_cast<std::size_t>(st.st_size);
    char* data = place(size);
    if (!data && size > 0)
        return std::nullopt;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(in.get(), data + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break; // the file got shorter meanwhile: take what is there
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool TPieceReader::open(const QString& path, std::size_t maxBytes) {
    if (!IsFile(path))
        return false;
    TFileDescriptor in(::open(NativePath(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!in.ok() || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<std::uint64_t>(st.st_size) > maxBytes)
        return false;
    FFd = std::move(in);
    FSize = static_cast<std::size_t>(st.st_size);
    return true;
}

std::optional<std::size_t> TPieceReader::readAt(std::size_t offset, char* to, std::size_t n) const {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got =
            ::pread(FFd.get(), to + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

bool RemoveFile(const QString& path) {
    return ::unlink(NativePath(path).constData()) == 0 || errno == ENOENT;
}

} // namespace DurableFile
} // namespace Kelvaro
