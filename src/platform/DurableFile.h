#pragma once

#include "platform/FileDescriptor.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

// Writing user files so that a crash or a full disk never leaves the user without a
// complete copy: the ".bak" copy is on disk before the file itself is replaced, and the
// file is replaced in one step by a complete new one, so that at every moment the disk
// holds either the old or the new version. Every file written here (copies, temporary
// files) gets the permission bits of the file it comes from, never wider ones.
namespace Kelvaro {

// How often and how patiently a save is tried: a virus scanner, a backup tool or an
// editor may hold the file for a moment.
struct TRetryPolicy {
    int Attempts = 101;
    std::chrono::milliseconds Pause{10};
    // Waits between attempts; tests replace it to count the pauses.
    std::function<void(std::chrono::milliseconds)> Sleep;

    static const TRetryPolicy& Default();
    void pause() const;
};

// Receives the bytes of a file in pieces.
using ByteSink = std::function<bool(std::string_view bytes)>;
// Produces a file's bytes into a sink; false when the sink failed.
using FileWriter = std::function<bool(const ByteSink& sink)>;

enum class SaveResult { Saved, BackupFailed, WriteFailed };

namespace DurableFile {

// File names are bytes; those that are no valid UTF-8 (a Latin-1 name from an old
// archive, say) must still open. Each byte of such a name that is no UTF-8 becomes the
// lone surrogate U+DC00 + byte in the QString, and back: every name round-trips, and a
// UTF-8 name is the same as Qt makes of it.
QByteArray NativePath(const QString& path);
QString PathFromNative(const QByteArray& bytes);

bool IsFile(const QString& path); // an existing regular file (links followed)
// Anything by that name, also a link that cannot be followed (a loop) or a name in a
// folder we may not enter; false only when nothing is there.
bool Exists(const QString& path);
bool MakeWritable(const QString& path); // gives the owner write permission
// Last-write time in nanoseconds since 1970 (links followed); 0 when it cannot be read.
std::int64_t ModificationTime(const QString& path);
// The name of the temporary file a save of the file AName writes first: hidden, beside
// it, "." + AName + ".tmp-" + ATag in lower-case hex.
QString TemporaryFileName(const QString& AName, std::uint32_t ATag);
// Whether AFileName is such a name for a data or notes file (a name ending in ".txt"): a
// save that ended before its rename (a crash, a power cut) leaves it behind.
bool IsTemporaryFileName(const QString& AFileName);
// Removes a file (not a folder); false when it is still there.
bool RemoveFile(const QString& path);
// "Telefon.txt" gives "Telefon.bak": the extension replaced, or added when there is none.
QString ChangeExtension(const QString& path, const QString& extension);
// Copies a regular file and flushes the copy to disk; the copy takes the permission
// bits of the original (the ".bak" and ".del" copies).
bool CopyFile(const QString& from, const QString& to);
// Replaces the file at path in one step: the bytes go to a temporary file beside it,
// which is flushed and renamed over the old one (and the folder flushed), so a reader
// or a crash sees either the old or the new file. A link stays a link (its final target
// is replaced); the old file's permissions (and owner, where allowed) are kept; a file
// the user made read-only, or something that is not a file, is refused. A new file gets
// the permissions any new file of the user gets.
bool ReplaceFile(const QString& path, const FileWriter& writer);
bool ReplaceFile(const QString& path, std::string_view bytes);
// Reads a whole regular file (links followed) of at most maxBytes: it hands the size to
// place, which returns where the bytes go (nullptr when there is no memory for them),
// and reads them there. The number of bytes read (fewer when the file shrank
// meanwhile), or nullopt when the file is no regular file (a FIFO, a device, a folder,
// a loop of links: refused at once, never waited for), is too big, or cannot be read.
std::optional<std::size_t> ReadRegularFile(const QString& path, std::size_t maxBytes,
                                           const std::function<char*(std::size_t)>& place);
bool ReadFile(const QString& path, QByteArray& bytes, std::size_t maxBytes);

// A regular file (links followed) of at most maxBytes, opened for reading in pieces with
// the checks of ReadRegularFile. Reads at an offset, so threads may share it.
class TPieceReader {
public:
    bool open(const QString& path, std::size_t maxBytes);
    std::size_t size() const { return FSize; } // as it was when opened
    // Up to n bytes from offset on (fewer at the end of the file); nullopt on failure.
    std::optional<std::size_t> readAt(std::size_t offset, char* to, std::size_t n) const;

private:
    TFileDescriptor FFd;
    std::size_t FSize = 0;
};

// The save scheme of every user file: when the file exists, make it and its backup
// writable and copy it to backupPath; then replace the file. Each step is tried as the
// policy says. A failed backup stops the save before the file is touched.
SaveResult SaveWithBackup(const QString& path, const QString& backupPath, const FileWriter& writer,
                          const TRetryPolicy& retry);

} // namespace DurableFile
} // namespace Kelvaro
