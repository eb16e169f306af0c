#include "data/EntrySort.h"

#include "platform/BigBuffer.h"
#include "platform/TwoThreads.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <span>

namespace Kelvaro {
namespace {

// UTF-16 order from UTF-8 bytes: the lead bytes of characters beyond U+FFFF (F0..F4)
// must sort before those of U+E000..U+FFFF (EE, EF). Continuation bytes never reach EE.
inline unsigned char orderByte(unsigned char c) {
    if (c < 0xEE)
        return c;
    if (c >= 0xF0)
        return static_cast<unsigned char>(c - 2); // F0..F4 -> EE..F2
    return static_cast<unsigned char>(c + 5);     // EE, EF -> F3, F4
}

// For each of the 256 patterns of eight case bits: bit 5 of the bytes they mark.
struct BitFiveMasks {
    std::uint64_t m[256];
    constexpr BitFiveMasks() : m() {
        for (int bits = 0; bits < 256; ++bits)
            for (int i = 0; i < 8; ++i)
                if (bits >> i & 1)
                    m[bits] |= std::uint64_t{0x20} << (8 * i);
    }
};
constexpr BitFiveMasks bitFive;

// What TypedFromLower clears in the eight bytes at..at + 7, as one word of them (the byte
// at at in its lowest byte): bit 5 of each byte whose case bit is set. A block's bits
// reach eight bytes beyond its texts.
std::uint64_t bitFiveMask(const std::uint64_t* caseBits, std::size_t at) {
    const std::size_t shift = at % 64;
    std::uint64_t w = caseBits[at / 64] >> shift;
    if (shift > 56)
        w |= caseBits[at / 64 + 1] << (64 - shift);
    return bitFive.m[w & 0xFF];
}

// The eight bytes of a text from offset on (offset < text.size()) as one word, the first
// in its lowest byte, zeros after the text's end.
std::uint64_t eightBytes(std::string_view text, std::size_t offset) {
    std::uint64_t w = 0;
    if (offset + 8 <= text.size()) {
        std::memcpy(&w, text.data() + offset, 8);
        return w;
    }
    for (std::size_t i = offset; i < text.size(); ++i)
        w |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * (i - offset));
    return w;
}

// The bytes of such a word that hold n bytes of text.
std::uint64_t byteMask(std::size_t n) {
    return n >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
}

// Eight bytes of a text (the first in the lowest byte, zeros after the text's end) as a
// number that orders like them.
std::uint64_t orderedKey(std::uint64_t w) {
    // Bytes from EE up need reordering; they are rare (characters from U+E000).
    const std::uint64_t high = w & (w << 1) & (w << 2) & 0x8080808080808080ull;
    if (!high)
        return __builtin_bswap64(w);
    std::uint64_t key = 0;
    for (int i = 0; i < 8; ++i)
        key = key << 8 | orderByte(static_cast<unsigned char>(w >> (8 * i)));
    return key;
}

// The texts as typed of the loaded lines. They lie in one block, or in two when a big
// file was read in two halves: then the second holds the lines from its first slot on.
// A block that keeps them as case bits has its lower-case texts read instead.
class LoadedTexts {
public:
    explicit LoadedTexts(const std::vector<std::shared_ptr<TextBlock>>& blocks) {
        for (std::size_t i = 0; i < blocks.size() && i < 2; ++i) {
            const TextBlock& b = *blocks[i];
            const std::string_view data = b.typedStored() ? b.csData() : b.icData();
            FData[i] = data.data();
            FBytes += data.size();
            FBits[i] = b.typedStored() ? nullptr : b.caseBits();
            FStarts[i] = b.csStarts();
            FFirst[i] = b.firstSlot();
        }
        if (blocks.size() > 1)
            FSecondFrom = blocks[1]->firstSlot();
    }

    std::size_t size(LineId line) const {
        const std::uint32_t* s = startOf(line);
        return s[1] - s[0] - 1;
    }
    // All bytes of the texts, line breaks counted.
    std::size_t bytes() const { return FBytes; }

    // Eight bytes of the line's text from offset on (a multiple of eight), as a number
    // that orders like them; count such numbers of the following bytes go to keys.
    template <std::size_t Count>
    void keys(LineId line, std::size_t offset, std::uint64_t (&out)[Count]) const {
        const std::size_t half = halfOf(line);
        const std::uint32_t* s = startOf(line);
        const std::string_view text(FData[half] + s[0], s[1] - s[0] - 1);
        for (std::size_t k = 0; k < Count; ++k, offset += 8) {
            if (offset >= text.size()) {
                out[k] = 0;
                continue;
            }
            std::uint64_t w = eightBytes(text, offset);
            if (FBits[half])
                w ^= bitFiveMask(FBits[half], s[0] + offset) & byteMask(text.size() - offset);
            out[k] = orderedKey(w);
        }
    }
    std::uint64_t key(LineId line, std::size_t offset) const {
        std::uint64_t k[1];
        keys(line, offset, k);
        return k[0];
    }

    // A line's text is far from the last one's once sorted: its start and then its bytes
    // are fetched from memory well before they are needed, in two steps.
    void prefetchStart(LineId line) const { __builtin_prefetch(startOf(line)); }
    void prefetchText(LineId line, std::size_t offset) const {
        const std::size_t half = halfOf(line);
        const std::size_t at = *startOf(line) + offset;
        __builtin_prefetch(FData[half] + at);
        if (FBits[half])
            __builtin_prefetch(FBits[half] + at / 64);
    }

private:
    // Without a branch: the lines of both halves mix once sorted.
    std::size_t halfOf(LineId line) const { return line >= FSecondFrom; }
    const std::uint32_t* startOf(LineId line) const {
        const std::size_t i = halfOf(line);
        return FStarts[i] + (line - FFirst[i]);
    }

    const char* FData[2] = {};
    const std::uint64_t* FBits[2] = {};
    const std::uint32_t* FStarts[2] = {};
    LineId FFirst[2] = {};
    LineId FSecondFrom = ~LineId{0};
    std::size_t FBytes = 0;
};

// Twelve bytes, not sixteen: there is one for each entry. The key is kept as two halves
// so that nothing is misaligned.
struct Keyed {
    std::uint32_t keyHigh, keyLow;
    LineId line;

    std::uint64_t key() const { return std::uint64_t{keyHigh} << 32 | keyLow; }
    void setKey(std::uint64_t k) {
        keyHigh = static_cast<std::uint32_t>(k >> 32);
        keyLow = static_cast<std::uint32_t>(k);
    }
};

// The keys of the 32 bytes of text after the first eight, made for each line while the
// texts are read in their order. Most entries of a list share their first eight bytes
// with others ("Müller, ") and differ in the next 32 ("Hans, Bahnhofstraße 12"): once
// sorted, the entries' texts lie far apart, and a fetch of a text from memory costs far
// more than a sort of many keys. The tails spare nearly all of those fetches.
constexpr std::size_t TailWords = 4;
constexpr std::size_t TailFrom = 8, TailEnd = TailFrom + 8 * TailWords; // bytes of text
using TailKeys = std::array<std::uint64_t, TailWords>;

// Where the keys of the entries' texts come from: the tails for their bytes, if there
// are tails, else the texts themselves.
class SortKeys {
public:
    SortKeys(const LoadedTexts& texts, const TailKeys* tails) : FTexts(texts), FTails(tails) {}

    const LoadedTexts& texts() const { return FTexts; }
    // The tails, or nullptr.
    const TailKeys* tails() const { return FTails; }
    bool inTails(std::size_t offset) const {
        return FTails && offset >= TailFrom && offset < TailEnd;
    }
    // The key of the eight bytes from offset on (a multiple of eight).
    std::uint64_t key(LineId line, std::size_t offset) const {
        return inTails(offset) ? FTails[line][(offset - TailFrom) / 8] : FTexts.key(line, offset);
    }

private:
    const LoadedTexts& FTexts;
    const TailKeys* FTails;
};

// Entries whose texts are equal up to offset and are still to be sorted from there on.
struct Run {
    std::size_t begin, end, offset;
};

// What the keys of an entry a little ahead need is fetched from memory meanwhile: its
// tail, or its text's start and then its bytes, in two steps.
constexpr std::size_t FetchAhead = 16;
void fetchAhead(std::span<const Keyed> run, std::size_t i, const SortKeys& keys,
                std::size_t offset) {
    if (keys.inTails(offset)) {
        if (i + FetchAhead < run.size())
            __builtin_prefetch(&keys.tails()[run[i + FetchAhead].line]);
        return;
    }
    if (i + 2 * FetchAhead < run.size())
        keys.texts().prefetchStart(run[i + 2 * FetchAhead].line);
    if (i + FetchAhead < run.size())
        keys.texts().prefetchText(run[i + FetchAhead].line, offset);
}

// Sorts a run on the eight bytes of text from its offset on, their keys in place of the
// last ones; pushes the runs still equal after them. At offset 0 the keys are there, and
// longest is the longest of the texts.
void sortRunByKey(std::span<Keyed> keyed, const Run& r, const SortKeys& keys, std::size_t longest,
                  std::vector<Run>& runs) {
    const std::span<Keyed> run = keyed.subspan(r.begin, r.end - r.begin);
    if (r.offset > 0) {
        // Tails give no lengths: their runs end where the keys differ.
        const bool tail = keys.inTails(r.offset);
        longest = tail ? ~std::size_t{0} : 0;
        for (std::size_t i = 0; i < run.size(); ++i) {
            fetchAhead(run, i, keys, r.offset);
            if (!tail)
                longest = std::max(longest, keys.texts().size(run[i].line));
            run[i].setKey(keys.key(run[i].line, r.offset));
        }
    }
    std::sort(run.begin(), run.end(),
              [](const Keyed& a, const Keyed& b) { return a.key() < b.key(); });
    // Equal keys with text left beyond them need the next eight bytes. Texts are distinct,
    // so only texts that end here are equal up to their end, and at most one of them can
    // end (the shorter one sorts first via padding 0). Never beyond the longest text:
    // equal texts would go round for ever.
    if (r.offset + 8 >= longest)
        return;
    for (std::size_t i = r.begin; i < r.end;) {
        std::size_t j = i + 1;
        while (j < r.end && keyed[j].key() == keyed[i].key())
            ++j;
        if (j - i > 1)
            runs.push_back({i, j, r.offset + 8});
        i = j;
    }
}

// Sorts entries by their texts: a sort on numbers made of their first eight bytes, then
// each run of equal numbers again on the next bytes, as numbers too. Comparing numbers
// is far cheaper than comparing texts. The entries come with the keys of their first
// eight bytes; longest is the longest of their texts.
void sortByText(std::span<Keyed> keyed, const SortKeys& keys, std::size_t longest) {
    std::vector<Run> runs;
    sortRunByKey(keyed, {0, keyed.size(), 0}, keys, longest, runs);
    while (!runs.empty()) {
        const Run r = runs.back();
        runs.pop_back();
        sortRunByKey(keyed, r, keys, 0, runs);
    }
}

// The entries sorted by text; a big list on two threads: the entries are parted by their
// first eight bytes around a sampled middle, and each part is sorted on its own thread.
// All entries with equal first bytes land in one part, so the parts follow each other.
std::vector<LineId> sortedEntries(const std::vector<LineId>& entries, const LoadedTexts& texts) {
    const std::size_t n = entries.size();
    BigArray<Keyed> keyedBlock(n, BigBuffer::Pages::Huge);
    if (!keyedBlock.valid())
        throw std::bad_alloc();
    const std::span<Keyed> keyed(keyedBlock.data(), n);
    // Tails where their memory is small beside the texts': for texts of 72 bytes and more
    // on average. Then even while it sorts, a load holds less than twice the file's size
    // in memory (texts and their case bits, starts, keys, tails). The sort does without
    // them for shorter texts and where the memory is not to be had.
    const std::size_t lines = n ? *std::max_element(entries.begin(), entries.end()) + 1 : 0;
    BigArray<TailKeys> tailBlock;
    if (lines * sizeof(TailKeys) * 9 <= texts.bytes() * 4)
        tailBlock = BigArray<TailKeys>(lines, BigBuffer::Pages::Huge);
    TailKeys* const tails = tailBlock.valid() ? tailBlock.data() : nullptr;
    // The keys of [from, to), read in the texts' order; returns the longest text there.
    const auto keyRange = [&](std::size_t from, std::size_t to) {
        std::size_t most = 0;
        for (std::size_t i = from; i < to; ++i) {
            const LineId line = entries[i];
            most = std::max(most, texts.size(line));
            keyed[i].line = line;
            if (tails) {
                std::uint64_t k[1 + TailWords];
                texts.keys(line, 0, k);
                keyed[i].setKey(k[0]);
                std::copy(k + 1, k + 1 + TailWords, tails[line].begin());
            } else {
                keyed[i].setKey(texts.key(line, 0));
            }
        }
        return most;
    };
    const SortKeys keys(texts, tails);
    constexpr std::size_t TwoThreadsFrom = 1 << 16;
    if (n < TwoThreadsFrom) {
        sortByText(keyed, keys, keyRange(0, n));
    } else {
        // Each half of the blocks' fresh pages is touched by its own core.
        std::size_t front = 0, back = 0;
        OnTwoThreads([&] { front = keyRange(0, n / 2); }, [&] { back = keyRange(n / 2, n); });
        const std::size_t longest = std::max(front, back);
        std::vector<std::uint64_t> sample;
        for (std::size_t i = 0; i < n; i += n / 1023)
            sample.push_back(keyed[i].key());
        std::nth_element(sample.begin(),
                         sample.begin() + static_cast<std::ptrdiff_t>(sample.size() / 2),
                         sample.end());
        const std::uint64_t middle = sample[sample.size() / 2];
        auto split = std::partition(keyed.begin(), keyed.end(),
                                    [middle](const Keyed& k) { return k.key() <= middle; });
        if (split == keyed.end()) // the middle is the largest key: part before it instead
            split = std::partition(keyed.begin(), keyed.end(),
                                   [middle](const Keyed& k) { return k.key() < middle; });
        const auto at = static_cast<std::size_t>(split - keyed.begin());
        OnTwoThreads([&] { sortByText(keyed.first(at), keys, longest); },
                     [&] { sortByText(keyed.subspan(at), keys, longest); });
    }
    tailBlock = BigArray<TailKeys>();
    // The lines to the front of the block and the rest of it given back before they are
    // copied out: the sorted lines never take memory beside all the keys.
    char* const front = reinterpret_cast<char*>(keyedBlock.data());
    for (std::size_t i = 0; i < n; ++i)
        std::memcpy(front + i * sizeof(LineId), &keyed[i].line, sizeof(LineId));
    keyedBlock.shrink((n * sizeof(LineId) + sizeof(Keyed) - 1) / sizeof(Keyed));
    std::vector<LineId> sorted(n);
    if (n > 0)
        std::memcpy(sorted.data(), front, n * sizeof(LineId));
    return sorted;
}

} // namespace

int CompareUtf16Order(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    const std::size_t at = [&] {
        const void* pa = a.data();
        const void* pb = b.data();
        if (n == 0 || std::memcmp(pa, pb, n) == 0)
            return n;
        std::size_t i = 0;
        while (a[i] == b[i])
            ++i;
        return i;
    }();
    if (at == n)
        return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
    const unsigned char x = orderByte(static_cast<unsigned char>(a[at]));
    const unsigned char y = orderByte(static_cast<unsigned char>(b[at]));
    return x < y ? -1 : 1;
}

std::vector<LineId> SortedEntries(const std::vector<LineId>& entries,
                                  const std::vector<std::shared_ptr<TextBlock>>& loadedBlocks) {
    return sortedEntries(entries, LoadedTexts(loadedBlocks));
}

} // namespace Kelvaro
