/*
 * Keeps the data files of one folder in memory as a list sorted by title, with an index marking
 * the current one. LoadFiles fills the list from scratch, while Update brings it into line with
 * the folder; both load files through loadOne and order them with Sort. Since sorting and erasing
 * move entries, the current file is remembered by name beforehand and its index looked up again
 * afterwards. Undo steps enter through UndoSet, and UndoGet applies the newest one to the current
 * file.
 */
#include "data/DatenC.h"

#include "data/NotizenC.h"
#include "platform/DurableFile.h"
#include "platform/FolderListing.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace Kelvaro {

TDaten::TDaten()
    : FPlaceholder(std::make_unique<TDatendatei>()), FUndo(std::make_unique<TUndo>()) {}

TDaten::~TDaten() {
    Clear();
}

void TDaten::Clear() {
    LastErrorString.clear();
    DatendateiIndex = -1;
    FList.clear();
    ClearUndo();
}

// The index is public and may be out of range, so it is checked on each call. The placeholder
// gives callers a valid reference even when the list is empty.
TDatendatei& TDaten::Datendatei() const {
    if (DatendateiIndex >= 0 && DatendateiIndex < Count())
        return *FList[static_cast<std::size_t>(DatendateiIndex)];
    return *FPlaceholder;
}

void TDaten::SetRetryPolicy(std::shared_ptr<const TRetryPolicy> APolicy) {
    FRetry = std::move(APolicy);
    for (auto& d : FList)
        d->SetRetryPolicy(FRetry);
}

bool TDaten::listDataFiles(QStringList& names) const {
    return ListTextFiles(FPath, names);
}

// Returns null when loading leaves an error text, which then replaces the one in LastErrorString.
// After several failures only the last message remains.
std::unique_ptr<TDatendatei> TDaten::loadOne(const QString& path) {
    auto d = std::make_unique<TDatendatei>();
    if (FRetry)
        d->SetRetryPolicy(FRetry);
    d->LoadFile(path);
    if (!d->LastErrorString.isEmpty()) {
        LastErrorString = d->LastErrorString;
        return nullptr;
    }
    return d;
}

void TDaten::removeLeftoverSaves() const {
    // A save cut short by a crash leaves its hidden temporary file behind for ever. None
    // of ours is running now: one program at a time, and a save ends before it returns.
    for (const QString& name : ListTemporaryFiles(FPath))
        DurableFile::RemoveFile(FPath + name);
}

// True means the folder was listed and held at least one name, even if some files failed to load;
// LastErrorString then tells of the last failure. An empty folder gives false with an empty
// LastErrorString.
bool TDaten::LoadFiles(const QString& APath) {
    FPath = APath;
    // File names are appended directly to FPath, so it has to end in a slash. An empty path stays
    // empty, because a lone slash would mean the root folder.
    if (!FPath.isEmpty() && !FPath.endsWith(u'/'))
        FPath += u'/';
    QStringList names;
    if (!listDataFiles(names)) {
        LastErrorString =
            QStringLiteral("Datendateien konnten nicht vom Ordner \"%1\" geladen werden!")
                .arg(FPath);
        return false;
    }
    // Clearing only after a successful listing keeps the loaded files when the folder can't be
    // read. It must also precede loadOne, whose error texts it would otherwise wipe.
    Clear();
    removeLeftoverSaves();
    if (names.isEmpty())
        return false;
    for (const QString& name : names) {
        if (SameFileName(name, NotizenName))
            continue;
        if (auto d = loadOne(FPath + name))
            FList.push_back(std::move(d));
    }
    Sort();
    return true;
}

QString TDaten::currentName() const {
    if (DatendateiIndex < 0 || DatendateiIndex >= Count())
        return QString();
    return FileNamePart(FList[static_cast<std::size_t>(DatendateiIndex)]->Filename());
}

bool TDaten::Update() {
    const QString current = currentName();
    bool result = false;
    // p moves on only when the entry stays. After erasing entry 1 of three, the former entry 2
    // sits at 1 and is visited next.
    for (std::size_t p = 0; p < FList.size();) {
        TDatendatei& d = *FList[p];
        bool changed = false;
        if (d.Filename().isEmpty() || DurableFile::Exists(d.Filename())) {
            changed = d.Update();
        } else {
            d.Clear();
            d.IsUpdated = true;
            changed = true;
        }
        if (changed) {
            result = true;
            if (d.Filename().isEmpty()) {
                FList.erase(FList.begin() + static_cast<std::ptrdiff_t>(p));
                continue;
            }
        }
        ++p;
    }
    QStringList names;
    if (!listDataFiles(names)) {
        LastErrorString =
            QStringLiteral("Datendateien konnten nicht vom Ordner \"%1\" geladen werden!")
                .arg(FPath);
        return result;
    }
    for (const QString& name : names) {
        // Files already in the list were handled by the loop above, so only names new to the
        // folder are loaded here.
        if (SameFileName(name, NotizenName) || FindDatendatei(name))
            continue;
        if (auto d = loadOne(FPath + name)) {
            FList.push_back(std::move(d));
            result = true;
        }
    }
    if (result)
        Sort();
    // Erasing may have shifted entries under the old index, and Sort starts from that index. The
    // name taken at the beginning therefore decides; the result is -1 when that file is gone.
    DatendateiIndex = FindDatendateiIndex(current);
    return result;
}

void TDaten::Sort() {
    if (FList.size() < 2)
        return;
    const QString current = currentName();
    QCollator collator; // the user's locale
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto compare = [&](const QString& a, const QString& b) {
        // An empty title sorts before every other one.
        if (a.isEmpty() || b.isEmpty())
            return a.isEmpty() == b.isEmpty() ? 0 : (a.isEmpty() ? -1 : 1);
        return collator.compare(a, b);
    };
    std::sort(FList.begin(), FList.end(), [&](const auto& x, const auto& y) {
        const int byTitle = compare(x->Titel(), y->Titel());
        if (byTitle != 0)
            return byTitle < 0;
        // Titles differing only in case, such as "Berg" and "berg", count as equal. The file name
        // then settles their order, which std::sort alone would leave open.
        return compare(x->Filename(), y->Filename()) < 0;
    });
    DatendateiIndex = FindDatendateiIndex(current);
}

// Stores a copy. This object's retry policy takes precedence, and the source's is used only when
// none is set here.
void TDaten::Add(const TDatendatei& ADatendatei) {
    auto d = std::make_unique<TDatendatei>();
    d->Assign(&ADatendatei);
    d->SetRetryPolicy(FRetry ? FRetry : ADatendatei.RetryPolicy());
    FList.push_back(std::move(d));
    Sort();
}

void TDaten::Delete(int Index) {
    if (Index < 0 || Index >= Count())
        return;
    const QString current = currentName();
    FList.erase(FList.begin() + Index);
    DatendateiIndex = FindDatendateiIndex(current);
}

// Compares bare file names, so a full path works as well as a name. An empty name yields -1 at
// once, which carries "no current file" through the callers and keeps entries without a file name
// from matching.
int TDaten::FindDatendateiIndex(const QString& AName) const {
    const QString name = FileNamePart(AName);
    if (name.isEmpty())
        return -1;
    for (int i = 0; i < Count(); ++i)
        if (SameFileName(FileNamePart(FList[static_cast<std::size_t>(i)]->Filename()), name))
            return i;
    return -1;
}

TDatendatei* TDaten::FindDatendatei(const QString& AName) const {
    const int i = FindDatendateiIndex(AName);
    return i < 0 ? nullptr : FList[static_cast<std::size_t>(i)].get();
}

void TDaten::UndoSet(TUndoOptions AOption, const TDatendatei& ADatendatei,
                     const QString& ASelectedText) {
    FUndo->Add(AOption, ADatendatei, ASelectedText);
}

bool TDaten::UndoGet() {
    if (!CanUndo() || DatendateiIndex < 0 || DatendateiIndex >= Count())
        return false;
    TDatendatei& current = Datendatei();
    // A step recorded for another file must not overwrite the contents of the current one.
    if (!SameFileName(current.Filename(), FUndo->DatendateiFilename()))
        return false;
    TDatendatei backup;
    backup.Assign(&current);
    current.Assign(FUndo->Last().Datendatei);
    if (!current.SaveFile()) {
        // Exactly as before, so that the step can be tried again.
        current.Assign(&backup);
        return false;
    }
    // The step is dropped only once the save has succeeded, since until then it is needed for
    // another try.
    FUndo->DeleteLast();
    return true;
}

void TDaten::ClearIsUpdated() {
    for (auto& d : FList)
        d->ClearIsUpdated();
}

} // namespace Kelvaro
