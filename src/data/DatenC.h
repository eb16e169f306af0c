#pragma once

#include "data/DatendateiC.h"
#include "data/UndoC.h"

#include <QString>

#include <memory>
#include <vector>

namespace Kelvaro {

// The data folder in memory: every data file of the folder, sorted by title, and which
// of them is current.
class TDaten {
public:
    TDaten();
    ~TDaten();
    TDaten(const TDaten&) = delete;
    TDaten& operator=(const TDaten&) = delete;

    void Clear();
    bool LoadFiles(const QString& APath);
    bool Update();
    void Sort();
    void Add(const TDatendatei& ADatendatei);
    void Delete(int Index);
    int Count() const { return static_cast<int>(FList.size()); }
    TDatendatei& Items(int Index) const { return *FList[static_cast<std::size_t>(Index)]; }
    TDatendatei* FindDatendatei(const QString& AName) const;
    int FindDatendateiIndex(const QString& AName) const;
    void ClearIsUpdated();

    // The undo history of the current data file.
    // Records ADatendatei (the data file about to be changed) with the text of the entry
    // the user had selected (empty when none), which the undo selects again.
    void UndoSet(TUndoOptions AOption, const TDatendatei& ADatendatei,
                 const QString& ASelectedText);
    // Puts the newest step back in place of the current data file and saves it. False
    // when there is nothing to take back for the current data file, or when saving
    // failed: then the data file and the history are as they were.
    bool UndoGet();
    TUndoDaten LastUndo() const { return FUndo->Last(); }
    bool CanUndo() const { return FUndo->Count() > 0; }
    void ClearUndo() { FUndo->Clear(); }
    // For the callers that record a copy they took before the change themselves.
    TUndo& Undo() const { return *FUndo; }

    int DatendateiIndex = -1;
    // The current data file, or an empty placeholder when there is none.
    TDatendatei& Datendatei() const;
    const QString& Path() const { return FPath; }

    // Saving retries of every data file this object loads (tests make them impatient).
    void SetRetryPolicy(std::shared_ptr<const TRetryPolicy> APolicy);

    QString LastErrorString;

private:
    // The file name of the current data file, empty when none is current: the changes of
    // the list look it up again by this name, so it stays current wherever it moves.
    QString currentName() const;
    std::unique_ptr<TDatendatei> loadOne(const QString& path);
    // File names of the folder's data files, in listing order; false when the folder
    // cannot be listed.
    bool listDataFiles(QStringList& names) const;
    void removeLeftoverSaves() const;

    std::vector<std::unique_ptr<TDatendatei>> FList;
    std::unique_ptr<TDatendatei> FPlaceholder;
    QString FPath;
    std::unique_ptr<TUndo> FUndo;
    std::shared_ptr<const TRetryPolicy> FRetry;
};

} // namespace Kelvaro
