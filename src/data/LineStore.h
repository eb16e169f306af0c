#pragma once

#include "platform/BigBuffer.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvaro {

// Every text of a data file lives in text blocks: a "slot" is one text, held as UTF-8
// in lower case and as written (trimmed), each followed by '\n' so that a block can be
// scanned as a whole; most blocks read from a file keep the text as written only as the
// bits that tell it from the lower case. Blocks never change once built; edits add small
// blocks and new line stores that share all old blocks.
using SlotId = std::uint32_t;
using LineId = std::uint32_t;

// Every byte that the lower case changes in most texts (A..Z, and the letters of
// U+00C0..U+00DE and many more in their last byte) differs from its lower-case byte
// only in bit 5, which the lower case set. Clears bit 5 of the n bytes at text where
// the case bits (as TextBlock::caseBits) of bytes at..at + n are set: a lower-case text
// becomes the text as typed.
void TypedFromLower(const std::uint64_t* caseBits, std::size_t at, char* text, std::size_t n);

// Whether a byte as typed that differs from its lower-case byte differs as the case bits
// can tell: only in bit 5, which the lower-case byte has.
constexpr bool DiffersInBitFive(unsigned char typed, unsigned char lower) {
    return (typed ^ lower) == 0x20 && (lower & 0x20) != 0;
}

class TextBlock {
public:
    // One slot made from a text as the user typed it (New, Change): trimmed for the
    // entry, while the line keeps the text exactly as given.
    static std::shared_ptr<const TextBlock> fromEdit(SlotId slot, const QString& rawText);

    SlotId firstSlot() const { return FFirstSlot; }
    std::uint32_t count() const { return FCount; }

    // The text as typed. A block whose texts as typed are not stored (typedStored())
    // writes it into room; the view is good while room is unchanged.
    std::string_view cs(std::uint32_t local, std::string& room) const {
        if (FTypedStored)
            return {FCs.data() + FCsStart[local], FCsStart[local + 1] - FCsStart[local] - 1};
        return typedInto(local, room);
    }
    std::string_view ic(std::uint32_t local) const {
        const std::uint32_t* starts = icStarts();
        return {FIc.data() + starts[local], starts[local + 1] - starts[local] - 1};
    }
    // The line as stored in the file: the trimmed text, unless an edit gave more.
    std::string_view raw(std::uint32_t local, std::string& room) const {
        return FRaw ? std::string_view(*FRaw) : cs(local, room);
    }
    // Its length, without making the text.
    std::size_t rawSize(std::uint32_t local) const {
        return FRaw ? FRaw->size() : FCsStart[local + 1] - FCsStart[local] - 1;
    }

    // Whether the texts as typed are stored beside the lower-case ones. A block read from
    // a file keeps only its lower-case texts and its case bits where every changed byte
    // differs only in bit 5 (see TypedFromLower): then csData() is empty.
    bool typedStored() const { return FTypedStored; }

    // Whole buffers and slot starts, for scanning (count() + 1 starts each).
    std::string_view csData() const {
        return FTypedStored ? std::string_view(FCs.data(), FCsStart[FCount]) : std::string_view();
    }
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

    // The bytes the block holds, for accounting.
    std::size_t memoryBytes() const;

private:
    friend class LineStoreBuilder;
    std::string_view typedInto(std::uint32_t local, std::string& room) const;

    SlotId FFirstSlot = 0;
    std::uint32_t FCount = 0;
    bool FTypedStored = true;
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
    // Texts as typed are written into room where a block does not store them (see
    // TextBlock::cs).
    std::string_view cs(SlotId slot, std::string& room) const;
    std::string_view ic(SlotId slot) const;
    // The line as it is written back, and its length.
    std::string_view lineText(LineId line, std::string& room) const;
    std::size_t lineSize(LineId line) const;
    std::string_view entryCs(LineId line, std::string& room) const {
        return cs(slotOf(line), room);
    }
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

} // namespace Kelvaro
