#include "platform/DurableFile.h"

#include "platform/FileDescriptor.h"
#include "platform/WinPath.h"

#include <QRandomGenerator>

#include <windows.h>
// The file functions below share their names with the system's macros for CopyFileW and
// ReplaceFileW.
#undef CopyFile
#undef ReplaceFile

#include <algorithm>
#include <vector>

namespace Kelvaro {
namespace DurableFile {
namespace {

// The folder part of a path, with its trailing separator; empty for a bare name.
QString folderOf(const QString& path) {
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

bool attributes(const QString& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
    return !path.isEmpty() &&
           ::GetFileAttributesExW(WinPath(path).c_str(), GetFileExInfoStandard, &data) != 0;
}

// Opens an existing file for reading, shared with every other reader and writer (an
// editor, a virus scanner), and only when it is a file on a disk: a folder, a pipe or a
// device is refused without waiting on it.
TFileDescriptor openForReading(const QString& path, std::size_t maxBytes, std::size_t& size) {
    TFileDescriptor in(::CreateFileW(WinPath(path).c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    LARGE_INTEGER length;
    if (!in.ok() || ::GetFileType(in.get()) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(in.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !::GetFileSizeEx(in.get(), &length) ||
        length.QuadPart < 0 || static_cast<std::uint64_t>(length.QuadPart) > maxBytes)
        return TFileDescriptor();
    size = static_cast<std::size_t>(length.QuadPart);
    return in;
}

// Reads up to n bytes at offset; the handle's own position does not matter.
std::optional<std::size_t> readAt(TNativeFile file, std::uint64_t offset, char* to, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        OVERLAPPED at{};
        const std::uint64_t position = offset + done;
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD got = 0;
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(n - done, 1u << 30));
        if (!::ReadFile(file, to + done, piece, &got, &at)) {
            if (::GetLastError() == ERROR_HANDLE_EOF)
                break;
            return std::nullopt;
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

// The temporary file beside the target; removed again unless it took the target's place.
class TempFile {
public:
    explicit TempFile(const QString& target) {
        const QString folder = folderOf(target);
        const QString name = target.mid(folder.size());
        for (int attempt = 0; attempt < 100 && !FFile.ok(); ++attempt) {
            FPath = folder + TemporaryFileName(name, QRandomGenerator::global()->generate());
            FFile = TFileDescriptor(::CreateFileW(WinPath(FPath).c_str(), GENERIC_WRITE, 0, nullptr,
                                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!FFile.ok() && ::GetLastError() != ERROR_FILE_EXISTS)
                break;
        }
    }
    ~TempFile() {
        FFile.close();
        if (!FMoved && !FPath.isEmpty())
            ::DeleteFileW(WinPath(FPath).c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    TFileDescriptor& file() { return FFile; }
    // Puts the file in the target's place in one step: a rename over the old file, which
    // is one step on the disk. (ReplaceFileW, which would keep the old file's security
    // too, moves the old file away first where the file system lacks the one step, and a
    // crash between its steps leaves no data file at all.)
    bool moveTo(const QString& target, bool replace) {
        FMoved =
            ::MoveFileExW(WinPath(FPath).c_str(), WinPath(target).c_str(),
                          MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0)) != 0;
        return FMoved;
    }

private:
    QString FPath;
    TFileDescriptor FFile;
    bool FMoved = false;
};

} // namespace

bool IsFile(const QString& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    return attributes(path, data) && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const QString& path) {
    if (path.isEmpty())
        return false;
    if (::GetFileAttributesW(WinPath(path).c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    // A name in a folder we may not enter still names something, which must not be taken
    // for a missing file.
    const DWORD error = ::GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND &&
           error != ERROR_INVALID_NAME && error != ERROR_BAD_NETPATH;
}

bool MakeWritable(const QString& path) {
    const std::wstring p = WinPath(path);
    const DWORD attrs = ::GetFileAttributesW(p.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES)
        return false;
    if (!(attrs & FILE_ATTRIBUTE_READONLY))
        return true;
    return ::SetFileAttributesW(p.c_str(), attrs & ~DWORD{FILE_ATTRIBUTE_READONLY}) != 0;
}

std::int64_t ModificationTime(const QString& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!attributes(path, data))
        return 0;
    // 100-nanosecond steps since 1601.
    const std::int64_t ticks =
        (static_cast<std::int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
        data.ftLastWriteTime.dwLowDateTime;
    return (ticks - 116444736000000000LL) * 100;
}

bool CopyFile(const QString& from, const QString& to) {
    std::size_t size = 0;
    TFileDescriptor in = openForReading(from, SIZE_MAX, size);
    if (!in.ok())
        return false;
    TFileDescriptor out(::CreateFileW(WinPath(to).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out.ok())
        return false;
    std::vector<char> buffer(1 << 20);
    for (std::uint64_t offset = 0;;) {
        const std::optional<std::size_t> n = readAt(in.get(), offset, buffer.data(), buffer.size());
        if (!n)
            return false;
        if (*n == 0)
            break;
        if (!WriteAll(out.get(), buffer.data(), *n))
            return false;
        offset += *n;
    }
    return ::FlushFileBuffers(out.get()) && out.close();
}

bool ReplaceFile(const QString& path, const FileWriter& writer) {
    if (path.isEmpty())
        return false;
    WIN32_FILE_ATTRIBUTE_DATA old;
    const bool existed = attributes(path, old);
    // A file the user made read-only is respected, and something that is no file is not
    // replaced.
    if (existed && (old.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
        return false;
    TempFile temp(path);
    if (!temp.file().ok())
        return false;
    const TNativeFile file = temp.file().get();
    const bool written = writer(
        [file](std::string_view bytes) { return WriteAll(file, bytes.data(), bytes.size()); });
    if (!written || !::FlushFileBuffers(file) || !temp.file().close() ||
        !temp.moveTo(path, existed))
        return false;
    // The new file gets the attributes the old one had, hidden or archived as the user
    // left it.
    if (existed) {
        const std::wstring p = WinPath(path);
        const DWORD now = ::GetFileAttributesW(p.c_str());
        if (now != INVALID_FILE_ATTRIBUTES && now != old.dwFileAttributes)
            ::SetFileAttributesW(p.c_str(), old.dwFileAttributes);
    }
    return true;
}

std::optional<std::size_t> ReadRegularFile(const QString& path, std::size_t maxBytes,
                                           const std::function<char*(std::size_t)>& place) {
    std::size_t size = 0;
    const TFileDescriptor in = openForReading(path, maxBytes, size);
    if (!in.ok())
        return std::nullopt;
    char* data = place(size);
    if (!data && size > 0)
        return std::nullopt;
    return readAt(in.get(), 0, data, size); // fewer when the file got shorter meanwhile
}

bool TPieceReader::open(const QString& path, std::size_t maxBytes) {
    std::size_t size = 0;
    TFileDescriptor in = openForReading(path, maxBytes, size);
    if (!in.ok())
        return false;
    FFd = std::move(in);
    FSize = size;
    return true;
}

std::optional<std::size_t> TPieceReader::readAt(std::size_t offset, char* to, std::size_t n) const {
    return DurableFile::readAt(FFd.get(), offset, to, n);
}

bool RemoveFile(const QString& path) {
    return ::DeleteFileW(WinPath(path).c_str()) != 0 || ::GetLastError() == ERROR_FILE_NOT_FOUND;
}

} // namespace DurableFile
} // namespace Kelvaro
