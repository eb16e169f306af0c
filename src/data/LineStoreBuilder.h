#pragma once

#include "data/FastFind.h"
#include "data/LineStore.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Only for the code that makes line stores: the text storage, and the parse of a whole
// data file.
namespace Kelvaro {

// Builds text blocks; the only code that writes into them.
class LineStoreBuilder {
public:
    static std::shared_ptr<TextBlock> makeBlock(SlotId first, std::uint32_t count,
                                                std::size_t csCapacity, std::size_t icCapacity) {
        auto block = std::make_shared<TextBlock>();
        block->FFirstSlot = first;
        block->FCount = count;
        block->FCs = BigBuffer(csCapacity);
        block->FIc = BigBuffer(icCapacity);
        block->FCsStart = BigArray<std::uint32_t>(count + 1);
        block->FIcStart = BigArray<std::uint32_t>(count + 1);
        return block;
    }
    static bool valid(const TextBlock& b) {
        return b.FCs.valid() && b.FIc.valid() && b.FCsStart.valid() && b.FIcStart.valid();
    }
    static BigBuffer& cs(TextBlock& b) { return b.FCs; }
    static BigBuffer& ic(TextBlock& b) { return b.FIc; }
    static BigArray<std::uint32_t>& csStart(TextBlock& b) { return b.FCsStart; }
    static BigArray<std::uint32_t>& icStart(TextBlock& b) { return b.FIcStart; }
    static void setCount(TextBlock& b, std::uint32_t count) { b.FCount = count; }
    static void setFirstSlot(TextBlock& b, SlotId first) { b.FFirstSlot = first; }
    static void setRaw(TextBlock& b, std::string raw) { b.FRaw = std::move(raw); }
    // The texts as typed given up for the case bits, which tell them (see TypedFromLower).
    // The bits reach eight bytes beyond the lower-case texts: the bits of eight bytes from
    // any of their bytes on can be read at once.
    static void keepTypedAsBits(TextBlock& b, BigArray<std::uint64_t> bits) {
        b.FCaseBits = std::move(bits);
        b.FCs = BigBuffer();
        b.FTypedStored = false;
    }
    // Notes which bytes the lower case changed, where the characters of both texts stand
    // at the same places; a block without room for the bits does without them.
    static void markCaseBytes(TextBlock& b) {
        if (b.FIcStart.size() || b.FCount == 0 || b.FCaseBits.size())
            return; // the texts differ in length somewhere, or the bits are there
        const std::string_view cs = b.csData(), ic = b.icData();
        BigArray<std::uint64_t> bits((ic.size() + 63) / 64);
        if (bits.valid() && MarkChangedBytes(cs, ic, bits.data()))
            b.FCaseBits = std::move(bits);
    }
    static std::shared_ptr<LineStore> copy(const LineStore& s) {
        return std::make_shared<LineStore>(s);
    }
    static void setBlocks(LineStore& s, std::vector<std::shared_ptr<const TextBlock>> blocks,
                          std::uint32_t n) {
        s.FBlocks = std::move(blocks);
        s.FLoadedCount = n;
        s.FNextId = n;
    }
};

// The length of s without the bytes up to a blank on either side; begin gets the first
// byte kept.
inline std::size_t trimmedBounds(std::string_view s, std::size_t* begin) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 0x20)
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20)
        --e;
    *begin = b;
    return e - b;
}

} // namespace Kelvaro
