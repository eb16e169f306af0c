#include "data/LineStore.h"

#include "data/FastFind.h"
#include "data/TextCodec.h"
#include "data/TwoThreads.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <optional>
#include <span>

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
    static void setRaw(TextBlock& b, std::string raw) { b.FRaw = std::move(raw); }
    // Notes which bytes the lower case changed, where the characters of both texts stand
    // at the same places; a block without room for the bits does without them.
    static void markCaseBytes(TextBlock& b) {
        if (b.FIcStart.size() || b.FCount == 0)
            return; // the texts differ in length somewhere
        const std::string_view cs = b.csData(), ic = b.icData();
        BigArray<std::uint64_t> bits((ic.size() + 63) / 64);
        if (bits.valid() && MarkChangedBytes(cs, ic, bits.data()))
            b.FCaseBits = std::move(bits);
    }
    static std::shared_ptr<LineStore> copy(const LineStore& s) {
        return std::make_shared<LineStore>(s);
    }
    static void setBlocks(LineStore& s, std::shared_ptr<const TextBlock> block, std::uint32_t n) {
        s.FBlocks = {std::move(block)};
        s.FLoadedCount = n;
        s.FNextId = n;
    }
};

namespace {

using B = LineStoreBuilder;

std::size_t trimmedBounds(std::string_view s, std::size_t* begin) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 0x20)
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20)
        --e;
    *begin = b;
    return e - b;
}

// Lower-case and upper-case ASCII in one table: the common case of the hot loops.
struct AsciiLower {
    unsigned char t[128];
    constexpr AsciiLower() : t() {
        for (int i = 0; i < 128; ++i)
            t[i] = static_cast<unsigned char>(i >= 'A' && i <= 'Z' ? i + 32 : i);
    }
};
constexpr AsciiLower asciiLower;

// Writes the text of one line (UTF-8 or Windows-1252 input) as UTF-8 and in lower case.
// Returns the bytes written to cs and ic.
template <bool Utf8>
void convertLine(const unsigned char* p, const unsigned char* end, char*& cs, char*& ic) {
    while (p < end) {
        // Runs of ASCII eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ull)
                break;
            std::memcpy(cs, p, 8);
            // Upper-case letters A..Z get bit 5 set; everything else stays.
            const std::uint64_t heptets = word & 0x7F7F7F7F7F7F7F7Full;
            const std::uint64_t geA = heptets + 0x3F3F3F3F3F3F3F3Full; // >= 'A' sets bit 7
            const std::uint64_t gtZ = heptets + 0x2525252525252525ull; // > 'Z' sets bit 7
            const std::uint64_t upper = geA & ~gtZ & 0x8080808080808080ull;
            const std::uint64_t lowered = word | (upper >> 2);
            std::memcpy(ic, &lowered, 8);
            p += 8, cs += 8, ic += 8;
        }
        if (p >= end)
            break;
        const unsigned char c = *p;
        if (c < 0x80) {
            *cs++ = static_cast<char>(c);
            *ic++ = static_cast<char>(asciiLower.t[c]);
            ++p;
            continue;
        }
        char32_t ch;
        if constexpr (Utf8) {
            const unsigned char* start = p;
            ch = DecodeUtf8(p);
            std::memcpy(cs, start, static_cast<std::size_t>(p - start));
            cs += p - start;
        } else {
            ch = Cp1252ToUnicode(c);
            cs += EncodeUtf8(ch, cs);
            ++p;
        }
        ic += WriteLowerCaseUtf8(ch, ic);
    }
}

std::uint64_t mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

std::uint64_t hashBytes(std::string_view s) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        h = mix(h ^ w);
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, s.data() + i, s.size() - i);
    return mix(h ^ tail ^ (static_cast<std::uint64_t>(s.size()) << 56));
}

// UTF-16 order from UTF-8 bytes: the lead bytes of characters beyond U+FFFF (F0..F4)
// must sort before those of U+E000..U+FFFF (EE, EF). Continuation bytes never reach EE.
inline unsigned char orderByte(unsigned char c) {
    if (c < 0xEE)
        return c;
    if (c >= 0xF0)
        return static_cast<unsigned char>(c - 2); // F0..F4 -> EE..F2
    return static_cast<unsigned char>(c + 5);     // EE, EF -> F3, F4
}

// Eight bytes of a text from offset on, as a number that orders like the text.
std::uint64_t sortKey(std::string_view s, std::size_t offset) {
    if (offset + 8 <= s.size()) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + offset, 8);
        // Bytes from EE up need reordering; they are rare (characters from U+E000).
        const std::uint64_t high = w & (w << 1) & (w << 2) & 0x8080808080808080ull;
        if (!high)
            return __builtin_bswap64(w);
    }
    std::uint64_t key = 0;
    for (std::size_t i = offset; i < offset + 8; ++i) {
        key <<= 8;
        if (i < s.size())
            key |= orderByte(static_cast<unsigned char>(s[i]));
    }
    return key;
}

// The texts as typed of the loaded lines, for the sort.
class LoadedTexts {
public:
    explicit LoadedTexts(const TextBlock& block)
        : FData(block.csData().data()), FStarts(block.csStarts()) {}

    std::string_view cs(LineId line) const {
        const std::uint32_t* s = FStarts + line;
        return {FData + s[0], s[1] - s[0] - 1};
    }

    // A line's text is far from the last one's once sorted: its start and then its bytes
    // are fetched from memory well before they are needed, in two steps.
    void prefetchStart(LineId line) const { __builtin_prefetch(FStarts + line); }
    void prefetchText(LineId line, std::size_t offset) const {
        __builtin_prefetch(FData + FStarts[line] + offset);
    }

private:
    const char* FData;
    const std::uint32_t* FStarts;
};

// Twelve bytes, not sixteen: a million of them are the biggest block a load needs
// beside the texts. The key is kept as two halves so that nothing is misaligned.
struct Keyed {
    std::uint32_t keyHigh, keyLow;
    LineId line;

    std::uint64_t key() const { return std::uint64_t{keyHigh} << 32 | keyLow; }
    void setKey(std::uint64_t k) {
        keyHigh = static_cast<std::uint32_t>(k >> 32);
        keyLow = static_cast<std::uint32_t>(k);
    }
};

// Sorts entries by their texts eight bytes at a time: a sort on numbers, then each run
// of equal numbers again on the next eight bytes. Many entries of a list share their
// first bytes ("Müller, "), and comparing numbers is far cheaper than comparing texts.
// The entries come with the keys of their first eight bytes; longest is the longest of
// their texts.
void sortByText(std::span<Keyed> keyed, const LoadedTexts& texts, std::size_t longest) {
    struct Run {
        std::size_t begin, end, offset;
    };
    std::vector<Run> runs{{0, keyed.size(), 0}};
    const auto byKey = [](const Keyed& a, const Keyed& b) { return a.key() < b.key(); };
    while (!runs.empty()) {
        const Run r = runs.back();
        runs.pop_back();
        if (r.offset > 0) {
            longest = 0;
            constexpr std::size_t Ahead = 16;
            for (std::size_t i = r.begin; i < r.end; ++i) {
                if (i + 2 * Ahead < r.end)
                    texts.prefetchStart(keyed[i + 2 * Ahead].line);
                if (i + Ahead < r.end)
                    texts.prefetchText(keyed[i + Ahead].line, r.offset);
                const std::string_view text = texts.cs(keyed[i].line);
                longest = std::max(longest, text.size());
                keyed[i].setKey(sortKey(text, r.offset));
            }
        }
        std::sort(keyed.begin() + static_cast<std::ptrdiff_t>(r.begin),
                  keyed.begin() + static_cast<std::ptrdiff_t>(r.end), byKey);
        for (std::size_t i = r.begin; i < r.end;) {
            std::size_t j = i + 1;
            while (j < r.end && keyed[j].key() == keyed[i].key())
                ++j;
            // Equal keys with text left beyond them need the next eight bytes. Texts
            // are distinct, so only texts that end here are equal up to their end, and
            // at most one of them can end (the shorter one sorts first via padding 0).
            // Never beyond the longest text: equal texts would go round for ever.
            if (j - i > 1 && r.offset + 8 < longest)
                runs.push_back({i, j, r.offset + 8});
            i = j;
        }
    }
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

// ---------------------------------------------------------------------------------------
// TextBlock

std::shared_ptr<const TextBlock> TextBlock::fromEdit(SlotId slot, const QString& rawText) {
    const QByteArray raw = rawText.toUtf8();
    std::size_t b = 0;
    const std::size_t len = trimmedBounds(std::string_view(raw.data(), raw.size()), &b);
    std::string lower;
    AppendLowerCaseUtf8(std::string_view(raw.data() + b, len), lower);
    auto block = B::makeBlock(slot, 1, len + 1, lower.size() + 1);
    std::memcpy(B::cs(*block).data(), raw.data() + b, len);
    B::cs(*block).data()[len] = '\n';
    std::memcpy(B::ic(*block).data(), lower.data(), lower.size());
    B::ic(*block).data()[lower.size()] = '\n';
    B::csStart(*block)[0] = 0;
    B::csStart(*block)[1] = static_cast<std::uint32_t>(len + 1);
    B::icStart(*block)[0] = 0;
    B::icStart(*block)[1] = static_cast<std::uint32_t>(lower.size() + 1);
    if (len != static_cast<std::size_t>(raw.size()))
        B::setRaw(*block, std::string(raw.data(), raw.size()));
    return block;
}

// ---------------------------------------------------------------------------------------
// LineStore

std::shared_ptr<const LineStore> LineStore::empty() {
    static const std::shared_ptr<const LineStore> none = std::make_shared<LineStore>();
    return none;
}

const TextBlock& LineStore::blockOf(SlotId slot, std::uint32_t* local) const {
    // The loaded block comes first and holds almost every slot.
    if (!FBlocks.empty() && slot < FBlocks[0]->firstSlot() + FBlocks[0]->count()) {
        *local = slot - FBlocks[0]->firstSlot();
        return *FBlocks[0];
    }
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

std::string_view LineStore::cs(SlotId slot) const {
    std::uint32_t local;
    return blockOf(slot, &local).cs(local);
}

std::string_view LineStore::ic(SlotId slot) const {
    std::uint32_t local;
    return blockOf(slot, &local).ic(local);
}

std::string_view LineStore::lineText(LineId line) const {
    std::uint32_t local;
    return blockOf(slotOf(line), &local).raw(local);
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

std::shared_ptr<const LineStore> LineStore::withoutLine(LineId line) const {
    auto s = B::copy(*this);
    s->FDeleted.insert(std::lower_bound(s->FDeleted.begin(), s->FDeleted.end(), line), line);
    return s;
}

// ---------------------------------------------------------------------------------------
// Parsing a whole data file

namespace {

// Finds the end of the line starting at p: the next CR or LF.
const char* lineEnd(const char* p, const char* end) {
    while (end - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        // A byte is CR or LF when it equals 0x0D or 0x0A; both are below 0x0E, so first
        // find bytes below 0x0E cheaply and check them one by one.
        const std::uint64_t low = (w - 0x0E0E0E0E0E0E0E0Eull) & ~w & 0x8080808080808080ull;
        if (low) {
            const char* q = p + (__builtin_ctzll(low) >> 3);
            for (; q < p + 8; ++q)
                if (*q == '\n' || *q == '\r')
                    return q;
        }
        p += 8;
    }
    while (p < end && *p != '\n' && *p != '\r')
        ++p;
    return p;
}

const char* skipBreak(const char* q, const char* end) {
    if (q < end && *q == '\r')
        return (q + 1 < end && q[1] == '\n') ? q + 2 : q + 1;
    return q < end ? q + 1 : q;
}

template <bool Utf8> QString titleOf(const char* p, const char* e) {
    std::size_t b;
    const std::size_t len = trimmedBounds(std::string_view(p, static_cast<std::size_t>(e - p)), &b);
    if constexpr (Utf8)
        return QString::fromUtf8(p + b, static_cast<qsizetype>(len));
    QString titel(static_cast<qsizetype>(len), Qt::Uninitialized);
    for (std::size_t i = 0; i < len; ++i)
        titel[static_cast<qsizetype>(i)] =
            QChar(Cp1252ToUnicode(static_cast<unsigned char>(p[b + i])));
    return titel;
}

// The entries sorted by text; a big list on two threads: the entries are parted by their
// first eight bytes around a sampled middle, and each part is sorted on its own thread.
// All entries with equal first bytes land in one part, so the parts follow each other.
std::vector<LineId> sortedEntries(const std::vector<LineId>& entries, const LoadedTexts& texts) {
    const std::size_t n = entries.size();
    // The biggest block a load needs beside the texts: whole huge pages, touched faster.
    BigArray<Keyed> keyedBlock(n, BigBuffer::Pages::Huge);
    if (!keyedBlock.valid())
        throw std::bad_alloc();
    const std::span<Keyed> keyed(keyedBlock.data(), n);
    std::size_t longest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view text = texts.cs(entries[i]);
        longest = std::max(longest, text.size());
        keyed[i].line = entries[i];
        keyed[i].setKey(sortKey(text, 0));
    }
    constexpr std::size_t TwoThreadsFrom = 1 << 16;
    if (n < TwoThreadsFrom) {
        sortByText(keyed, texts, longest);
    } else {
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
        OnTwoThreads([&] { sortByText(keyed.first(at), texts, longest); },
                     [&] { sortByText(keyed.subspan(at), texts, longest); });
    }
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

// Builds the block of a loaded file line by line: each line trimmed, as written and in
// lower case, and the entries (the first line of each lower-case text) in file order.
template <bool Utf8> class LoadedBlockWriter {
public:
    // Room for a file of the given size and at most maxLines lines (the title counted).
    bool reserve(std::size_t bytes, std::size_t maxLines) {
        const std::size_t growth = Utf8 ? 1 : 3; // a Windows-1252 byte: up to 3 UTF-8 bytes
        const std::size_t csCap = bytes * growth + maxLines;
        const std::size_t icCap = bytes * growth * 3 / 2 + maxLines + 16;
        if (csCap > 0xFFFF0000ull || icCap > 0xFFFF0000ull)
            return false; // offsets are 32 bits
        FMaxLines = maxLines;
        FBlock = B::makeBlock(0, static_cast<std::uint32_t>(maxLines), csCap, icCap);
        if (!B::valid(*FBlock))
            return false;
        FCs0 = FCs = B::cs(*FBlock).data();
        FIc0 = FIc = B::ic(*FBlock).data();
        FCsStart = B::csStart(*FBlock).data();
        FIcStart = B::icStart(*FBlock).data();
        // Lines are numbered below maxLines; the bits above them in a table entry hold
        // part of the text's hash.
        FLineMask = static_cast<std::uint32_t>((std::uint64_t{1} << std::bit_width(maxLines)) - 1);
        std::size_t tableSize = 1024;
        while (tableSize / 4 * 3 < maxLines)
            tableSize <<= 1;
        FTable = BigArray<std::uint32_t>(tableSize);
        if (!FTable.valid())
            return false;
        std::memset(FTable.data(), 0, tableSize * sizeof(std::uint32_t));
        FMask = tableSize - 1;
        FEntries.reserve(maxLines);
        return true;
    }

    // One line's bytes, line break excluded. False when the bytes do not fit what was
    // reserved for them or are no valid UTF-8 (the file changed while it was read).
    bool add(const char* p, const char* e) {
        if (FLine + 1 >= FMaxLines)
            return false;
        std::size_t b;
        const std::size_t len =
            trimmedBounds(std::string_view(p, static_cast<std::size_t>(e - p)), &b);
        if constexpr (Utf8) {
            if (!IsValidUtf8(std::string_view(p + b, len)))
                return false;
        }
        const auto csAt = static_cast<std::uint32_t>(FCs - FCs0);
        const auto icAt = static_cast<std::uint32_t>(FIc - FIc0);
        FCsStart[FLine] = csAt;
        const auto* from = reinterpret_cast<const unsigned char*>(p + b);
        convertLine<Utf8>(from, from + len, FCs, FIc);
        noteIcStart(icAt, csAt);
        const std::string_view lower(FIc0 + icAt, static_cast<std::size_t>(FIc - FIc0) - icAt);
        *FCs++ = '\n';
        *FIc++ = '\n';
        ++FLine;
        if (len > 0)
            queueEntry(lower, FLine - 1);
        return true;
    }

    ParsedDataFile finish(QString titel) {
        ParsedDataFile result;
        result.Titel = std::move(titel);
        result.Store = LineStore::empty();
        if (FLine == 0)
            return result;
        FCsStart[FLine] = static_cast<std::uint32_t>(FCs - FCs0);
        noteIcStart(static_cast<std::uint32_t>(FIc - FIc0), FCsStart[FLine]);
        for (; FTested < FQueued; ++FTested)
            addEntry(FQueue[FTested % QueueLength]);
        FTable = BigArray<std::uint32_t>();
        B::setCount(*FBlock, FLine);
        B::cs(*FBlock).shrink(static_cast<std::size_t>(FCs - FCs0));
        B::ic(*FBlock).shrink(static_cast<std::size_t>(FIc - FIc0));
        B::csStart(*FBlock).shrink(FLine + 1);
        if (FSharedStarts)
            B::icStart(*FBlock) = BigArray<std::uint32_t>(); // the same as the other one
        else
            B::icStart(*FBlock).shrink(FLine + 1);

        result.Sorted = sortedEntries(FEntries, LoadedTexts(*FBlock));
        result.FileOrder = std::move(FEntries);
        B::markCaseBytes(*FBlock); // the sort's memory is gone before the bits take theirs

        auto store = std::make_shared<LineStore>();
        B::setBlocks(*store, std::move(FBlock), FLine);
        result.Store = std::move(store);
        return result;
    }

private:
    // The lower-case texts take as many bytes as the texts themselves nearly always (in
    // Windows-1252 always), and then both share one list of starts: the second list is
    // written only from the first line where they differ.
    void noteIcStart(std::uint32_t icAt, std::uint32_t csAt) {
        if (FSharedStarts && icAt == csAt)
            return;
        if (FSharedStarts) {
            std::memcpy(FIcStart, FCsStart, FLine * sizeof(std::uint32_t));
            FSharedStarts = false;
        }
        FIcStart[FLine] = icAt;
    }

    // Duplicate test on the lower-case texts: an open-addressing table, at most three
    // quarters full, of line + 1 tagged with hash bits: a probe looks at a text only
    // when the tags agree, and seldom in vain.
    std::uint32_t tagOf(std::uint64_t hash) const {
        return static_cast<std::uint32_t>(hash >> 32) & ~FLineMask;
    }
    std::uint32_t lineIn(std::uint32_t entry) const { return (entry & FLineMask) - 1; }

    // A line waits for its test until a few more lines are written: meanwhile its place
    // in the table, far from the last line's, is fetched from memory. The lines are
    // tested in file order all the same.
    struct Queued {
        std::string_view lower;
        std::uint64_t hash;
        std::uint32_t line;
    };
    static constexpr std::size_t QueueLength = 16;

    void queueEntry(std::string_view lower, std::uint32_t line) {
        if (FQueued - FTested == QueueLength)
            addEntry(FQueue[FTested++ % QueueLength]);
        const std::uint64_t hash = hashBytes(lower);
        __builtin_prefetch(&FTable[hash & FMask]);
        FQueue[FQueued++ % QueueLength] = {lower, hash, line};
    }

    void addEntry(const Queued& q) {
        const std::uint32_t tag = tagOf(q.hash);
        std::size_t h = q.hash & FMask;
        for (; FTable[h] != 0; h = (h + 1) & FMask)
            if (((FTable[h] ^ tag) & ~FLineMask) == 0 && icText(lineIn(FTable[h])) == q.lower)
                return;
        FTable[h] = tag | (q.line + 1);
        FEntries.push_back(q.line);
    }

    std::string_view icText(std::uint32_t line) const {
        const std::uint32_t* starts = FSharedStarts ? FCsStart : FIcStart;
        return {FIc0 + starts[line], starts[line + 1] - starts[line] - 1};
    }

    std::shared_ptr<TextBlock> FBlock;
    char *FCs0 = nullptr, *FCs = nullptr, *FIc0 = nullptr, *FIc = nullptr;
    std::uint32_t *FCsStart = nullptr, *FIcStart = nullptr;
    bool FSharedStarts = true;
    std::size_t FMaxLines = 0;
    std::uint32_t FLine = 0;
    BigArray<std::uint32_t> FTable;
    std::size_t FMask = 0;
    std::uint32_t FLineMask = 0;
    std::array<Queued, QueueLength> FQueue;
    std::size_t FQueued = 0, FTested = 0;
    std::vector<LineId> FEntries;
};

// The bytes are read in pieces of this size into one buffer, which grows only for a
// line longer than that.
constexpr std::size_t ReadPieceBytes = 2u << 20;

template <bool Utf8>
std::optional<ParsedDataFile> parse(const ReadPiece& read, std::size_t bytes,
                                    std::size_t maxLines) {
    LoadedBlockWriter<Utf8> writer;
    if (!writer.reserve(bytes, maxLines))
        return std::nullopt;
    BigBuffer buffer(std::min(ReadPieceBytes, std::max<std::size_t>(bytes, 1)),
                     BigBuffer::Pages::Huge);
    if (!buffer.valid())
        return std::nullopt;
    QString titel;
    bool titled = false;
    std::size_t have = 0, offset = 0;
    for (;;) {
        if (have == buffer.capacity()) { // one line fills the buffer: make room for more
            BigBuffer bigger(buffer.capacity() * 2, BigBuffer::Pages::Huge);
            if (!bigger.valid())
                return std::nullopt;
            std::memcpy(bigger.data(), buffer.data(), have);
            buffer = std::move(bigger);
        }
        // Never more than the bytes the block was reserved for.
        const std::size_t want = std::min(buffer.capacity() - have, bytes - offset);
        const std::optional<std::size_t> got = want ? read(offset, buffer.data() + have, want) : 0;
        if (!got)
            return std::nullopt;
        have += *got;
        offset += *got;
        const bool atEnd = *got == 0 || offset == bytes;
        const char* p = buffer.data();
        const char* const end = p + have;
        while (p < end) {
            const char* e = lineEnd(p, end);
            // A line is complete at its break; a CR at the end may be half of CR LF.
            if (!atEnd && (e == end || (*e == '\r' && e + 1 == end)))
                break;
            if (!titled) {
                titel = titleOf<Utf8>(p, e);
                titled = true;
            } else if (!writer.add(p, e)) {
                return std::nullopt;
            }
            // A line break at the very end adds no empty line.
            p = skipBreak(e, end);
        }
        if (atEnd)
            break;
        have = static_cast<std::size_t>(end - p);
        std::memmove(buffer.data(), p, have);
    }
    return writer.finish(std::move(titel));
}

} // namespace

std::optional<ParsedDataFile> ParseDataFile(const ReadPiece& read, std::size_t bytes,
                                            std::size_t maxLines, bool utf8) {
    return utf8 ? parse<true>(read, bytes, maxLines) : parse<false>(read, bytes, maxLines);
}

std::optional<ParsedDataFile> ParseDataFileText(std::string_view text, bool utf8) {
    TTextSurvey survey;
    survey.Add(text);
    survey.Finish();
    const ReadPiece read = [text](std::size_t offset, char* to,
                                  std::size_t n) -> std::optional<std::size_t> {
        if (offset >= text.size())
            return 0;
        n = std::min(n, text.size() - offset);
        std::memcpy(to, text.data() + offset, n);
        return n;
    };
    return ParseDataFile(read, text.size(), survey.Lines(), utf8);
}

} // namespace Kelvaro
