#include "platform/FolderListing.h"

#include "platform/DurableFile.h"

#include <memory>

#include <dirent.h>
#include <sys/stat.h>

namespace Kelvaro {
namespace {

// Hands every name in AFolder (but "." and "..") with its full native path to AVisit; a
// folder that cannot be opened has none.
template <typename Visit> void forEachName(const QString& AFolder, Visit AVisit) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(
        ::opendir(DurableFile::NativePath(AFolder).constData()), &::closedir);
    if (!dir)
        return;
    const QString prefix = AFolder.endsWith(u'/') ? AFolder : AFolder + u'/';
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray bytes(entry->d_name);
        if (bytes == "." || bytes == "..")
            continue;
        const QString name = DurableFile::PathFromNative(bytes);
        AVisit(name, DurableFile::NativePath(prefix + name));
    }
}

} // namespace

bool ListTextFiles(const QString& AFolder, QStringList& ANames) {
    // Listed by hand rather than with QDir: QDir cannot tell a folder it may not open
    // from an empty one, and a folder that cannot be opened simply yields no files.
    if (AFolder.isEmpty())
        return false;
    struct stat st {};
    if (::stat(DurableFile::NativePath(AFolder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    forEachName(AFolder, [&](const QString& name, const QByteArray& full) {
        if (!HasTxtExtension(name))
            return;
        // Only what lies directly in the folder; a folder named "x.txt" is no data file.
        // An entry that vanishes before it is loaded is still listed: loading it then
        // reports it as missing.
        if (::stat(full.constData(), &st) == 0 ? !S_ISDIR(st.st_mode)
                                               : ::lstat(full.constData(), &st) == 0)
            ANames.append(name);
    });
    return true;
}

QStringList ListTemporaryFiles(const QString& AFolder) {
    QStringList names;
    if (AFolder.isEmpty())
        return names;
    forEachName(AFolder, [&](const QString& name, const QByteArray& full) {
        struct stat st {};
        if (DurableFile::IsTemporaryFileName(name) && ::lstat(full.constData(), &st) == 0 &&
            S_ISREG(st.st_mode))
            names.append(name);
    });
    return names;
}

} // namespace Kelvaro
