#pragma once

#include "data/DatenHelperC.h"
#include "data/SpellingFold.h"
#include "platform/BigBuffer.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Kelvaro {

// A parsed search text: the words between blanks (U+0020 only; tabs belong to words).
struct TSuchString {
    struct TWort {
        QString Wort;     // exactly as typed
        bool IsLowercase; // equals its own lower-case form; a word without letters is
    };

    QString FSuchString;
    std::int32_t FCount = 0;
    std::vector<TWort> FList;

    void SetData(const QString& ASuchString);
};

// Positions of hits in the searched entry array, ascending, each once. A search of an
// empty text holds every position without storing them.
class TIndexList {
public:
    TIndexList() = default;
    static TIndexList All(std::int32_t count);
    static TIndexList Of(std::vector<std::int32_t> positions);

    // Takes positions written into a block, of which the first count are used.
    static TIndexList Of(BigArray<std::int32_t> positions, std::size_t count);
    // The count positions from first on in a block that other lists may share.
    static TIndexList Of(std::shared_ptr<const BigArray<std::int32_t>> block, std::size_t first,
                         std::size_t count);

    std::int32_t size() const { return FAll ? FAllCount : FCount; }
    bool empty() const { return size() == 0; }
    std::int32_t operator[](std::int32_t i) const {
        return FAll ? i : FList->data()[FFirst + static_cast<std::size_t>(i)];
    }
    std::vector<std::int32_t> toVector() const;

private:
    bool FAll = false;
    std::int32_t FAllCount = 0;
    std::int32_t FCount = 0;
    std::size_t FFirst = 0;
    std::shared_ptr<const BigArray<std::int32_t>> FList;
};

// How a search divides its work: the texts are cut into pieces of about pieceBytes at
// entry boundaries, and up to threads threads (the search thread and helpers) take the
// pieces one by one. The result does not depend on it.
struct TSearchSplit {
    int threads = 1;
    std::size_t pieceBytes = 1 << 20;
    // What looking at one entry's text out of order costs, in bytes of text streamed in
    // the same time: a piece with fewer hits than its bytes over this has them checked
    // one by one, else it is gone through once more.
    std::size_t lookupBytes = 2048;

    // One thread per core, at most two (the machines this runs on have two); one only
    // while the machine is busy.
    static TSearchSplit ForThisMachine();
};

// A search over one entry array on a thread of its own. It starts when it is made; its
// owner may ask it to stop, waits for its end and only then reads the results, and
// frees it (the destructor stops and waits for a search that still runs).
//
// Shared between the threads: the entry array, which its data file never changes after
// handing it out, and the atomic stop flag. The results are written by the search
// thread only and read by the owner only after the thread has ended.
class TSuchThread {
public:
    TSuchThread(const QString& ASuchString, TDatensatzDynArray ADsList,
                TSearchSplit ASplit = TSearchSplit::ForThisMachine());
    // A search in the folded spelling (data/SpellingFold.h): the search text and the
    // entries are compared folded, by the same rule. AFolded holds the folded texts of
    // ADsList's store; folds made for another version of the texts are brought up to
    // date here, sharing what is unchanged. Null: the plain search.
    TSuchThread(const QString& ASuchString, TDatensatzDynArray ADsList,
                std::shared_ptr<const TFoldedTexts> AFolded,
                TSearchSplit ASplit = TSearchSplit::ForThisMachine());
    ~TSuchThread();
    TSuchThread(const TSuchThread&) = delete;

    // Readies the searches of ADsList before the first one, as after loading a file: a
    // search that stops before it reads any text sets up once what every search takes
    // from the system (its threads, the memory of its bit sets) and the positions of
    // the array's lines, so that the first search the user makes costs no more than
    // later ones. A few milliseconds for a million entries.
    static void Prepare(TDatensatzDynArray ADsList,
                        TSearchSplit ASplit = TSearchSplit::ForThisMachine());
    TSuchThread& operator=(const TSuchThread&) = delete;

    void Terminate() { FTerminated.store(true, std::memory_order_relaxed); }
    bool Terminated() const { return FTerminated.load(std::memory_order_relaxed); }
    void WaitFor();
    bool Finished() const { return FFinished.load(std::memory_order_acquire); }

    // Read only after WaitFor. In the folded spelling the words are the folded ones.
    const TIndexList& IndexListCaseSensitive() const { return FIndexList[0]; }
    const TIndexList& IndexListIgnoreCase() const { return FIndexList[1]; }
    const TSuchString& SuchString() const { return FSuchString; }

private:
    TSuchThread(const QString& ASuchString, TDatensatzDynArray ADsList,
                std::shared_ptr<const TFoldedTexts> AFolded, TSearchSplit ASplit, bool AStopped);
    void Execute();

    TDatensatzDynArray FDsList;
    std::shared_ptr<const TFoldedTexts> FFolded;
    TSuchString FSuchString;
    TSearchSplit FSplit;
    BigArray<std::uint64_t> FBitMemory;
    TIndexList FIndexList[2];
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    std::thread FThread;
};

// The search itself, for one array and one parsed text; used by the thread and by
// tools that search without a thread of their own. stop is polled while scanning (by
// every thread of the split); a stopped search returns empty lists. bitMemory, when big
// enough, holds the search's bit sets; else they get memory of their own. With folded
// (the folded texts of AList's store) the entries are compared in the folded spelling,
// with the words of ASuchString folded already.
void RunSearch(const TDatensatzDynArray& AList, const TSuchString& ASuchString,
               const std::atomic<bool>& stop, TIndexList& caseSensitive, TIndexList& ignoreCase,
               TSearchSplit split = TSearchSplit::ForThisMachine(),
               BigArray<std::uint64_t> bitMemory = {}, const TFoldedTexts* folded = nullptr);

} // namespace Kelvaro
