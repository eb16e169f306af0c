#include "search/SuchThreadC.h"

#include "data/FastFind.h"

#include <QList>

#include <algorithm>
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

std::vector<std::int32_t> TIndexList::toVector() const {
    std::vector<std::int32_t> all(static_cast<std::size_t>(size()));
    for (std::int32_t i = 0; i < size(); ++i)
        all[static_cast<std::size_t>(i)] = (*this)[i];
    return all;
}

TSearchSplit TSearchSplit::ForThisMachine() {
    TSearchSplit split;
    const int cores = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 2);
    // A helper pays only when a core is free for it. On a busy machine it waits for a
    // time slice, and the search must wait for it before it can report, also when it is
    // asked to stop: then one thread answers sooner.
    double load = 0;
    const bool busy = ::getloadavg(&load, 1) == 1 && load > cores - 0.5;
    split.threads = busy ? 1 : cores;
    return split;
}

namespace {

// A word as the scan needs it: UTF-8, and where a lower-case word may be found.
struct Word {
    std::string utf8;
    bool lowercase;
};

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

// The rule for one entry, straight from its definition, on UTF-16 texts. Used only for
// words that UTF-8 cannot hold (a lone surrogate, which may match half of a pair).
void searchPerEntry(const TDatensatzDynArray& list, const TSuchString& text,
                    const std::atomic<bool>& stop, std::vector<std::int32_t>& exactHits,
                    std::vector<std::int32_t>& smartHits) {
    for (std::int32_t k = 0; k < list.size(); ++k) {
        if ((k & 1023) == 0 && stop.load(std::memory_order_relaxed))
            return;
        const TDatensatz e = list[k];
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

// One bit per line id, in words that the caller provides.
class LineBits {
public:
    LineBits(std::uint64_t* words, std::size_t count) : FWords(words), FCount(count) {}
    void set(LineId line) { FWords[line >> 6] |= 1ull << (line & 63); }
    bool test(LineId line) const { return (FWords[line >> 6] >> (line & 63)) & 1; }
    void add(const LineBits& other) {
        for (std::size_t i = 0; i < FCount; ++i)
            FWords[i] |= other.FWords[i];
    }
    std::size_t count() const {
        std::size_t n = 0;
        for (std::size_t i = 0; i < FCount; ++i)
            n += static_cast<std::size_t>(__builtin_popcountll(FWords[i]));
        return n;
    }

private:
    std::uint64_t* FWords;
    std::size_t FCount;
};

// What one thread of a search finds: lines that match under the per-word rule (smart)
// and exactly as typed (exact).
struct ThreadHits {
    LineBits smart, exact;
    bool any = false;
};

// How much text is scanned between two looks at the stop flag: a quarter of a
// megabyte takes a few dozen microseconds.
constexpr std::size_t ScanWindow = 256 * 1024;

// The slot holding byte pos, searching forward from cursor (hits come in order).
std::uint32_t slotAt(const std::uint32_t* starts, std::uint32_t count, std::uint32_t cursor,
                     std::size_t pos) {
    // Gallop forward, then bisect: cheap for near hits and for far ones.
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

// A run of slots of one block, the unit that threads take.
struct Piece {
    const TextBlock* block;
    std::uint32_t first, end; // local slots [first, end)
};

std::vector<Piece> cutIntoPieces(const LineStore& store, std::size_t pieceBytes) {
    std::vector<Piece> pieces;
    for (const auto& block : store.blocks()) {
        const std::uint32_t* starts = block->icStarts();
        const std::uint32_t count = block->count();
        for (std::uint32_t first = 0; first < count;) {
            const std::uint64_t limit = std::uint64_t{starts[first]} + pieceBytes;
            std::uint32_t end = static_cast<std::uint32_t>(
                std::upper_bound(starts + first + 1, starts + count + 1, limit) - starts - 1);
            end = std::max(end, first + 1);
            pieces.push_back({block.get(), first, end});
            first = end;
        }
    }
    return pieces;
}

// Everything the threads of one search share; read-only but for the piece counter.
class SearchJob {
public:
    SearchJob(const LineStore& store, std::vector<Word> words, std::vector<Piece> pieces,
              const std::atomic<bool>& stop)
        : FStore(store), FWords(std::move(words)), FPieces(std::move(pieces)), FStop(stop) {
        // The longest word finds the fewest candidates; the others are checked per entry.
        FDriver =
            &*std::max_element(FWords.begin(), FWords.end(), [](const Word& a, const Word& b) {
                return a.utf8.size() < b.utf8.size();
            });
    }

    std::size_t pieceCount() const { return FPieces.size(); }

    // Takes pieces until none is left. False when stopped.
    bool work(ThreadHits& hits) {
        for (;;) {
            const std::size_t i = FNext.fetch_add(1, std::memory_order_relaxed);
            if (i >= FPieces.size())
                return true;
            if (!searchPiece(FPieces[i], hits))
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
        const TextBlock& b = *piece.block;
        if (FDriver->lowercase) {
            // First the result list from the lower-case texts, then the case-sensitive
            // list from a second pass over the same entries as typed: two streaming
            // passes are cheaper than looking up the typed text of every hit at random.
            bool found = false;
            if (!scan(piece, true, [&](std::uint32_t slot, LineId line) {
                    if (allOthersIn(b.cs(slot), b.ic(slot), true)) {
                        hits.smart.set(line);
                        found = true;
                    }
                }))
                return false;
            hits.any = hits.any || found;
            return !found || scan(piece, false, [&](std::uint32_t slot, LineId line) {
                if (hits.smart.test(line) && allOthersIn(b.cs(slot), {}, false))
                    hits.exact.set(line);
            });
        }
        return scan(piece, false, [&](std::uint32_t slot, LineId line) {
            const std::string_view cs = b.cs(slot);
            if (!allOthersIn(cs, b.ic(slot), true))
                return;
            hits.smart.set(line);
            hits.any = true;
            if (allOthersIn(cs, {}, false))
                hits.exact.set(line);
        });
    }

    // Scans the piece's texts (as typed, or lower case) for the driving word and calls
    // onHit once per slot that holds it and is still a line's text. False when stopped.
    template <typename OnHit>
    bool scan(const Piece& piece, bool lowerCaseText, OnHit&& onHit) const {
        const TextBlock& block = *piece.block;
        const std::string_view data = lowerCaseText ? block.icData() : block.csData();
        const std::uint32_t* starts = lowerCaseText ? block.icStarts() : block.csStarts();
        const std::string& word = FDriver->utf8;
        const std::size_t pieceEnd = starts[piece.end];
        std::uint32_t cursor = piece.first;
        for (std::size_t window = starts[piece.first]; window < pieceEnd; window += ScanWindow) {
            if (stopped())
                return false;
            const std::size_t windowEnd = std::min(pieceEnd, window + ScanWindow);
            std::size_t from = std::max(window, static_cast<std::size_t>(starts[cursor]));
            while (from < windowEnd) {
                const std::size_t limit = std::min(pieceEnd, windowEnd + word.size() - 1);
                const std::size_t hit = FindBytes(data.substr(from, limit - from), word);
                if (hit == std::string_view::npos)
                    break;
                const std::size_t pos = from + hit;
                const std::uint32_t slot = slotAt(starts, piece.end, cursor, pos);
                cursor = slot;
                from = starts[slot + 1]; // one hit per entry is enough
                if (pos + word.size() >= starts[slot + 1])
                    continue; // runs past the end of this entry's text
                if (const std::optional<LineId> line = FStore.lineOfSlot(block.firstSlot() + slot))
                    onHit(slot, *line);
            }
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
    const std::vector<Word> FWords;
    const Word* FDriver;
    const std::vector<Piece> FPieces;
    const std::atomic<bool>& FStop;
    std::atomic<std::size_t> FNext{0};
};

// The positions in the array of the lines found, in array order; nullopt when stopped.
struct Positions {
    BigArray<std::int32_t> smart, exact;
    std::size_t smartCount = 0, exactCount = 0;
};

std::optional<Positions> positionsOf(std::span<const LineId> lines, const LineBits& smart,
                                     const LineBits& exact, const std::atomic<bool>& stop) {
    // Lines that are no entry (blank or repeated ones) may have hits too: the counts are
    // only upper bounds.
    Positions p{BigArray<std::int32_t>(smart.count(), BigBuffer::Pages::Huge),
                BigArray<std::int32_t>(exact.count(), BigBuffer::Pages::Huge)};
    if (!p.smart.valid() || !p.exact.valid())
        throw std::bad_alloc();
    std::int32_t* smartOut = p.smart.data();
    std::int32_t* exactOut = p.exact.data();
    for (std::size_t first = 0; first < lines.size(); first += 65536) {
        if (stop.load(std::memory_order_relaxed))
            return std::nullopt;
        const std::size_t end = std::min(lines.size(), first + 65536);
        for (std::size_t i = first; i < end; ++i) {
            if (smart.test(lines[i])) {
                *smartOut++ = static_cast<std::int32_t>(i);
                if (exact.test(lines[i]))
                    *exactOut++ = static_cast<std::int32_t>(i);
            }
        }
    }
    p.smartCount = static_cast<std::size_t>(smartOut - p.smart.data());
    p.exactCount = static_cast<std::size_t>(exactOut - p.exact.data());
    return p;
}

} // namespace

void RunSearch(const TDatensatzDynArray& AList, const TSuchString& ASuchString,
               const std::atomic<bool>& stop, TIndexList& caseSensitive, TIndexList& ignoreCase,
               TSearchSplit split) {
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
        searchPerEntry(AList, ASuchString, stop, exactHits, smartHits);
        if (!stop.load(std::memory_order_relaxed)) {
            caseSensitive = TIndexList::Of(std::move(exactHits));
            ignoreCase = TIndexList::Of(std::move(smartHits));
        }
        return;
    }

    std::vector<Word> words;
    for (const auto& w : ASuchString.FList) {
        const QByteArray utf8 = w.Wort.toUtf8();
        words.push_back(
            {std::string(utf8.constData(), static_cast<std::size_t>(utf8.size())), w.IsLowercase});
    }
    const LineStore& store = AList.store();
    SearchJob job(store, std::move(words),
                  cutIntoPieces(store, std::max<std::size_t>(split.pieceBytes, 1)), stop);

    // The bit sets of all threads in one block of huge pages: a search's working memory
    // is fresh memory, and its page faults would otherwise cost more than the scan.
    // A helper costs a thread start; it pays only when there are pieces to share.
    const int threads = static_cast<int>(std::clamp<std::size_t>(
        job.pieceCount(), 1, static_cast<std::size_t>(std::max(1, split.threads))));
    const std::size_t setWords = (store.idLimit() + 63) / 64;
    BigArray<std::uint64_t> bits(setWords * 2 * static_cast<std::size_t>(threads),
                                 BigBuffer::Pages::Huge);
    if (!bits.valid())
        throw std::bad_alloc();
    std::fill_n(bits.data(), bits.size(), std::uint64_t{0});
    std::vector<ThreadHits> hits;
    for (int t = 0; t < threads; ++t)
        hits.push_back({LineBits(bits.data() + setWords * (2 * t), setWords),
                        LineBits(bits.data() + setWords * (2 * t + 1), setWords)});

    bool completed = true;
    {
        // Helpers take pieces beside this thread and are joined before their hits are read.
        std::vector<std::jthread> helpers;
        std::vector<char> helperCompleted(static_cast<std::size_t>(threads), 1);
        for (int t = 1; t < threads; ++t) {
            try {
                helpers.emplace_back([&job, &hits, &helperCompleted, t] {
                    helperCompleted[static_cast<std::size_t>(t)] = job.work(hits[t]);
                });
            } catch (const std::system_error&) {
                break; // no thread to be had: this one does the rest
            }
        }
        completed = job.work(hits[0]);
        for (std::jthread& h : helpers)
            h.join();
        for (char c : helperCompleted)
            completed = completed && c;
    }
    if (!completed || stop.load(std::memory_order_relaxed))
        return;
    bool any = false;
    for (const ThreadHits& h : hits)
        any = any || h.any;
    if (!any)
        return;
    for (std::size_t t = 1; t < hits.size(); ++t) {
        hits[0].smart.add(hits[t].smart);
        hits[0].exact.add(hits[t].exact);
    }
    std::optional<Positions> found = positionsOf(AList.lines(), hits[0].smart, hits[0].exact, stop);
    if (!found)
        return;
    caseSensitive = TIndexList::Of(std::move(found->exact), found->exactCount);
    ignoreCase = TIndexList::Of(std::move(found->smart), found->smartCount);
}

TSuchThread::TSuchThread(const QString& ASuchString, TDatensatzDynArray ADsList,
                         TSearchSplit ASplit)
    : FDsList(std::move(ADsList)), FSplit(ASplit) {
    FSuchString.SetData(ASuchString);
    FThread = std::thread([this] { Execute(); });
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
        RunSearch(FDsList, FSuchString, FTerminated, FIndexList[0], FIndexList[1], FSplit);
    } catch (const std::bad_alloc&) {
        // Out of memory: the search ends with empty lists rather than taking the
        // program down with it.
        FIndexList[0] = TIndexList();
        FIndexList[1] = TIndexList();
    }
    FFinished.store(true, std::memory_order_release);
}

} // namespace Kelvaro
