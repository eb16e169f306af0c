// Loading, editing and saving the generated file of a million entries.
#include "BenchSupport.h"

#include "data/DatendateiC.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Kelvaro;

namespace {

// Loaded on the first call and shared by BM_New, BM_Change and BM_Delete, so each of them has to
// take its edits back. The object is never deleted.
TDatendatei& loaded() {
    static TDatendatei* d = [] {
        auto* file = new TDatendatei(Bench::DataFile());
        return file;
    }();
    return *d;
}

void BM_LoadFile(benchmark::State& state) {
    // Fetched before the loop, so generating a file that does not exist yet stays out of the load
    // time.
    const QString path = Bench::DataFile();
    for (auto _ : state) {
        TDatendatei d;
        if (!d.LoadFile(path))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(d.Count());
        state.PauseTiming();
        d.Clear(); // the release is not part of the load
        state.ResumeTiming();
    }
}

// Resident memory of the process while it holds the loaded file, against the file size.
void BM_ResidentMemory(benchmark::State& state) {
    const QString path = Bench::DataFile();
    for (auto _ : state) {
        TDatendatei d(path);
        state.counters["entries"] = d.Count();
        state.counters["file_MB"] = Bench::FileSize(path) / 1e6;
        state.counters["rss_MB"] = Bench::ResidentBytes() / 1e6;
        // The whole process counts, not just the entries: 300 MB resident with a 100 MB file gives
        // 3.
        state.counters["rss_per_file"] = static_cast<double>(Bench::ResidentBytes()) /
                                         static_cast<double>(Bench::FileSize(path));
    }
}

void BM_New(benchmark::State& state) {
    TDatendatei& d = loaded();
    int i = 0;
    for (auto _ : state) {
        // The number starts again at 0 in each repetition; the untimed Delete below has removed
        // the earlier entry of the same text by then.
        const QString text = QStringLiteral("Neuer Eintrag %1").arg(i++);
        if (!d.New(text))
            state.SkipWithError("New refused");
        state.PauseTiming();
        d.Delete(text);
        state.ResumeTiming();
    }
}

void BM_Change(benchmark::State& state) {
    TDatendatei& d = loaded();
    const QString a = d.GetList(false)[d.Count() / 2].TextCaseSensitive;
    const QString b = QStringLiteral("Ge\u00e4nderter Eintrag");
    bool forth = true;
    for (auto _ : state) {
        // Alternates a to b and b to a, so every round changes an entry that the round before left
        // behind.
        if (!(forth ? d.Change(a, b) : d.Change(b, a)))
            state.SkipWithError("Change refused");
        forth = !forth;
    }
}

void BM_Delete(benchmark::State& state) {
    TDatendatei& d = loaded();
    for (auto _ : state) {
        state.PauseTiming();
        // Picked afresh and untimed in each round, at index 333333 of a million entries; the text
        // is kept so that New can put it back after the deletion.
        const QString text = d.GetList(false)[d.Count() / 3].TextCaseSensitive;
        state.ResumeTiming();
        if (!d.Delete(text))
            state.SkipWithError("Delete refused");
        state.PauseTiming();
        d.New(text);
        state.ResumeTiming();
    }
}

void BM_SaveFile(benchmark::State& state) {
    QTemporaryDir dir(QDir::tempPath() + "/kelvaro-bench-XXXXXX");
    const QString path = dir.path() + "/Telefon.txt";
    // Saving works on a copy, which leaves the generated file kept for the other benchmarks and
    // later runs untouched.
    QFile::copy(Bench::DataFile(), path);
    TDatendatei d(path);
    for (auto _ : state) {
        if (!d.SaveFile())
            state.SkipWithError("save failed");
    }
}

} // namespace

BENCHMARK(BM_LoadFile)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
// Stands before the benchmarks that call loaded(): the million entries these keep in memory would
// otherwise count in the resident size too.
BENCHMARK(BM_ResidentMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_New)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
// The count has to stay even: six rounds go forth and back three times and end on the original
// text, where an odd count would leave the changed one for the next repetition.
BENCHMARK(BM_Change)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Delete)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SaveFile)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
