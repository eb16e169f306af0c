#include "search/SuchThreadC.h"

#include "data/FastFind.h"

#include <QList>

#include <algorithm>
#include <cstring>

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
    TIndexList l;
    l.FList = std::make_shared<const std::vector<std::int32_t>>(std::move(positions));
    return l;
}

std::vector<std::int32_t> TIndexList::toVector() const {
    if (!FAll)
        return *FList;
    std::vector<std::int32_t> all(static_cast<std::size_t>(FAllCount));
    for (std::int32_t i = 0; i < FAllCount; ++i)
        all[static_cast<std::size_t>(i)] = i;
    return all;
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

// One bit per line id.
class LineBits {
public:
    explicit LineBits(std::uint32_t limit) : FWords((limit + 63) / 64, 0) {}
    void set(LineId line) { FWords[line >> 6] |= 1ull << (line & 63); }
    bool test(LineId line) const { return (FWords[line >> 6] >> (line & 63)) & 1; }

private:
    std::vector<std::uint64_t> FWords;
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

} // namespace

void RunSearch(const TDatensatzDynArray& AList, const TSuchString& ASuchString,
               const std::atomic<bool>& stop, TIndexList& caseSensitive, TIndexList& ignoreCase) {
    caseSensitive = TIndexList();
    ignoreCase = TIndexList();
    if (ASuchString.FList.empty()) {
        caseSensitive = TIndexList::All(AList.size());
        ignoreCase = caseSensitive;
        return;
    }
    if (AList.empty())
        return;

    std::vector<std::int32_t> exactHits, smartHits;
    bool lone = false;
    for (const auto& w : ASuchString.FList)
        lone = lone || hasLoneSurrogate(w.Wort);
    if (lone) {
        searchPerEntry(AList, ASuchString, stop, exactHits, smartHits);
        if (!stop.load(std::memory_order_relaxed)) {
            caseSensitive = TIndexList::Of(std::move(exactHits));
            ignoreCase = TIndexList::Of(std::move(smartHits));
        }
        return;
    }

    // Lower case is a per-character mapping that gives characters which are their own
    // lower case, so: a lower-case word occurs as typed in the text or in its lower-case
    // form exactly when it occurs in the lower-case form; a word with a capital never
    // occurs in a lower-case text and must occur as typed. Each word thus has one text
    // to look in for the result list, and the case-sensitive list looks in the text as
    // typed.
    std::vector<Word> words;
    for (const auto& w : ASuchString.FList) {
        const QByteArray utf8 = w.Wort.toUtf8();
        words.push_back(
            {std::string(utf8.constData(), static_cast<std::size_t>(utf8.size())), w.IsLowercase});
    }
    // The longest word finds the fewest candidates; the others are checked per entry.
    const auto driver =
        std::max_element(words.begin(), words.end(), [](const Word& a, const Word& b) {
            return a.utf8.size() < b.utf8.size();
        });
    const Word& d = *driver;

    const LineStore& store = AList.store();
    LineBits smart(store.idLimit()), exact(store.idLimit());
    bool anyHit = false;
    // Scans every block's texts (as typed, or lower case) for the driving word and calls
    // onHit once per slot that holds it and is still a line's text. False when stopped.
    const auto scan = [&](bool lowerCaseText, auto&& onHit) {
        for (const auto& block : store.blocks()) {
            const std::string_view data = lowerCaseText ? block->icData() : block->csData();
            const std::uint32_t* starts = lowerCaseText ? block->icStarts() : block->csStarts();
            const std::uint32_t count = block->count();
            std::uint32_t cursor = 0;
            for (std::size_t window = 0; window < data.size(); window += ScanWindow) {
                if (stop.load(std::memory_order_relaxed))
                    return false;
                const std::size_t windowEnd = std::min(data.size(), window + ScanWindow);
                std::size_t from = std::max(window, static_cast<std::size_t>(starts[cursor]));
                while (from < windowEnd) {
                    const std::size_t limit = std::min(data.size(), windowEnd + d.utf8.size() - 1);
                    const std::size_t hit = FindBytes(data.substr(from, limit - from), d.utf8);
                    if (hit == std::string_view::npos)
                        break;
                    const std::size_t pos = from + hit;
                    const std::uint32_t slot = slotAt(starts, count, cursor, pos);
                    cursor = slot;
                    from = starts[slot + 1]; // one hit per entry is enough
                    if (pos + d.utf8.size() >= starts[slot + 1])
                        continue; // runs past the end of this entry's text
                    if (const std::optional<LineId> line =
                            store.lineOfSlot(block->firstSlot() + slot))
                        onHit(*block, slot, *line);
                }
            }
        }
        return true;
    };
    const auto allOthersIn = [&](std::string_view cs, std::string_view ic, bool smartRule) {
        for (const Word& w : words) {
            if (&w == &d)
                continue;
            if (!contains(smartRule && w.lowercase ? ic : cs, w.utf8))
                return false;
        }
        return true;
    };
    if (d.lowercase) {
        // First the result list from the lower-case texts, then the case-sensitive list
        // from a second pass over the texts as typed: two streaming passes are cheaper
        // than looking up the typed text of every hit at random.
        if (!scan(true, [&](const TextBlock& b, std::uint32_t slot, LineId line) {
                if (allOthersIn(b.cs(slot), b.ic(slot), true)) {
                    smart.set(line);
                    anyHit = true;
                }
            }))
            return;
        if (anyHit && !scan(false, [&](const TextBlock& b, std::uint32_t slot, LineId line) {
                if (smart.test(line) && allOthersIn(b.cs(slot), {}, false))
                    exact.set(line);
            }))
            return;
    } else {
        if (!scan(false, [&](const TextBlock& b, std::uint32_t slot, LineId line) {
                const std::string_view cs = b.cs(slot);
                if (!allOthersIn(cs, b.ic(slot), true))
                    return;
                smart.set(line);
                anyHit = true;
                if (allOthersIn(cs, {}, false))
                    exact.set(line);
            }))
            return;
    }
    if (stop.load(std::memory_order_relaxed))
        return;
    if (anyHit) {
        const std::span<const LineId> lines = AList.lines();
        for (std::size_t p = 0; p < lines.size(); ++p) {
            if (smart.test(lines[p])) {
                smartHits.push_back(static_cast<std::int32_t>(p));
                if (exact.test(lines[p]))
                    exactHits.push_back(static_cast<std::int32_t>(p));
            }
        }
    }
    caseSensitive = TIndexList::Of(std::move(exactHits));
    ignoreCase = TIndexList::Of(std::move(smartHits));
}

TSuchThread::TSuchThread(const QString& ASuchString, TDatensatzDynArray ADsList)
    : FDsList(std::move(ADsList)) {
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
    RunSearch(FDsList, FSuchString, FTerminated, FIndexList[0], FIndexList[1]);
    FFinished.store(true, std::memory_order_release);
}

} // namespace Kelvaro
