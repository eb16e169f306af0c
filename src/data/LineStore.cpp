/*
 * Holds the lines of a data file as versions that never change once made. A lookup goes from a
 * line id through the overrides to a slot, and from the slot to the block with its text. Line ids
 * and the slots of edits come from one counter, FNextId, so a line never changed has its own id as
 * its slot. An edit copies the lists, shares the old blocks and adds at most one block of one
 * slot. The lists must stay sorted, as the lookups search them by halves.
 */
#include "data/LineStore.h"

#include "data/LineStoreBuilder.h"
#include "data/TextCodec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

namespace Kelvaro {
namespace {

using B = LineStoreBuilder;

} // namespace

// The text must still be in lower case: the bits are flipped, so a second run would undo the
// first. With at = 70 and n = 10 only word 1 is visited (base 64): the first mask drops bits 0 to
// 5, the second keeps those below 16, and bit 6 changes text[0].
void TypedFromLower(const std::uint64_t* caseBits, std::size_t at, char* text, std::size_t n) {
    // A few bytes of a text are capitals: the set bits are visited, word by word.
    const std::size_t end = at + n;
    for (std::size_t word = at / 64; word * 64 < end; ++word) {
        std::uint64_t w = caseBits[word];
        const std::size_t base = word * 64;
        // Both tests also keep the shifts below 64, beyond which C++ leaves the result undefined.
        if (base < at)
            w &= ~std::uint64_t{0} << (at - base);
        if (end - base < 64)
            w &= (std::uint64_t{1} << (end - base)) - 1;
        for (; w != 0; w &= w - 1)
            text[base + static_cast<std::size_t>(std::countr_zero(w)) - at] ^= 0x20;
    }
}

// ---------------------------------------------------------------------------------------
// TextBlock

std::shared_ptr<const TextBlock> TextBlock::fromEdit(SlotId slot, const QString& rawText) {
    const QByteArray raw = rawText.toUtf8();
    std::size_t b = 0;
    const std::size_t len = trimmedBounds(std::string_view(raw.data(), raw.size()), &b);
    std::string lower;
    AppendLowerCaseUtf8(std::string_view(raw.data() + b, len), lower);
    // One byte more than each text, for the '\n' that the slot lengths subtract again. The two
    // texts have separate starts because lower case can take another number of bytes.
    auto block = B::makeBlock(slot, 1, len + 1, lower.size() + 1);
    std::memcpy(B::cs(*block).data(), raw.data() + b, len);
    B::cs(*block).data()[len] = '\n';
    std::memcpy(B::ic(*block).data(), lower.data(), lower.size());
    B::ic(*block).data()[lower.size()] = '\n';
    B::csStart(*block)[0] = 0;
    B::csStart(*block)[1] = static_cast<std::uint32_t>(len + 1);
    B::icStart(*block)[0] = 0;
    B::icStart(*block)[1] = static_cast<std::uint32_t>(lower.size() + 1);
    // Kept only when trimming took something away: " Ab " stores "Ab" with starts 0 and 3 and the
    // four typed characters as raw, while "Ab" needs no second copy.
    if (len != static_cast<std::size_t>(raw.size()))
        B::setRaw(*block, std::string(raw.data(), raw.size()));
    return block;
}

// The starts of the typed text serve for the lower-case buffer too, which holds only where both
// texts have equal lengths. cs() comes here only for blocks that keep case bits instead of typed
// text.
std::string_view TextBlock::typedInto(std::uint32_t local, std::string& room) const {
    const std::size_t from = FCsStart[local];
    const std::size_t n = FCsStart[local + 1] - from - 1;
    room.assign(FIc.data() + from, n);
    TypedFromLower(FCaseBits.data(), from, room.data(), n);
    return room;
}

std::size_t TextBlock::memoryBytes() const {
    std::size_t bytes = sizeof(TextBlock) + csData().size() + icData().size() +
                        (FCsStart.size() + FIcStart.size()) * sizeof(std::uint32_t) +
                        FCaseBits.size() * sizeof(std::uint64_t);
    // A block made by an edit may also keep the line exactly as typed.
    if (FRaw)
        bytes += FRaw->size();
    return bytes;
}

// ---------------------------------------------------------------------------------------
// LineStore

std::shared_ptr<const LineStore> LineStore::empty() {
    static const std::shared_ptr<const LineStore> none = std::make_shared<LineStore>();
    return none;
}

// The slot must exist in this store, as nothing checks it; an empty store has no block to give.
// The reference lives as long as a store that shares the block.
const TextBlock& LineStore::blockOf(SlotId slot, std::uint32_t* local) const {
    // The loaded blocks come first and hold almost every slot. Slots follow each other
    // without a gap from block to block.
    for (std::size_t i = 0; i < FBlocks.size() && i < 2; ++i) {
        const TextBlock& b = *FBlocks[i];
        if (slot < b.firstSlot() + b.count()) {
            *local = slot - b.firstSlot();
            return b;
        }
    }
    // Finds the first block that starts after the slot; the one before it holds the slot.
    auto it = std::upper_bound(FBlocks.begin(), FBlocks.end(), slot,
                               [](SlotId s, const auto& b) { return s < b->firstSlot(); });
    const TextBlock& b = **(it - 1);
    *local = slot - b.firstSlot();
    return b;
}

SlotId LineStore::slotOf(LineId line) const {
    if (FOverrides.empty())
        return line;
    auto it = std::lower_bound(FOverrides.begin(), FOverrides.end(), line,
                               [](const auto& o, LineId l) { return o.first < l; });
    return it != FOverrides.end() && it->first == line ? it->second : line;
}

std::string_view LineStore::cs(SlotId slot, std::string& room) const {
    std::uint32_t local;
    return blockOf(slot, &local).cs(local, room);
}

std::string_view LineStore::ic(SlotId slot) const {
    std::uint32_t local;
    return blockOf(slot, &local).ic(local);
}

std::string_view LineStore::lineText(LineId line, std::string& room) const {
    std::uint32_t local;
    return blockOf(slotOf(line), &local).raw(local, room);
}

std::size_t LineStore::lineSize(LineId line) const {
    std::uint32_t local;
    return blockOf(slotOf(line), &local).rawSize(local);
}

std::int32_t LineStore::positionOf(LineId line) const {
    std::size_t rank = line;
    if (line >= FLoadedCount)
        rank = FLoadedCount +
               static_cast<std::size_t>(std::lower_bound(FAppended.begin(), FAppended.end(), line) -
                                        FAppended.begin());
    if (!FDeleted.empty())
        rank -= static_cast<std::size_t>(std::lower_bound(FDeleted.begin(), FDeleted.end(), line) -
                                         FDeleted.begin());
    return static_cast<std::int32_t>(rank);
}

LineId LineStore::lineAt(std::uint32_t position) const {
    const auto idAt = [&](std::size_t v) -> LineId {
        return v < FLoadedCount ? static_cast<LineId>(v) : FAppended[v - FLoadedCount];
    };
    if (FDeleted.empty())
        return idAt(position);
    // v = position + (deleted ids up to id(v)) has one fixed point: the wanted line.
    std::size_t v = position;
    for (;;) {
        const std::size_t deleted = static_cast<std::size_t>(
            std::upper_bound(FDeleted.begin(), FDeleted.end(), idAt(v)) - FDeleted.begin());
        const std::size_t next = position + deleted;
        if (next == v)
            return idAt(v);
        v = next;
    }
}

std::optional<LineId> LineStore::lineOfChangedSlot(SlotId slot) const {
    if (!FOverrideSlots.empty()) {
        auto it = std::lower_bound(FOverrideSlots.begin(), FOverrideSlots.end(), slot,
                                   [](const auto& o, SlotId s) { return o.first < s; });
        if (it != FOverrideSlots.end() && it->first == slot)
            return it->second;
        // A slot that was a line's own text until the line was changed is dead.
        auto o = std::lower_bound(FOverrides.begin(), FOverrides.end(), slot,
                                  [](const auto& ov, LineId l) { return ov.first < l; });
        if (o != FOverrides.end() && o->first == slot)
            return std::nullopt;
    }
    // Slots of a line's own first text carry the line's id; slots made for changes that
    // were changed again are not lines.
    if (slot < FLoadedCount || std::binary_search(FAppended.begin(), FAppended.end(), slot))
        return slot;
    return std::nullopt;
}

std::shared_ptr<const LineStore> LineStore::withNewLine(const QString& rawText,
                                                        LineId* newLine) const {
    auto s = B::copy(*this);
    const LineId id = s->FNextId++;
    // The id doubles as the slot, so the new line needs no override, and the blocks stay in slot
    // order without a gap.
    s->FBlocks.push_back(TextBlock::fromEdit(id, rawText));
    s->FAppended.push_back(id);
    if (newLine)
        *newLine = id;
    return s;
}

std::shared_ptr<const LineStore> LineStore::withChangedLine(LineId line,
                                                            const QString& rawText) const {
    auto s = B::copy(*this);
    const SlotId slot = s->FNextId++;
    s->FBlocks.push_back(TextBlock::fromEdit(slot, rawText));
    auto o = std::lower_bound(s->FOverrides.begin(), s->FOverrides.end(), line,
                              [](const auto& ov, LineId l) { return ov.first < l; });
    if (o != s->FOverrides.end() && o->first == line) {
        const SlotId old = o->second;
        o->second = slot;
        // Always found: each override has its reverse pair, and both lists change together here.
        auto r = std::lower_bound(s->FOverrideSlots.begin(), s->FOverrideSlots.end(), old,
                                  [](const auto& ov, SlotId x) { return ov.first < x; });
        s->FOverrideSlots.erase(r);
    } else {
        s->FOverrides.insert(o, {line, slot});
    }
    // New slot ids are the largest so far: the reverse list stays sorted.
    s->FOverrideSlots.push_back({slot, line});
    return s;
}

// The line must not be deleted already: a second entry would be subtracted twice in lineCount()
// and positionOf(). Its text and overrides stay, and its id is not given out again.
std::shared_ptr<const LineStore> LineStore::withoutLine(LineId line) const {
    auto s = B::copy(*this);
    s->FDeleted.insert(std::lower_bound(s->FDeleted.begin(), s->FDeleted.end(), line), line);
    return s;
}

} // namespace Kelvaro
