// Searching the generated file of a million entries in sorted order, from creating the
// search thread to its end; beside it the floor: one plain pass over the same lower-case
// text on one core, so that every search figure reads as a multiple of it (x_floor).
// The searches in the folded spelling ("gleich") beside the plain ones, and what making
// the folded texts costs.
#include "BenchSupport.h"

#include "data/DatendateiC.h"
#include "search/SuchThreadC.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

using namespace Kelvaro;

namespace {

using Clock = std::chrono::steady_clock;

const TDatensatzDynArray& sortedEntries() {
    static TDatendatei* d = new TDatendatei(Bench::DataFile());
    static const TDatensatzDynArray list = d->GetList(true);
    return list;
}

// Made once, as the program makes them when the option is on.
const std::shared_ptr<const TFoldedTexts>& foldedTexts() {
    static const std::shared_ptr<const TFoldedTexts> folded =
        TFoldedTexts::Build(sortedEntries().storePtr());
    return folded;
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One pass over every lower-case text block looking for a byte that never occurs in it:
// what reading the text once costs, whatever is searched.
std::size_t plainPass(const LineStore& store) {
    std::size_t found = 0;
    for (const auto& block : store.blocks()) {
        const std::string_view text = block->icData();
        found += std::memchr(text.data(), '\0', text.size()) != nullptr;
    }
    return found;
}

// The floor in seconds: the median of a few passes after a few unmeasured ones,
// measured once per run.
double floorSeconds() {
    static const double seconds = [] {
        const LineStore& store = sortedEntries().store();
        for (int i = 0; i < 3; ++i)
            benchmark::DoNotOptimize(plainPass(store));
        std::vector<double> times;
        for (int i = 0; i < 15; ++i) {
            const auto start = Clock::now();
            benchmark::DoNotOptimize(plainPass(store));
            times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        }
        std::nth_element(times.begin(), times.begin() + 7, times.end());
        return times[7];
    }();
    return seconds;
}

void BM_Floor(benchmark::State& state) {
    const LineStore& store = sortedEntries().store();
    std::size_t bytes = 0;
    for (const auto& block : store.blocks())
        bytes += block->icData().size();
    for (auto _ : state)
        benchmark::DoNotOptimize(plainPass(store));
    state.counters["text_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["floor_ms"] = floorSeconds() * 1e3;
}

// threads 0: as the program searches, on every core it uses. fold: in the folded spelling.
void BM_Suche(benchmark::State& state, const char* text, int threads, bool fold) {
    TSearchSplit split = TSearchSplit::ForThisMachine();
    if (threads > 0)
        split.threads = threads;
    const TDatensatzDynArray& list = sortedEntries();
    const double floor = floorSeconds();
    const QString query = QString::fromUtf8(text);
    const std::shared_ptr<const TFoldedTexts> folded = fold ? foldedTexts() : nullptr;
    std::int64_t hits = 0;
    double total = 0, cpu = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const double cpuStart = processCpuSeconds();
        TSuchThread t(query, list, folded, split);
        t.WaitFor();
        total += std::chrono::duration<double>(Clock::now() - start).count();
        cpu += processCpuSeconds() - cpuStart;
        hits = t.IndexListIgnoreCase().size();
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["x_floor"] = total / iterations / floor;
    // The processor time of all its threads: on a busy machine the work, apart from the
    // waiting for a time slice.
    state.counters["cpu_ms"] = cpu / iterations * 1e3;
    state.counters["threads"] = split.threads;
}

// Five runs of a search, reported by their median and spread. The search runs on threads of
// its own: the clock, not this thread's time, decides how often each one runs.
void SearchRuns(benchmark::internal::Benchmark* ABenchmark) {
    ABenchmark->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

// Making the folded texts of the whole file, and the memory they take beside the file's
// size.
void BM_Gleichsetzen(benchmark::State& state) {
    const TDatensatzDynArray& list = sortedEntries();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto folded = TFoldedTexts::Build(list.storePtr());
        bytes = folded->OwnBytes();
        state.PauseTiming();
        {
            const auto drop = folded; // freed outside the time
        }
        state.ResumeTiming();
    }
    const double fileBytes = static_cast<double>(Bench::FileSize(Bench::DataFile()));
    state.counters["fold_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["file_MB"] = fileBytes / 1e6;
    state.counters["x_file"] = static_cast<double>(bytes) / fileBytes;
}

// From the request to stop, while the search runs, to the thread's end.
void BM_Terminate(benchmark::State& state, bool fold) {
    const TDatensatzDynArray& list = sortedEntries();
    const std::shared_ptr<const TFoldedTexts> folded = fold ? foldedTexts() : nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        TSuchThread t(QStringLiteral("e"), list, folded);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        state.ResumeTiming();
        t.Terminate();
        t.WaitFor();
    }
}

} // namespace

BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Suche, bahn, "bahn", 0, false)->Apply(SearchRuns);
BENCHMARK_CAPTURE(BM_Suche, mueller_12, "müller 12", 0, false)->Apply(SearchRuns);
BENCHMARK_CAPTURE(BM_Suche, Bahn, "Bahn", 0, false)->Apply(SearchRuns);
BENCHMARK_CAPTURE(BM_Suche, xylophon, "xylophon", 0, false)->Apply(SearchRuns);
BENCHMARK_CAPTURE(BM_Suche, leer, "", 0, false)->Apply(SearchRuns);
// The same on one core, to show what the second one brings.
BENCHMARK_CAPTURE(BM_Suche, bahn_1, "bahn", 1, false)->Apply(SearchRuns);
BENCHMARK_CAPTURE(BM_Suche, mueller_12_1, "müller 12", 1, false)->Apply(SearchRuns);
BENCHMARK_CAPTURE(BM_Suche, Bahn_1, "Bahn", 1, false)->Apply(SearchRuns);
BENCHMARK_CAPTURE(BM_Suche, xylophon_1, "xylophon", 1, false)->Apply(SearchRuns);
// In the folded spelling.
BENCHMARK(BM_Gleichsetzen)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Suche, gleich_bahn, "bahn", 0, true)->Apply(SearchRuns);
BENCHMARK_CAPTURE(BM_Suche, gleich_mueller_12, "müller 12", 0, true)->Apply(SearchRuns);
BENCHMARK_CAPTURE(BM_Suche, gleich_Bahn, "Bahn", 0, true)->Apply(SearchRuns);
BENCHMARK_CAPTURE(BM_Suche, gleich_xylophon, "xylophon", 0, true)->Apply(SearchRuns);
BENCHMARK_CAPTURE(BM_Suche, gleich_bahn_1, "bahn", 1, true)->Apply(SearchRuns);
BENCHMARK_CAPTURE(BM_Suche, gleich_mueller_12_1, "müller 12", 1, true)->Apply(SearchRuns);
BENCHMARK_CAPTURE(BM_Suche, gleich_xylophon_1, "xylophon", 1, true)->Apply(SearchRuns);
BENCHMARK_CAPTURE(BM_Terminate, plain, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Terminate, gleich, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
