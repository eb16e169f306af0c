#pragma once

#include "platform/BigBuffer.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvaro {

// Every text of a data file lives in text blocks: a "slot" is one text, held as UTF-8
// twice — as written (trimmed) and in lower case — each followed by '\n' so that a
// block can be scanned as a whole. Blocks never change once built; edits add small
// blocks and new line stores that share all old blocks.
using SlotId = std::uint32_t;
using LineId = std::uint32_t;

class TextBlock {
public:
    // One slot made from a text as the user typed it (New, Change): trimmed for the
    // entry, while the line keeps the text exactly as given.
    static std::shared_ptr<const TextBlock> fromEdit(SlotId slot, const QString& rawText);

    SlotId firstSlot() const { return FFirstSlot; }
    std::uint32_t count() const { return FCount; }

    std::string_view cs(std::uint32_t local) const {
        return {FCs.data() + FCsStart[local], FCsStart[local + 1] - FCsStart[local] - 1};
    }
    std::string_view ic(std::uint32_t local) const {
        const std::uint32_t* starts = icStarts();
        return {FIc.data() + starts[local], starts[local + 1] - starts[local] - 1};
    }
    // The line as stored in the file: the trimmed text, unless an edit gave more.
    std::string_view raw(std::uint32_t local) const {
        return FRaw ? std::string_view(*FRaw) : cs(local);
    }

    // Whole buffers and slot starts, for scanning (count() + 1 starts each).
    std::string_view csData() const { return {FCs.data(), FCsStart[FCount]}; }
    std::string_view icData() const { return {FIc.data(), icStarts()[FCount]}; }
    const std::uint32_t* csStarts() const { return FCsStart.data(); }
    // Where every lower-case text has as many bytes as its text (always in a file read
    // as Windows-1252), both lists of starts are one.
    const std::uint32_t* icStarts() const {
        return FIcStart.size() ? FIcStart.data() : FCsStart.data();
    }

    // One bit for each byte of the lower-case texts (bit i % 64 of word i / 64), set where
    // the text as typed has another byte. Only where every character stands at the same
    // place and takes as many bytes as its lower case, else nullptr. A word in lower case
    // is then in a text as typed exactly where it is in the lower-case text with none of
    // its bytes changed.
    const std::uint64_t* caseBits() const { return FCaseBits.size() ? FCaseBits.data() : nullptr; }

private:
    friend class LineStoreBuilder;
    SlotId FFirstSlot = 0;
    std::uint32_t FCount = 0;
    BigBuffer FCs, FIc;
    BigArray<std::uint32_t> FCsStart, FIcStart;
    BigArray<std::uint64_t> FCaseBits;
    std::optional<std::string> FRaw;
};

// The lines of one version of a data file and where their texts are. Line ids are
// stable: the loaded lines are 0..n-1, a new line gets the next free id, a changed line
// keeps its id and points at a new slot, a deleted line's id is remembered as gone. Ids
// of the lines in file order therefore always ascend, and a line's position is its id
// minus the deleted ids below it. Immutable once made.
class LineStore {
public:
    std::uint32_t lineCount() const {
        return FLoadedCount + static_cast<std::uint32_t>(FAppended.size() - FDeleted.size());
    }
    SlotId slotOf(LineId line) const;
    std::string_view cs(SlotId slot) const;
    std::string_view ic(SlotId slot) const;
    std::string_view lineText(LineId line) const; // the line as it is written back
    std::string_view entryCs(LineId line) const { return cs(slotOf(line)); }
    std::string_view entryIc(LineId line) const { return ic(slotOf(line)); }

    std::int32_t positionOf(LineId line) const; // position in the line list
    LineId lineAt(std::uint32_t position) const;
    // The line whose current text is in the slot; nullopt when no line uses it any more.
    std::optional<LineId> lineOfSlot(SlotId slot) const {
        if (isOwnLine(slot))
            return slot; // a loaded line never changed: asked for every hit of a search
        return lineOfChangedSlot(slot);
    }
    // Whether the slot holds the text of the line with the same number: a line loaded
    // and never changed.
    bool isOwnLine(SlotId slot) const { return FOverrideSlots.empty() && slot < FLoadedCount; }

    const std::vector<std::shared_ptr<const TextBlock>>& blocks() const { return FBlocks; }
    std::uint32_t idLimit() const { return FNextId; } // every id is below this

    template <typename F> void forEachLine(F&& f) const {
        auto d = FDeleted.begin();
        auto visit = [&](LineId id) {
            while (d != FDeleted.end() && *d < id)
                ++d;
            if (d != FDeleted.end() && *d == id)
                return;
            f(id);
        };
        for (LineId id = 0; id < FLoadedCount; ++id)
            visit(id);
        for (LineId id : FAppended)
            visit(id);
    }

    // New versions; this one stays as it is.
    std::shared_ptr<const LineStore> withNewLine(const QString& rawText, LineId* newLine) const;
    std::shared_ptr<const LineStore> withChangedLine(LineId line, const QString& rawText) const;
    std::shared_ptr<const LineStore> withoutLine(LineId line) const;

    static std::shared_ptr<const LineStore> empty();

private:
    friend class LineStoreBuilder;
    const TextBlock& blockOf(SlotId slot, std::uint32_t* local) const;
    std::optional<LineId> lineOfChangedSlot(SlotId slot) const;

    // The loaded lines are in the first one or two (a big file read in two halves).
    std::vector<std::shared_ptr<const TextBlock>> FBlocks;
    std::uint32_t FLoadedCount = 0;
    std::uint32_t FNextId = 0;
    std::vector<LineId> FAppended;                         // ascending
    std::vector<LineId> FDeleted;                          // ascending
    std::vector<std::pair<LineId, SlotId>> FOverrides;     // by line
    std::vector<std::pair<SlotId, LineId>> FOverrideSlots; // by slot
};

// Result of reading a data file's text.
struct ParsedDataFile {
    QString Titel;
    std::shared_ptr<const LineStore> Store;
    std::vector<LineId> FileOrder; // entries: first line of each lower-case text
    std::vector<LineId> Sorted;    // the same, ordered by text
};

// Reads a data file's bytes: puts up to n bytes from offset on at to and says how many
// (0 at the end), or nullopt when reading failed. A big file is read by two threads at
// once, each in its own part of the file.
using ReadPiece =
    std::function<std::optional<std::size_t>(std::size_t offset, char* to, std::size_t n)>;

// How a file's text is parsed: a big one in two halves, each on its own core.
struct ParseOptions {
    // Smaller texts take one thread: below about 4 MiB a second one costs more than it
    // saves (a fresh thread's core has none of the texts in its caches).
    std::size_t TwoHalvesFrom = std::size_t{8} << 20;
    // Cores to count on; 0: as many as the machine has. One core parses in one piece.
    unsigned Cores = 0;
    // The second half begins with the first line that starts after this byte; nullopt:
    // after the middle byte.
    std::optional<std::size_t> SplitNear;
};

// Splits a file's text into title and lines, trims them, finds the entries and sorts
// them, reading the bytes in pieces so that the whole file is never held beside its
// texts. bytes and maxLines (the title counted) are what a survey of the file found;
// bytes beyond them are not read. utf8 false means Windows-1252 bytes. nullopt when the
// memory could not be had, reading failed, or the bytes no longer match the survey (more
// lines, UTF-8 no longer valid: the file changed while it was read).
std::optional<ParsedDataFile> ParseDataFile(const ReadPiece& read, std::size_t bytes,
                                            std::size_t maxLines, bool utf8,
                                            const ParseOptions& options = {});
// The same for a text held whole.
std::optional<ParsedDataFile> ParseDataFileText(std::string_view text, bool utf8,
                                                const ParseOptions& options = {});

// Ordinal comparison of two UTF-8 texts by their UTF-16 code units, as the entries are
// sorted (a character beyond U+FFFF sorts before one from U+E000 to U+FFFF).
int CompareUtf16Order(std::string_view a, std::string_view b);

} // namespace Kelvaro
