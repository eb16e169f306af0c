/*
 * Runs a save as two retried steps, backup then replacement, and derives the names of temporary
 * and backup files. Each step reports only success or failure, which drives the retry loop and
 * selects the SaveResult.
 */
#include "platform/DurableFile.h"

#include "platform/FolderListing.h"

#include <QStringView>

#include <algorithm>
#include <thread>

// What the durable save does the same on every system: its retries, the names of its
// files, and the order of its steps.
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

// No pause follows the last attempt, so the default 101 attempts wait 100 times 10 ms, about a
// second, before giving up.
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

QString TemporaryFileName(const QString& AName, std::uint32_t ATag) {
    return u'.' + AName + QStringLiteral(".tmp-") + QString::number(ATag, 16);
}

bool IsTemporaryFileName(const QString& AFileName) {
    static const QLatin1String marker(".tmp-");
    // The last marker is taken because the file's own name may contain ".tmp-" too.
    const qsizetype at = AFileName.lastIndexOf(marker);
    if (!AFileName.startsWith(u'.') || at < 0)
        return false;
    const QStringView tag = QStringView(AFileName).mid(at + marker.size());
    const QStringView name = QStringView(AFileName).mid(1, at - 1);
    const auto lowerHex = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
    };
    // A 32-bit tag has at most 8 hex digits; ".Telefon.txt.tmp-1a2b" passes with tag "1a2b" and
    // name "Telefon.txt".
    return !tag.isEmpty() && tag.size() <= 8 && std::all_of(tag.begin(), tag.end(), lowerHex) &&
           name.size() > 4 && HasTxtExtension(name);
}

QString ChangeExtension(const QString& path, const QString& extension) {
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot in a folder name must not count: "/a.b/notes" with ".bak" gives "/a.b/notes.bak".
    if (dot > slash)
        return path.left(dot) + extension;
    return path + extension;
}

bool ReplaceFile(const QString& path, std::string_view bytes) {
    return ReplaceFile(path, [bytes](const ByteSink& sink) { return sink(bytes); });
}

bool ReadFile(const QString& path, QByteArray& bytes, std::size_t maxBytes) {
    const std::optional<std::size_t> size =
        ReadRegularFile(path, maxBytes, [&bytes](std::size_t n) {
            bytes.resize(static_cast<qsizetype>(n));
            return bytes.data();
        });
    if (!size)
        return false;
    // Drops the unread end when the file shrank after its size was taken.
    bytes.truncate(static_cast<qsizetype>(*size));
    return true;
}

SaveResult SaveWithBackup(const QString& path, const QString& backupPath, const FileWriter& writer,
                          const TRetryPolicy& retryPolicy) {
    if (Exists(path)) {
        // ReplaceFile refuses a read-only file, so write permission has to come first.
        MakeWritable(path);
        if (Exists(backupPath))
            MakeWritable(backupPath);
        if (!retry(retryPolicy, [&] { return CopyFile(path, backupPath); }))
            return SaveResult::BackupFailed;
    }
    // A further attempt may call the writer anew, so it must be able to produce the whole content
    // more than once.
    if (!retry(retryPolicy, [&] { return ReplaceFile(path, writer); }))
        return SaveResult::WriteFailed;
    return SaveResult::Saved;
}

} // namespace DurableFile
} // namespace Kelvaro
