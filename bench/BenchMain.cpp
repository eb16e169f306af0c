// The benchmarks' main: the heap set up as the program sets it up, then the benchmarks.
#include "app/HeapPages.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    Kelvaro::StartWithLargeHeapPages(argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
