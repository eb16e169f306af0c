/*
 * Lists a folder through the Windows find functions. Both listings pass a filter to forEachEntry,
 * which hands over each name with the attributes found during the listing, so no entry needs a
 * second query.
 */
#include "platform/FolderListing.h"

#include "platform/DurableFile.h"
#include "platform/WinPath.h"

#include <windows.h>

#include <memory>
#include <type_traits>

namespace Kelvaro {
namespace {

// Hands every entry of AFolder (but "." and "..") to AVisit; a folder that cannot be
// opened has none.
template <typename Visit> void forEachEntry(const QString& AFolder, Visit AVisit) {
    QString pattern = AFolder;
    if (!pattern.endsWith(u'/') && !pattern.endsWith(u'\\'))
        pattern += u'/';
    WIN32_FIND_DATAW entry;
    const HANDLE handle =
        ::FindFirstFileExW(WinPath(pattern + u'*').c_str(), FindExInfoBasic, &entry,
                           FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    // Checked before the unique_ptr takes over: the invalid handle is not null, so FindClose would
    // be called on it.
    if (handle == INVALID_HANDLE_VALUE)
        return;
    const std::unique_ptr<std::remove_pointer_t<HANDLE>, decltype(&::FindClose)> find(handle,
                                                                                      &::FindClose);
    // The first entry was already filled in by FindFirstFileExW, so it is visited before the next
    // one is fetched.
    do {
        const QString name = FromWinPath(entry.cFileName);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            AVisit(name, entry.dwFileAttributes);
    } while (::FindNextFileW(find.get(), &entry));
}

} // namespace

bool ListTextFiles(const QString& AFolder, QStringList& ANames) {
    if (AFolder.isEmpty())
        return false;
    // Asked separately because forEachEntry visits nothing both for a missing folder and for one
    // it cannot open.
    const DWORD attrs = ::GetFileAttributesW(WinPath(AFolder).c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    forEachEntry(AFolder, [&](const QString& name, DWORD attributes) {
        // A folder named "x.txt" is no data file.
        if (HasTxtExtension(name) && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            ANames.append(name);
    });
    return true;
}

QStringList ListTemporaryFiles(const QString& AFolder) {
    QStringList names;
    if (AFolder.isEmpty())
        return names;
    forEachEntry(AFolder, [&](const QString& name, DWORD attributes) {
        if (DurableFile::IsTemporaryFileName(name) &&
            !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            names.append(name);
    });
    return names;
}

} // namespace Kelvaro
