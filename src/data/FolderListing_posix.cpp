#include "data/FolderListing.h"

#include "data/DatenC.h"
#include "data/DurableFile.h"

#include <dirent.h>
#include <sys/stat.h>

namespace Kelvaro {
namespace {

bool endsWithTxt(const QString& name) {
    return name.size() >= 4 && SameFileName(QStringView(name).right(4), u".txt");
}

} // namespace

bool ListTextFiles(const QString& AFolder, QStringList& ANames) {
    // Listed by hand rather than with QDir: QDir cannot tell a folder it may not open
    // from an empty one, and a folder that cannot be opened simply yields no files.
    if (AFolder.isEmpty())
        return false;
    struct stat st {};
    const QByteArray folder = DurableFile::NativePath(AFolder);
    if (::stat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return true;
    const QString prefix = AFolder.endsWith(u'/') ? AFolder : AFolder + u'/';
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = DurableFile::PathFromNative(QByteArray(entry->d_name));
        if (!endsWithTxt(name))
            continue;
        // Only what lies directly in the folder; a folder named "x.txt" is no data file.
        // An entry that vanishes before it is loaded is still listed: loading it then
        // reports it as missing.
        const QByteArray full = DurableFile::NativePath(prefix + name);
        if (::stat(full.constData(), &st) == 0 ? !S_ISDIR(st.st_mode)
                                               : ::lstat(full.constData(), &st) == 0)
            ANames.append(name);
    }
    ::closedir(dir);
    return true;
}

} // namespace Kelvaro
