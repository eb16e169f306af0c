// The font and colour dialog on the offscreen platform: from its construction to the
// shown and drawn dialog with every installed font in its list.
#include "UiBenchSupport.h"

#include "ui/BackFontDlg.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QTableView>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

using namespace Kelvaro;

namespace {

void BM_OpenBackFontDlg(benchmark::State& state) {
    const TDialogEnv env = Bench::UiBench().Env();
    QFont font = QApplication::font();
    font.setPointSize(12);
    font.setBold(true);
    int fonts = 0;
    double slowest = 0;
    for (auto _ : state) {
        const auto start = Bench::Clock::now();
        TBackFontDlg dialog(env, 0xFFFFFF, font, 0x000000);
        const double took = Bench::OpenedIn(dialog, start);
        state.SetIterationTime(took);
        slowest = std::max(slowest, took);
        fonts = dialog.findChild<QTableView*>("LvFonts")->model()->rowCount();
    }
    state.counters["fonts"] = fonts;
    state.counters["slowest_ms"] = slowest * 1000;
}

} // namespace

BENCHMARK(BM_OpenBackFontDlg)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
