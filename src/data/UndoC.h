#pragma once

#include "data/DatendateiC.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>

namespace Kelvaro {

// The kind of an undo step; the undo command asks its question by it.
enum TUndoOptions : std::uint8_t {
    uoNone,     // the kind of the empty step; never recorded
    uoTitel,    // the title was edited (or moved without becoming a new entry)
    uoTitelNew, // the title moved into the entries and a new title was given
    uoDelete,   // an entry was deleted
    uoEdit,     // an entry was edited
    uoNew,      // an entry was added
    uoEditor,   // the data file was saved from the editor
    uoFile,     // the file was changed by another program
};

// One step as callers see it: the data file as it was before the change, the text of
// the entry that was selected then (the caller's context, kept so that the undo can
// select it again), and the kind of change. The snapshot belongs to
// the history and is valid until the history next changes; the empty step has none.
struct TUndoDaten {
    const TDatendatei* Datendatei = nullptr;
    QString SelectedText;
    TUndoOptions Option = uoNone;
};

// The undo history of one data file, oldest step first.
//
// A snapshot is a copy of the data file made with Assign, which shares the file's
// immutable storage, so a step costs only what its version does not share with the
// others: after an edit, mostly the entry arrays that the edit rebuilt. The history
// keeps the storage its steps hold to a budget: every distinct piece (a text block,
// an entry array, a line table) counts once, however many steps share it, including
// the pieces the data file itself still uses. While the total is over the budget the
// oldest step is dropped; the newest step is always kept, so the latest change can
// always be taken back.
class TUndo {
public:
    // 512 MiB: a file of ten thousand entries keeps thousands of steps, while the
    // history of a million-entry file stays around a hundred steps.
    static constexpr std::size_t DefaultBudgetBytes = std::size_t{512} << 20;

    explicit TUndo(std::size_t ABudgetBytes = DefaultBudgetBytes);
    ~TUndo();
    TUndo(const TUndo&) = delete;
    TUndo& operator=(const TUndo&) = delete;

    // Drops every step; the history then belongs to ADatendateiFilename.
    void Clear(const QString& ADatendateiFilename = QString());
    // Records a step for ADatendatei as it is now. A step of another data file (file
    // names compared ignoring the case of A to Z) first empties the history.
    void Add(TUndoOptions AOption, const TDatendatei& ADatendatei, const QString& ASelectedText);
    int Count() const { return static_cast<int>(FList.size()); }
    // Drops the newest step, when there is one.
    void DeleteLast();
    // Step Index, 0 being the oldest; Index must lie in 0..Count()-1.
    TUndoDaten Get(int Index) const;
    // The newest step, or the empty step.
    TUndoDaten Last() const;
    const QString& DatendateiFilename() const { return FDatendateiFilename; }

    std::size_t BudgetBytes() const { return FBudgetBytes; }
    // Bytes of storage the steps hold, each shared piece counted once.
    std::size_t HeldBytes() const { return FHeldBytes; }

private:
    struct Step {
        std::unique_ptr<TDatendatei> Snapshot;
        QString SelectedText;
        TUndoOptions Option = uoNone;
    };
    struct Piece {
        std::size_t Bytes = 0;
        int Steps = 0; // how many steps hold it
    };

    void hold(const TDatendatei& d);
    void release(const TDatendatei& d);
    void dropOldest();

    std::deque<Step> FList;
    QString FDatendateiFilename;
    std::size_t FBudgetBytes;
    std::size_t FHeldBytes = 0;
    std::unordered_map<const void*, Piece> FPieces;
};

} // namespace Kelvaro
