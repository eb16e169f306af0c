#pragma once

#include "data/LineStore.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace Kelvaro {

// One entry of a data file, as callers see it.
struct TDatensatz {
    std::int32_t Index = -1;   // position of the entry's line in the data file's lines
    QString TextCaseSensitive; // the entry text, trimmed
    QString TextIgnoreCase;    // its lower-case form

    void Clear();
    // Index := AIndex, texts := S trimmed and its lower-case form; false (and empty
    // texts) when S is blank.
    bool SetData(const QString& S, std::int32_t AIndex);
    void SetData(const TDatensatz& ADatensatz);

    friend bool operator==(const TDatensatz&, const TDatensatz&) = default;
};

// Removes every leading and trailing character with a code of U+0020 or below.
QString TrimText(const QString& S);

// The file name part of a path: the text after the last "/".
QString FileNamePart(const QString& APath);
// File names are equal when equal after folding only A to Z; other letters must match
// exactly.
bool SameFileName(QStringView a, QStringView b);

// Where each line stands in one list of lines: its position there, or -1. Made when first
// asked for, on whichever thread asks first, then kept: a search marks its hits by their
// positions and reads them out in order, instead of looking at every line of the list.
class TEntryPositions {
public:
    explicit TEntryPositions(std::weak_ptr<const std::vector<LineId>> AFor)
        : FFor(std::move(AFor)) {}

    // Whether these are the positions of exactly this list object.
    bool IsFor(const std::shared_ptr<const std::vector<LineId>>& ALines) const {
        return !FFor.owner_before(ALines) && !ALines.owner_before(FFor);
    }
    // The positions of the lines below the span's size (lines beyond it are not in the
    // list); empty when there is no memory for them. ALines: the list they are for.
    std::span<const std::int32_t> Of(std::span<const LineId> ALines) const;

private:
    std::weak_ptr<const std::vector<LineId>> FFor;
    mutable std::mutex FMaking;
    mutable bool FMade = false;
    mutable std::vector<std::int32_t> FPositions;
};

// An entry array handed out by a data file: a shared, read-only view of its entries in
// one order. It never changes after it was handed out; a change of the data file makes
// new arrays that share the unchanged texts.
class TDatensatzDynArray {
public:
    TDatensatzDynArray();
    TDatensatzDynArray(std::shared_ptr<const LineStore> store,
                       std::shared_ptr<const std::vector<LineId>> lines);
    // With the positions of these lines kept by the array's maker for its next arrays.
    TDatensatzDynArray(std::shared_ptr<const LineStore> store,
                       std::shared_ptr<const std::vector<LineId>> lines,
                       std::shared_ptr<const TEntryPositions> positions);

    std::int32_t size() const { return static_cast<std::int32_t>(FLines->size()); }
    bool empty() const { return FLines->empty(); }
    TDatensatz operator[](std::int32_t i) const;

    // The texts of entry i as UTF-8; the one as typed in room where it is not stored as
    // such (see TextBlock::cs).
    std::string_view textCaseSensitive(std::int32_t i, std::string& room) const {
        return FStore->entryCs((*FLines)[i], room);
    }
    std::string_view textIgnoreCase(std::int32_t i) const { return FStore->entryIc((*FLines)[i]); }

    // For bulk work over the texts (the search): the store and the line of each entry.
    const LineStore& store() const { return *FStore; }
    std::span<const LineId> lines() const { return *FLines; }
    const std::shared_ptr<const LineStore>& storePtr() const { return FStore; }
    const std::shared_ptr<const std::vector<LineId>>& linesPtr() const { return FLines; }
    // The position of each line in this array, -1 for a line that is not in it; lines at
    // or beyond the span's end are not in it either. Empty when out of memory.
    std::span<const std::int32_t> positionsOfLines() const { return FPositions->Of(*FLines); }

private:
    std::shared_ptr<const LineStore> FStore;
    std::shared_ptr<const std::vector<LineId>> FLines;
    std::shared_ptr<const TEntryPositions> FPositions;
};

} // namespace Kelvaro
