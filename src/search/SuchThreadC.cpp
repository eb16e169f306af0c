#include "search/SuchThreadC.h"

#include "data/FastFind.h"
#include "data/SpellingFold.h"
#include "data/TextCodec.h"
#include "platform/CoreShare.h"

#include <QList>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <system_error>

namespace Kelvaro {

void TSuchString::SetData(const QString& ASuchString) {
    FSuchString = ASuchString;
    FList.clear();
    for (const QStringView word : QStringView(ASuchString).split(u' ', Qt::SkipEmptyParts)) {
        TWort w;
        w.Wort = word.toString();
        w.IsLowercase = w.Wort.toLower() == w.Wort;
        FList.push_back(std::move(w));
    }
    FCount = static_cast<std::int32_t>(FList.size());
}

TIndexList TIndexList::All(std::int32_t count) {
    TIndexList l;
    l.FAll = true;
    l.FAllCount = count;
    return l;
}

TIndexList TIndexList::Of(std::vector<std::int32_t> positions) {
    BigArray<std::int32_t> block(positions.size());
    if (!block.valid())
        throw std::bad_alloc();
    std::copy(positions.begin(), positions.end(), block.data());
    return Of(std::move(block), positions.size());
}

TIndexList TIndexList::Of(BigArray<std::int32_t> positions, std::size_t count) {
    TIndexList l;
    l.FCount = static_cast<std::int32_t>(count);
    positions.shrink(count);
    l.FList = std::make_shared<const BigArray<std::int32_t>>(std::move(positions));
    return l;
}

TIndexList TIndexList::Of(std::shared_ptr<const BigArray<std::int32_t>> block, std::size_t first,
                          std::size_t count) {
    TIndexList l;
    l.FCount = static_cast<std::int32_t>(count);
    l.FFirst = first;
    l.FList = std::move(block);
    return l;
}

std::vector<std::int32_t> TIndexList::toVector() const {
    std::vector<std::int32_t> all(static_cast<std::size_t>(size()));
    for (std::int32_t i = 0; i < size(); ++i)
        all[static_cast<std::size_t>(i)] = (*this)[i];
    return all;
}

TSearchSplit TSearchSplit::ForThisMachine() {
    TSearchSplit split;
    const int cores = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 2);
    // A helper pays only when a core is free for it now. On a busy machine it waits for a
    // time slice, and the search must wait for it before it can report, also when it is
    // asked to stop: then one thread answers sooner. An average over the last minute
    // would count the searches themselves, which keep a core busy while the user types.
    const std::optional<int> running = RunnableThreads();
    split.threads = running && *running > cores ? 1 : cores;
    return split;
}

namespace {

// A word as the scan needs it: UTF-8, where a lower-case word may be found, and its lower
// case, which every text that holds the word as typed holds in its lower case: what the
// folded lower-case texts are scanned for.
struct Word {
    std::string utf8;
    bool lowercase = true;
    std::string lower;
    // Where a block keeps its texts as typed as case bits (TextBlock::typedStored): the
    // word is in a text as typed where the lower-case text holds typedNeedle() and the
    // bits of its bytes are typedBits (bit i % 64 of word i / 64 for byte i). No such
    // text holds it unless typedFits.
    std::vector<std::uint64_t> typedBits;
    bool typedFits = true;

    const std::string& typedNeedle() const { return lowercase ? utf8 : lower; }
};

// Fills in how a word is found in texts kept as case bits. Each character of such a text
// has as many bytes as its lower case, and every byte the lower case changed differs only
// in bit 5 (DiffersInBitFive): a word with a character of another kind is in none.
void setTypedBits(Word& w) {
    const std::string_view typed = w.utf8, lower = w.typedNeedle();
    w.typedBits.assign((typed.size() + 63) / 64, 0);
    w.typedFits = typed.size() == lower.size();
    for (std::size_t i = 0; w.typedFits && i < typed.size(); ++i) {
        const auto t = static_cast<unsigned char>(typed[i]);
        const auto l = static_cast<unsigned char>(lower[i]);
        if (t == l)
            continue;
        w.typedFits = DiffersInBitFive(t, l);
        w.typedBits[i / 64] |= std::uint64_t{1} << (i % 64);
    }
}

bool hasLoneSurrogate(const QString& s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

// The rule for one entry, straight from its definition, on UTF-16 texts (in the folded
// spelling when folded). Used only for words that UTF-8 cannot hold (a lone surrogate,
// which may match half of a pair).
void searchPerEntry(const TDatensatzDynArray& list, const TSuchString& text, bool folded,
                    const std::atomic<bool>& stop, std::vector<std::int32_t>& exactHits,
                    std::vector<std::int32_t>& smartHits) {
    for (std::int32_t k = 0; k < list.size(); ++k) {
        if ((k & 1023) == 0 && stop.load(std::memory_order_relaxed))
            return;
        TDatensatz e = list[k];
        if (folded) {
            e.TextCaseSensitive = FoldSpelling(e.TextCaseSensitive);
            e.TextIgnoreCase = e.TextCaseSensitive.toLower();
        }
        bool exact = true, smart = true;
        for (const TSuchString::TWort& w : text.FList) {
            if (exact || !w.IsLowercase) {
                if (e.TextCaseSensitive.contains(w.Wort))
                    continue;
                exact = false;
            }
            if (!e.TextIgnoreCase.contains(w.Wort)) {
                smart = false;
                break;
            }
        }
        if (exact)
            exactHits.push_back(k);
        if (smart)
            smartHits.push_back(k);
    }
}

// One bit per entry of the searched array, by its position there, in words that the
// caller provides.
class EntryBits {
public:
    EntryBits(std::uint64_t* words, std::size_t count) : FWords(words), FCount(count) {}
    void set(std::uint32_t entry) { FWords[entry >> 6] |= 1ull << (entry & 63); }
    bool test(std::uint32_t entry) const { return (FWords[entry >> 6] >> (entry & 63)) & 1; }
    void add(const EntryBits& other) {
        for (std::size_t i = 0; i < FCount; ++i)
            FWords[i] |= other.FWords[i];
    }
    std::size_t count() const {
        std::size_t n = 0;
        for (std::size_t i = 0; i < FCount; ++i)
            n += static_cast<std::size_t>(__builtin_popcountll(FWords[i]));
        return n;
    }
    // Writes the positions whose bits are set to out, in order.
    void writePositions(std::int32_t* out) const {
        for (std::size_t i = 0; i < FCount; ++i)
            for (std::uint64_t w = FWords[i]; w != 0; w &= w - 1)
                *out++ = static_cast<std::int32_t>(i * 64 +
                                                   static_cast<std::size_t>(__builtin_ctzll(w)));
    }

private:
    std::uint64_t* FWords;
    std::size_t FCount;
};

// A hit of a lower-case driving word that matches the per-word rule, waiting for the
// check of the words as typed: its slot, its entry's position in the searched array and
// the place of the hit in the lower-case text.
struct PendingHit {
    std::uint32_t slot;
    std::uint32_t entry;
    std::uint32_t pos;
};

// What one thread of a search finds: entries that match under the per-word rule (smart)
// and exactly as typed (exact).
struct ThreadHits {
    EntryBits smart, exact;
    bool any = false;
    std::vector<PendingHit> pending; // of the piece being searched
    std::string folded;              // room for one entry's text in the folded spelling
    std::string typed;               // room for one entry's text as typed (TextBlock::cs)
    // Entries found while the text streams by, marked in the sets after the piece: the
    // sets' words lie anywhere and have left the cache by then, and one after the other
    // their fetches overlap.
    std::vector<std::uint32_t> smartFound, exactFound;

    void foundSmart(std::uint32_t entry) { smartFound.push_back(entry); }
    void foundExact(std::uint32_t entry) { exactFound.push_back(entry); }
    void markFound() {
        for (const std::uint32_t entry : smartFound)
            smart.set(entry);
        for (const std::uint32_t entry : exactFound)
            exact.set(entry);
        smartFound.clear();
        exactFound.clear();
    }
};

// Asks for the memory at p to be fetched into the cache ahead of its use.
inline void prefetch(const char* p) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

// How much text is scanned between two looks at the stop flag: a quarter of a
// megabyte takes a few dozen microseconds.
constexpr std::size_t ScanWindow = 256 * 1024;

#ifdef __SSE2__
// How many of the eight ascending starts from at on lie at or before pos.
inline std::uint32_t startsUpTo(const std::uint32_t* at, std::uint32_t pos) {
    // Compared as signed numbers, with the sign bit turned round on both sides.
    const __m128i bias = _mm_set1_epi32(INT32_MIN);
    const __m128i p = _mm_xor_si128(_mm_set1_epi32(static_cast<std::int32_t>(pos)), bias);
    const __m128i lo = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), bias);
    const __m128i hi =
        _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 4)), bias);
    const unsigned after =
        static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(lo, p)))) |
        static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(hi, p)))) << 4;
    return static_cast<std::uint32_t>(__builtin_ctz(after | 0x100u));
}
#endif

// The slot holding byte pos, searching forward from cursor (hits come in order).
std::uint32_t slotAt(const std::uint32_t* starts, std::uint32_t count, std::uint32_t cursor,
                     std::size_t pos) {
#ifdef __SSE2__
    // Hits of common words are a few entries apart: eight starts at a time find them
    // without a branch per entry.
    for (int round = 0; round < 4 && cursor + 8 <= count; ++round) {
        const std::uint32_t upTo = startsUpTo(starts + cursor + 1, static_cast<std::uint32_t>(pos));
        cursor += upTo;
        if (upTo < 8)
            return cursor;
    }
#endif
    for (int step = 0; step < 8; ++step) {
        if (cursor >= count || starts[cursor + 1] > pos)
            return cursor;
        ++cursor;
    }
    // Gallop forward, then bisect: cheap for far ones too.
    std::uint32_t step = 1, lo = cursor, hi = cursor;
    while (hi < count && starts[hi + 1] <= pos) {
        lo = hi;
        hi = std::min(count, hi + step);
        step <<= 1;
    }
    // The slot s with starts[s] <= pos < starts[s + 1] lies in [lo, hi].
    const std::uint32_t* first = starts + lo;
    const std::uint32_t* last = starts + hi + 1;
    return static_cast<std::uint32_t>(
               std::upper_bound(first, last, static_cast<std::uint32_t>(pos)) - starts) -
           1;
}

bool contains(std::string_view text, const std::string& word) {
    return text.size() >= word.size() && FindBytes(text, word) != std::string_view::npos;
}

// A run of slots of one block, the unit that threads take; with the block's folded
// texts when the search is in the folded spelling.
struct Piece {
    const TextBlock* block;
    const TFoldedBlock* folded;
    std::uint32_t first, end; // local slots [first, end)
};

// Pieces of about pieceBytes of the texts that are scanned: the lower-case ones, or their
// folds.
std::vector<Piece> cutIntoPieces(const LineStore& store, const TFoldedTexts* folded,
                                 std::size_t pieceBytes) {
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < store.blocks().size(); ++i) {
        const TextBlock* block = store.blocks()[i].get();
        const TFoldedBlock* fold = folded ? &folded->Block(i) : nullptr;
        const std::uint32_t* starts = fold ? fold->starts() : block->icStarts();
        const std::uint32_t count = block->count();
        for (std::uint32_t first = 0; first < count;) {
            const std::uint64_t limit = std::uint64_t{starts[first]} + pieceBytes;
            std::uint32_t end = static_cast<std::uint32_t>(
                std::upper_bound(starts + first + 1, starts + count + 1, limit) - starts - 1);
            end = std::max(end, first + 1);
            pieces.push_back({block, fold, first, end});
            first = end;
        }
    }
    return pieces;
}

// The places of the driving word after a hit that one search call found, in order, and
// whether they are all of them in the hit's entry.
struct LaterPlaces {
    std::span<const std::uint32_t> places;
    bool complete = false;
};

// Everything the threads of one search share; read-only but for the piece counter.
class SearchJob {
public:
    SearchJob(const LineStore& store, std::span<const std::int32_t> positions,
              std::vector<Word> words, std::vector<Piece> pieces, std::size_t lookupBytes,
              bool folded, const std::atomic<bool>& stop)
        : FStore(store), FPositions(positions), FWords(std::move(words)),
          FPieces(std::move(pieces)), FLookupBytes(lookupBytes), FFolded(folded), FStop(stop) {
        FAllLowercase =
            std::all_of(FWords.begin(), FWords.end(), [](const Word& w) { return w.lowercase; });
        FOneList =
            std::none_of(FWords.begin(), FWords.end(), [](const Word& w) { return w.lowercase; });
        // The longest word finds the fewest candidates; the others are checked per entry.
        FDriver =
            &*std::max_element(FWords.begin(), FWords.end(), [](const Word& a, const Word& b) {
                return a.utf8.size() < b.utf8.size();
            });
    }

    std::size_t pieceCount() const { return FPieces.size(); }

    // Whether both rules give the same list: a word with a capital must be in the text as
    // typed by either, so with no lower-case word only the list of the per-word rule is
    // kept (ThreadHits::exact stays empty).
    bool oneList() const { return FOneList; }

    // Takes pieces until none is left. False when stopped.
    bool work(ThreadHits& hits) {
        for (;;) {
            const std::size_t i = FNext.fetch_add(1, std::memory_order_relaxed);
            if (i >= FPieces.size())
                return true;
            const bool searched = searchPiece(FPieces[i], hits);
            hits.markFound();
            if (!searched)
                return false;
        }
    }

private:
    bool stopped() const { return FStop.load(std::memory_order_relaxed); }

    // Lower case is a per-character mapping that gives characters which are their own
    // lower case, so: a lower-case word occurs as typed in the text or in its lower-case
    // form exactly when it occurs in the lower-case form; a word with a capital never
    // occurs in a lower-case text and must occur as typed. Each word thus has one text
    // to look in for the result list, and the case-sensitive list looks in the text as
    // typed.
    bool searchPiece(const Piece& piece, ThreadHits& hits) const {
        if (FFolded)
            return searchPieceFolded(piece, hits);
        const TextBlock& b = *piece.block;
        if (FDriver->lowercase && b.caseBits()) {
            // Where the lower case changed no character's place, the lower-case texts
            // and the bits of changed bytes give both lists in one pass.
            return scan(
                piece, true,
                [&](std::uint32_t slot, std::uint32_t entry, std::size_t pos,
                    const LaterPlaces& later) {
                    const BitsText t = plainBitsText(b, slot);
                    if (!allOthersSmart(b, slot, t, hits.typed))
                        return;
                    hits.foundSmart(entry);
                    hits.any = true;
                    if (asTyped(t, *FDriver, pos, later) &&
                        allOthersAsTyped(b, slot, t, hits.typed))
                        hits.foundExact(entry);
                },
                b.caseBits());
        }
        if (!b.typedStored()) {
            // A word with a capital, in texts as typed kept as case bits: its lower case
            // in the lower-case texts, where the bits say that the text has it as typed.
            if (!FDriver->typedFits)
                return true; // in none of them
            // Only the places whose bits match count: the others cost no further look.
            return scanText(
                piece, b.icData(), b.icStarts(), FDriver->typedNeedle(),
                [&](std::uint32_t slot, std::uint32_t entry, std::size_t, const LaterPlaces&) {
                    const BitsText t = plainBitsText(b, slot);
                    if (!allOthersSmart(b, slot, t, hits.typed))
                        return;
                    hits.foundSmart(entry);
                    hits.any = true;
                    if (!FOneList && allOthersAsTyped(b, slot, t, hits.typed))
                        hits.foundExact(entry);
                },
                b.caseBits(), 0, &FDriver->typedBits);
        }
        if (FDriver->lowercase) {
            // The lower-case texts give the result list; the hits are then checked in
            // the texts as typed for the case-sensitive list.
            hits.pending.clear();
            if (!scan(
                    piece, true,
                    [&](std::uint32_t slot, std::uint32_t entry, std::size_t pos,
                        const LaterPlaces&) {
                        if (allOthersIn(b.cs(slot, hits.typed), b.ic(slot), true))
                            hits.pending.push_back({slot, entry, static_cast<std::uint32_t>(pos)});
                    }))
                return false;
            hits.any = hits.any || !hits.pending.empty();
            // Looking at the text as typed of one hit costs a wait for memory: with many
            // hits, one more pass is cheaper.
            const std::uint32_t* starts = b.icStarts();
            if (hits.pending.size() * FLookupBytes < starts[piece.end] - starts[piece.first]) {
                checkAsTyped(b, hits);
                return true;
            }
            for (const PendingHit& h : hits.pending)
                hits.smart.set(h.entry);
            return scan(
                piece, false,
                [&](std::uint32_t slot, std::uint32_t entry, std::size_t, const LaterPlaces&) {
                    if (hits.smart.test(entry) && allOthersIn(b.cs(slot, hits.typed), {}, false))
                        hits.foundExact(entry);
                });
        }
        return scan(piece, false,
                    [&](std::uint32_t slot, std::uint32_t entry, std::size_t, const LaterPlaces&) {
                        const std::string_view cs = b.cs(slot, hits.typed);
                        if (!allOthersIn(cs, b.ic(slot), true))
                            return;
                        hits.foundSmart(entry);
                        hits.any = true;
                        if (!FOneList && allOthersIn(cs, {}, false))
                            hits.foundExact(entry);
                    });
    }

    // In the folded spelling the folded lower-case texts hold every word's lower case
    // where an entry matches, and the lower-case words in full. A word with a capital,
    // and every word for the case-sensitive list, must be in the folded text as typed:
    // with only lower-case words that is read from the bits of changed bytes where they
    // tell it (TFoldedBlock::CaseBitsTell), in the same pass; else the hits' texts as
    // typed are folded on the spot. Only the lower-case fold is kept.
    bool searchPieceFolded(const Piece& piece, ThreadHits& hits) const {
        const TextBlock& b = *piece.block;
        const TFoldedBlock& f = *piece.folded;
        const bool readBits = FAllLowercase && b.caseBits();
        // No fold is longer than its lower-case text: the bits lie after the folds' places,
        // as far as at the piece's start and a few bytes more towards its end.
        const std::size_t bitsShift = b.icStarts()[piece.first] - f.starts()[piece.first];
        hits.pending.clear();
        if (!scanText(
                piece, f.data(), f.starts(), FDriver->lower,
                [&](std::uint32_t slot, std::uint32_t entry, std::size_t pos,
                    const LaterPlaces& later) {
                    const std::string_view text = f.text(slot);
                    for (const Word& w : FWords)
                        if (&w != FDriver && !contains(text, w.lower))
                            return;
                    if (readBits && f.CaseBitsTell(slot)) {
                        hits.foundSmart(entry);
                        hits.any = true;
                        const BitsText t = foldedBitsText(b, f, slot);
                        if (asTyped(t, *FDriver, pos, later) &&
                            allOthersAsTyped(b, slot, t, hits.typed))
                            hits.foundExact(entry);
                        return;
                    }
                    hits.pending.push_back({slot, entry, static_cast<std::uint32_t>(pos)});
                },
                readBits ? b.caseBits() : nullptr, bitsShift))
            return false;
        // The texts as typed, or the lower-case ones that they are made from.
        const char* typedData = b.typedStored() ? b.csData().data() : b.icData().data();
        const std::uint32_t* csStarts = b.csStarts();
        const std::vector<PendingHit>& pending = hits.pending;
        constexpr std::size_t Ahead = 16;
        for (std::size_t i = 0; i < std::min(Ahead, pending.size()); ++i)
            prefetch(typedData + csStarts[pending[i].slot]);
        for (std::size_t i = 0; i < pending.size(); ++i) {
            if (i + Ahead < pending.size())
                prefetch(typedData + csStarts[pending[i + Ahead].slot]);
            const PendingHit& h = pending[i];
            const std::string_view cs = b.cs(h.slot, hits.typed);
            if (hits.folded.size() < cs.size())
                hits.folded.resize(std::max(cs.size(), 2 * hits.folded.size()));
            const std::string_view asTyped(hits.folded.data(),
                                           WriteFoldedSpellingUtf8(cs, hits.folded.data()));
            bool smart = true, exact = true;
            for (const Word& w : FWords) {
                // A lower-case word is in the folded lower-case text already; as typed it
                // only counts for the case-sensitive list.
                if (!contains(asTyped, w.utf8)) {
                    exact = false;
                    if (!w.lowercase) {
                        smart = false;
                        break;
                    }
                }
            }
            if (!smart)
                continue;
            hits.smart.set(h.entry);
            hits.any = true;
            if (exact && !FOneList)
                hits.exact.set(h.entry);
        }
        return true;
    }

    // Marks the pending hits of a lower-case driving word as found, and as found exactly
    // where their text as typed holds every word. The texts as typed are visited in
    // order, a few hits ahead asked for early, so that their memory comes in together
    // instead of one cache miss after the other.
    void checkAsTyped(const TextBlock& b, ThreadHits& hits) const {
        const std::string& word = FDriver->utf8;
        const char* csData = b.csData().data();
        const std::uint32_t* csStarts = b.csStarts();
        // Where both texts have the same length, the hit's place in the lower-case text
        // is also its place in the text as typed, and the word is mostly there as typed.
        const bool samePlaces = b.icStarts() == csStarts;
        const std::vector<PendingHit>& pending = hits.pending;
        constexpr std::size_t Ahead = 16;
        const auto fetch = [&](const PendingHit& h) {
            // The text's start, where a look for the word begins, and the hit's place.
            prefetch(csData + csStarts[h.slot]);
            if (samePlaces)
                prefetch(csData + h.pos);
        };
        for (std::size_t i = 0; i < std::min(Ahead, pending.size()); ++i)
            fetch(pending[i]);
        for (std::size_t i = 0; i < pending.size(); ++i) {
            if (i + Ahead < pending.size())
                fetch(pending[i + Ahead]);
            const PendingHit& h = pending[i];
            hits.smart.set(h.entry);
            const std::string_view cs = b.cs(h.slot, hits.typed);
            const bool driverAsTyped =
                (samePlaces && std::memcmp(csData + h.pos, word.data(), word.size()) == 0) ||
                contains(cs, word);
            if (driverAsTyped && allOthersIn(cs, {}, false))
                hits.exact.set(h.entry);
        }
    }

    // The position in the searched array of the entry whose text a slot holds; -1 when
    // the slot holds no line's text any more or its line is not in the array (a
    // duplicate, or an entry of another version of the file).
    std::int32_t entryOf(SlotId slot) const {
        LineId line = slot; // a loaded line never changed: asked for every hit of a search
        if (!FStore.isOwnLine(slot)) {
            const std::optional<LineId> changed = FStore.lineOfSlot(slot);
            if (!changed)
                return -1;
            line = *changed;
        }
        if (line >= FPositions.size())
            return -1;
        // Hits come in the order of the lines: the positions of the lines a few hits on
        // are fetched now.
        constexpr std::size_t Ahead = 64;
        if (line + Ahead < FPositions.size())
            prefetch(reinterpret_cast<const char*>(FPositions.data() + line + Ahead));
        return FPositions[line];
    }

    // Scans the piece's texts (as typed, or lower case) for the driving word and calls
    // onHit once per slot that holds the text of an entry of the array, with the entry's
    // position, the place of the first hit in the block's text and the places found
    // after it. caseBits, when given,
    // are fetched ahead for the hits. False when stopped.
    template <typename OnHit>
    bool scan(const Piece& piece, bool lowerCaseText, OnHit&& onHit,
              const std::uint64_t* caseBits = nullptr) const {
        const TextBlock& block = *piece.block;
        return scanText(piece, lowerCaseText ? block.icData() : block.csData(),
                        lowerCaseText ? block.icStarts() : block.csStarts(), FDriver->utf8,
                        std::forward<OnHit>(onHit), caseBits);
    }

    // The same on the texts data with their slot starts, for word; the case bits lie
    // bitsShift bytes after the places in data. With onlyBits, only the places whose case
    // bits are those count (see bitsAre).
    template <typename OnHit>
    bool scanText(const Piece& piece, std::string_view data, const std::uint32_t* starts,
                  const std::string& word, OnHit&& onHit, const std::uint64_t* caseBits = nullptr,
                  std::size_t bitsShift = 0,
                  const std::vector<std::uint64_t>* onlyBits = nullptr) const {
        const TextBlock& block = *piece.block;
        const std::size_t pieceEnd = starts[piece.end];
        std::uint32_t cursor = piece.first;
        std::size_t slotEnd = starts[piece.first]; // end of the last slot dealt with
        std::array<std::uint32_t, 256> places;
        for (std::size_t window = starts[piece.first]; window < pieceEnd; window += ScanWindow) {
            if (stopped())
                return false;
            const std::size_t windowEnd = std::min(pieceEnd, window + ScanWindow);
            // The hits' case bits are spread thinly over the window's: asked for all at
            // once, they come in while the text is scanned. Not where every place's bits
            // are read at once (onlyBits): there the fetches would only queue before them.
            if (caseBits && !onlyBits)
                for (std::size_t at = (window + bitsShift) / 64;
                     at < (windowEnd + bitsShift + 63) / 64; at += 8)
                    prefetch(reinterpret_cast<const char*>(caseBits + at));
            // The words that start in the window, also where they reach beyond it.
            const std::string_view text =
                data.substr(0, std::min(pieceEnd, windowEnd + word.size() - 1));
            for (std::size_t from = std::max(window, slotEnd); from < text.size();) {
                const std::size_t found = FindAllBytes(text, word, from, places, &from);
                // Every place of a word ending there or before is among those found: the
                // end of the text, or the end of the last place when they filled the room.
                const std::size_t knownTo =
                    found == places.size() ? places[found - 1] + word.size() : text.size();
                for (std::size_t k = 0; k < found; ++k) {
                    const std::size_t pos = places[k];
                    if (pos < slotEnd)
                        continue; // one hit per entry is enough
                    if (onlyBits && !bitsAre(caseBits, pos + bitsShift, *onlyBits, word.size()))
                        continue;
                    const std::uint32_t slot = slotAt(starts, piece.end, cursor, pos);
                    cursor = slot;
                    slotEnd = starts[slot + 1];
                    if (pos + word.size() >= slotEnd)
                        continue; // runs past the end of this entry's text, as later ones would
                    // The places after this one: all of this entry's when the entry ends
                    // where every place was found.
                    const LaterPlaces later{
                        std::span<const std::uint32_t>(places.data() + k + 1, found - k - 1),
                        slotEnd - 1 <= knownTo};
                    const std::int32_t entry = entryOf(block.firstSlot() + slot);
                    if (entry >= 0)
                        onHit(slot, static_cast<std::uint32_t>(entry), pos, later);
                }
            }
        }
        return true;
    }

    // A slot's texts where the bits of changed bytes are read for them: the block's texts
    // that are scanned (the lower-case ones, or their folds), the slot's text there
    // [start, end) (before its '\n'), and how many bytes after their places in data the
    // bits of the same characters lie.
    struct BitsText {
        const std::uint64_t* bits;
        std::string_view data;
        std::size_t start, end;
        std::size_t shift;

        std::string_view text() const { return data.substr(start, end - start); }
    };

    static BitsText plainBitsText(const TextBlock& b, std::uint32_t slot) {
        const std::uint32_t* starts = b.icStarts();
        return {b.caseBits(), b.icData(), starts[slot], starts[slot + 1] - 1, 0};
    }

    // For a slot whose bits tell its folded text as typed (TFoldedBlock::CaseBitsTell).
    static BitsText foldedBitsText(const TextBlock& b, const TFoldedBlock& f, std::uint32_t slot) {
        const std::uint32_t* starts = f.starts();
        return {b.caseBits(), f.data(), starts[slot], starts[slot + 1] - 1,
                std::size_t{b.icStarts()[slot]} - starts[slot]};
    }

    // Whether the word is in the slot's text as typed, given a place at of its
    // typedNeedle() in t.data and none before in the slot, and places of it found after.
    static bool asTyped(const BitsText& t, const Word& w, std::size_t at, LaterPlaces later = {}) {
        const std::string& word = w.typedNeedle();
        for (;;) {
            if (bitsAre(t.bits, at + t.shift, w.typedBits, word.size()))
                return true;
            if (!later.places.empty() && later.places.front() + word.size() <= t.end) {
                at = later.places.front();
                later.places = later.places.subspan(1);
                continue;
            }
            if (later.complete || at + word.size() >= t.end)
                return false;
            const std::size_t next = FindBytes(t.data.substr(at + 1, t.end - at - 1), word);
            if (next == std::string_view::npos)
                return false;
            at += next + 1;
        }
    }

    // Whether the bits of the n bytes from at on are those of pattern.
    static bool bitsAre(const std::uint64_t* bits, std::size_t at,
                        const std::vector<std::uint64_t>& pattern, std::size_t n) {
        for (std::size_t i = 0; i < n; i += 64) {
            const std::size_t take = std::min<std::size_t>(n - i, 64);
            const std::size_t p = at + i, shift = p % 64;
            std::uint64_t w = bits[p / 64] >> shift;
            if (shift != 0 && take > 64 - shift)
                w |= bits[p / 64 + 1] << (64 - shift);
            const std::uint64_t mask = take == 64 ? ~0ull : (1ull << take) - 1;
            if ((w & mask) != pattern[i / 64])
                return false;
        }
        return true;
    }

    // Whether the word is in the slot's text as typed, t its texts where the bits of
    // changed bytes are read; room takes a text as typed that must be made.
    bool inTyped(const TextBlock& b, std::uint32_t slot, const BitsText& t, const Word& w,
                 std::string& room) const {
        if (!w.lowercase && b.typedStored())
            return contains(b.cs(slot, room), w.utf8);
        if (!w.typedFits)
            return false;
        const std::size_t at = FindBytes(t.text(), w.typedNeedle());
        return at != std::string_view::npos && asTyped(t, w, t.start + at);
    }

    // Whether every word but the driving one is in the slot's text as typed.
    bool allOthersAsTyped(const TextBlock& b, std::uint32_t slot, const BitsText& t,
                          std::string& room) const {
        for (const Word& w : FWords)
            if (&w != FDriver && !inTyped(b, slot, t, w, room))
                return false;
        return true;
    }

    // Whether every word but the driving one is in the slot's texts by the per-word rule,
    // where the block has bits of changed bytes.
    bool allOthersSmart(const TextBlock& b, std::uint32_t slot, const BitsText& t,
                        std::string& room) const {
        for (const Word& w : FWords) {
            if (&w == FDriver)
                continue;
            if (w.lowercase ? !contains(t.text(), w.utf8) : !inTyped(b, slot, t, w, room))
                return false;
        }
        return true;
    }

    bool allOthersIn(std::string_view cs, std::string_view ic, bool smartRule) const {
        for (const Word& w : FWords) {
            if (&w == FDriver)
                continue;
            if (!contains(smartRule && w.lowercase ? ic : cs, w.utf8))
                return false;
        }
        return true;
    }

    const LineStore& FStore;
    const std::span<const std::int32_t> FPositions; // of the array's lines
    const std::vector<Word> FWords;
    const Word* FDriver;
    const std::vector<Piece> FPieces;
    const std::size_t FLookupBytes;
    const bool FFolded;
    bool FAllLowercase = false;
    bool FOneList = false;
    const std::atomic<bool>& FStop;
    std::atomic<std::size_t> FNext{0};
};

// The positions found, by the per-word rule and exactly as typed, as the two result
// lists; both share one block. A block as it fits: lists of up to a few hundred thousand
// hits come from the ordinary heap, where the lists of earlier searches were given back,
// instead of a whole huge page that the system zeroes for every search (and that a virtual
// machine may first have to fetch back from its host: a few milliseconds).
// exact is null where both lists are the list of smart.
void takePositions(const EntryBits& smart, const EntryBits* exact, TIndexList& ignoreCase,
                   TIndexList& caseSensitive) {
    const std::size_t smartCount = smart.count(), exactCount = exact ? exact->count() : 0;
    BigArray<std::int32_t> block(smartCount + exactCount, BigBuffer::Pages::Fitting);
    if (!block.valid())
        throw std::bad_alloc();
    smart.writePositions(block.data());
    if (exact)
        exact->writePositions(block.data() + smartCount);
    auto shared = std::make_shared<const BigArray<std::int32_t>>(std::move(block));
    ignoreCase = TIndexList::Of(shared, 0, smartCount);
    caseSensitive = exact ? TIndexList::Of(std::move(shared), smartCount, exactCount) : ignoreCase;
}

// The words of a bit set over the entries of AList.
std::size_t bitSetWords(const TDatensatzDynArray& AList) {
    return (static_cast<std::size_t>(AList.size()) + 63) / 64;
}

// The words of the bit sets of a search on at most AThreads threads: two per thread.
std::size_t bitMemoryWords(std::size_t ASetWords, int AThreads) {
    return ASetWords * 2 * static_cast<std::size_t>(std::max(1, AThreads));
}

} // namespace

void RunSearch(const TDatensatzDynArray& AList, const TSuchString& ASuchString,
               const std::atomic<bool>& stop, TIndexList& caseSensitive, TIndexList& ignoreCase,
               TSearchSplit split, BigArray<std::uint64_t> bitMemory, const TFoldedTexts* folded) {
    caseSensitive = TIndexList();
    ignoreCase = TIndexList();
    if (ASuchString.FList.empty()) {
        caseSensitive = TIndexList::All(AList.size());
        ignoreCase = caseSensitive;
        return;
    }
    if (AList.empty())
        return;

    bool lone = false;
    for (const auto& w : ASuchString.FList)
        lone = lone || hasLoneSurrogate(w.Wort);
    if (lone) {
        std::vector<std::int32_t> exactHits, smartHits;
        searchPerEntry(AList, ASuchString, folded != nullptr, stop, exactHits, smartHits);
        if (!stop.load(std::memory_order_relaxed)) {
            caseSensitive = TIndexList::Of(std::move(exactHits));
            ignoreCase = TIndexList::Of(std::move(smartHits));
        }
        return;
    }

    std::vector<Word> words;
    for (const auto& w : ASuchString.FList) {
        const QByteArray utf8 = w.Wort.toUtf8();
        Word word;
        word.utf8.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        word.lowercase = w.IsLowercase;
        AppendLowerCaseUtf8(word.utf8, word.lower);
        setTypedBits(word);
        words.push_back(std::move(word));
    }
    // Made by the first search over the array (or by Prepare), then shared.
    const std::span<const std::int32_t> positions = AList.positionsOfLines();
    if (positions.empty())
        throw std::bad_alloc();
    const LineStore& store = AList.store();
    SearchJob job(store, positions, std::move(words),
                  cutIntoPieces(store, folded, std::max<std::size_t>(split.pieceBytes, 1)),
                  split.lookupBytes, folded != nullptr, stop);

    // The bit sets of all threads in one block from the ordinary heap, where the memory
    // the last search gave back is taken again: a fresh huge page for them, zeroed by the
    // system on every search, cost more than half a millisecond each time.
    // A helper costs a thread start; it pays only when there are pieces to share.
    const int threads = static_cast<int>(std::clamp<std::size_t>(
        job.pieceCount(), 1, static_cast<std::size_t>(std::max(1, split.threads))));
    const std::size_t setWords = bitSetWords(AList);
    const std::size_t bitWords = bitMemoryWords(setWords, threads);
    BigArray<std::uint64_t> bits =
        bitMemory.size() >= bitWords ? std::move(bitMemory)
                                     : BigArray<std::uint64_t>(bitWords, BigBuffer::Pages::Fitting);
    if (!bits.valid())
        throw std::bad_alloc();
    std::fill_n(bits.data(), bitWords, std::uint64_t{0});
    std::vector<ThreadHits> hits;
    for (int t = 0; t < threads; ++t)
        hits.push_back({EntryBits(bits.data() + setWords * (2 * t), setWords),
                        EntryBits(bits.data() + setWords * (2 * t + 1), setWords),
                        false,
                        {},
                        {},
                        {},
                        {},
                        {}});

    // Every thread takes pieces until none is left; then this one gathers the hits into
    // its own sets and reads the positions out of them.
    std::vector<char> completed(static_cast<std::size_t>(threads), 0);
    std::atomic<bool> outOfMemory{false};
    const auto body = [&](int t) {
        const auto index = static_cast<std::size_t>(t);
        try {
            completed[index] = job.work(hits[index]);
        } catch (const std::bad_alloc&) {
            outOfMemory = true; // the other threads stop at the next piece
        }
    };
    int running = 1;
    {
        std::vector<std::jthread> helpers;
        for (int t = 1; t < threads; ++t) {
            try {
                helpers.emplace_back(body, t);
                MoveToOtherCore(helpers.back().native_handle());
            } catch (const std::system_error&) {
                break; // no thread to be had: this one does the rest
            }
        }
        running = 1 + static_cast<int>(helpers.size());
        body(0);
    }
    if (outOfMemory)
        throw std::bad_alloc();
    bool all = true, any = false;
    for (int t = 0; t < running; ++t) {
        all = all && completed[static_cast<std::size_t>(t)];
        any = any || hits[static_cast<std::size_t>(t)].any;
    }
    if (!all || !any || stop.load(std::memory_order_relaxed))
        return;
    const bool oneList = job.oneList();
    for (int t = 1; t < running; ++t) {
        hits[0].smart.add(hits[static_cast<std::size_t>(t)].smart);
        if (!oneList)
            hits[0].exact.add(hits[static_cast<std::size_t>(t)].exact);
    }
    takePositions(hits[0].smart, oneList ? nullptr : &hits[0].exact, ignoreCase, caseSensitive);
}

TSuchThread::TSuchThread(const QString& ASuchString, TDatensatzDynArray ADsList,
                         TSearchSplit ASplit)
    : TSuchThread(ASuchString, std::move(ADsList), nullptr, ASplit, false) {}

TSuchThread::TSuchThread(const QString& ASuchString, TDatensatzDynArray ADsList,
                         std::shared_ptr<const TFoldedTexts> AFolded, TSearchSplit ASplit)
    : TSuchThread(ASuchString, std::move(ADsList), std::move(AFolded), ASplit, false) {}

TSuchThread::TSuchThread(const QString& ASuchString, TDatensatzDynArray ADsList,
                         std::shared_ptr<const TFoldedTexts> AFolded, TSearchSplit ASplit,
                         bool AStopped)
    : FDsList(std::move(ADsList)), FFolded(std::move(AFolded)), FSplit(ASplit),
      FTerminated(AStopped) {
    // In the folded spelling the words are folded as the entries are.
    FSuchString.SetData(FFolded ? FoldSpelling(ASuchString) : ASuchString);
    if (FFolded && !FFolded->IsFor(FDsList.store()))
        FFolded = TFoldedTexts::Build(FDsList.storePtr(), FFolded.get());
    // The bit sets' memory comes from the heap of the thread that starts the searches,
    // where the last search gave it back: a new search thread may get a share of the
    // heap that never had it, and fresh memory costs a fault per page.
    if (!FSuchString.FList.empty() && !FDsList.empty())
        FBitMemory = BigArray<std::uint64_t>(bitMemoryWords(bitSetWords(FDsList), FSplit.threads),
                                             BigBuffer::Pages::Fitting);
    FThread = std::thread([this] { Execute(); });
}

void TSuchThread::Prepare(TDatensatzDynArray ADsList, TSearchSplit ASplit) {
    // A new thread, as every search has: a thread that ends leaves its stack and its
    // share of the heap to the next one.
    TSuchThread(QStringLiteral("x"), std::move(ADsList), nullptr, ASplit, true).WaitFor();
}

TSuchThread::~TSuchThread() {
    Terminate();
    WaitFor();
}

void TSuchThread::WaitFor() {
    if (FThread.joinable())
        FThread.join();
}

void TSuchThread::Execute() {
    try {
        RunSearch(FDsList, FSuchString, FTerminated, FIndexList[0], FIndexList[1], FSplit,
                  std::move(FBitMemory), FFolded.get());
    } catch (const std::bad_alloc&) {
        // Out of memory: the search ends with empty lists rather than taking the
        // program down with it.
        FIndexList[0] = TIndexList();
        FIndexList[1] = TIndexList();
    }
    FFinished.store(true, std::memory_order_release);
}

} // namespace Kelvaro
