// The undo history on the generated file of a million entries: what a snapshot costs,
// how much memory 200 recorded edits hold, and how long taking the newest one back
// takes, including its save.
#include "BenchSupport.h"

#include "data/DatenC.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace Kelvaro;

namespace {

// A private copy of the generated file in its own data folder: the undo saves it.
struct Folder {
    QTemporaryDir dir;
    TDaten daten;
    std::int64_t rssBeforeLoad = 0;
    std::int64_t rssLoaded = 0;
    int rounds = 0;

    Folder() {
        const QString name = QStringLiteral("Liste.txt");
        if (!dir.isValid() || !QFile::copy(Bench::DataFile(), dir.filePath(name))) {
            std::fprintf(stderr, "cannot copy the generated file\n");
            std::exit(2);
        }
        rssBeforeLoad = Bench::ResidentBytes();
        daten.LoadFiles(dir.path() + QStringLiteral("/"));
        daten.DatendateiIndex = daten.FindDatendateiIndex(name);
        rssLoaded = Bench::ResidentBytes();
    }
    TDatendatei& current() { return daten.Datendatei(); }

    // One recorded edit: the step, then the change of an entry spread over the file.
    bool edit() {
        TDatendatei& d = current();
        const int i = rounds++;
        const QString text =
            d.GetList(false)[static_cast<std::int32_t>((std::int64_t{i} * 4999) % d.Count())]
                .TextCaseSensitive;
        daten.UndoSet(uoEdit, d, QString());
        return d.Change(text, text + QStringLiteral(" (geändert %1)").arg(i));
    }
};

Folder& folder() {
    static Folder* f = new Folder;
    return *f;
}

// Resident memory after 200 rounds of UndoSet and Change.
void BM_MemoryAfter200Edits(benchmark::State& state) {
    Folder& f = folder();
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i)
            if (!f.edit())
                state.SkipWithError("Change refused");
    }
    const TUndo& undo = f.daten.Undo();
    state.counters["entries"] = f.current().Count();
    state.counters["steps_kept"] = undo.Count();
    state.counters["history_held_MB"] = static_cast<double>(undo.HeldBytes()) / 1e6;
    state.counters["budget_MB"] = static_cast<double>(undo.BudgetBytes()) / 1e6;
    state.counters["rss_loaded_MB"] = static_cast<double>(f.rssLoaded) / 1e6;
    state.counters["rss_MB"] = static_cast<double>(Bench::ResidentBytes()) / 1e6;
}
BENCHMARK(BM_MemoryAfter200Edits)->Iterations(1)->Unit(benchmark::kMillisecond);

// UndoGet of the newest step, with the ".bak" copy and the write of the whole file.
void BM_UndoGetNewest(benchmark::State& state) {
    Folder& f = folder();
    for (auto _ : state) {
        state.PauseTiming();
        if (!f.edit())
            state.SkipWithError("Change refused");
        state.ResumeTiming();
        if (!f.daten.UndoGet())
            state.SkipWithError("UndoGet failed");
    }
    state.counters["steps_kept"] = f.daten.Undo().Count();
}
BENCHMARK(BM_UndoGetNewest)->Iterations(5)->Unit(benchmark::kMillisecond);

// One snapshot (Assign) of the loaded file, as UndoSet takes it.
void BM_Snapshot(benchmark::State& state) {
    const TDatendatei& d = folder().current();
    for (auto _ : state) {
        TDatendatei snapshot;
        snapshot.Assign(&d);
        benchmark::DoNotOptimize(snapshot.Count());
    }
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMicrosecond);

// UndoSet itself: the snapshot plus the history's bookkeeping.
void BM_UndoSet(benchmark::State& state) {
    Folder& f = folder();
    for (auto _ : state) {
        f.daten.UndoSet(uoEdit, f.current(), QString());
        state.PauseTiming();
        f.daten.Undo().DeleteLast();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UndoSet)->Unit(benchmark::kMicrosecond);

} // namespace
