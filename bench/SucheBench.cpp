// Searching the generated file of a million entries in sorted order, from creating the
// search thread to its end.
#include "BenchSupport.h"

#include "data/DatendateiC.h"
#include "search/SuchThreadC.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

using namespace Kelvaro;

namespace {

const TDatensatzDynArray& sortedEntries() {
    static TDatendatei* d = new TDatendatei(Bench::DataFile());
    static const TDatensatzDynArray list = d->GetList(true);
    return list;
}

void BM_Suche(benchmark::State& state, const char* text) {
    const TDatensatzDynArray& list = sortedEntries();
    const QString query = QString::fromUtf8(text);
    std::int64_t hits = 0;
    for (auto _ : state) {
        TSuchThread t(query, list);
        t.WaitFor();
        hits = t.IndexListIgnoreCase().size();
    }
    state.counters["hits"] = static_cast<double>(hits);
}

// From the request to stop, while the search runs, to the thread's end.
void BM_Terminate(benchmark::State& state) {
    const TDatensatzDynArray& list = sortedEntries();
    for (auto _ : state) {
        state.PauseTiming();
        TSuchThread t(QStringLiteral("e"), list);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        state.ResumeTiming();
        t.Terminate();
        t.WaitFor();
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_Suche, bahn, "bahn")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Suche, mueller_12, "müller 12")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Suche, Bahn, "Bahn")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Suche, xylophon, "xylophon")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Suche, leer, "")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Terminate)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
