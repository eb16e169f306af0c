// The font and colour dialog on the offscreen platform: from its construction to the
// shown and drawn dialog with every installed font in its list.
#include "speech/PlayerHelperC.h"
#include "speech/TolkSRD.h"
#include "ui/BackFontDlg.h"
#include "ui/MessageBoxes.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QTableView>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

using namespace Kelvaro;

namespace {

class SilentPlayer : public TSoundPlayer {
public:
    void Stop() override {}
    void Play(const QString&) override {}
};

class SilentBoxes : public TMessageBoxes {
public:
    void Error(QWidget*, const QString&) override {}
    void Information(QWidget*, const QString&) override {}
    bool Confirm(QWidget*, const QString&) override { return true; }
    bool WarningQuestion(QWidget*, const QString&) override { return true; }
    void Beep() override {}
};

struct Bench {
    Bench() {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_backfont";
        static char* argv[] = {name, nullptr};
        App = new QApplication(argc, argv);
        Owner = new QWidget();
        Owner->show();
    }

    QApplication* App;
    QWidget* Owner;
    SilentPlayer Player;
    SilentBoxes Boxes;
    TTolkSRD Tolk{[] { return TScreenReaderDriverList(); }};
};

Bench& bench() {
    static Bench* b = new Bench();
    return *b;
}

using Clock = std::chrono::steady_clock;

void BM_OpenBackFontDlg(benchmark::State& state) {
    Bench& b = bench();
    const TDialogEnv env{b.Owner, TDialogLook{QFont(), Qt::black, Qt::white},
                         TUiServices{b.Tolk, b.Player, b.Boxes}};
    QFont font = QApplication::font();
    font.setPointSize(12);
    font.setBold(true);
    int fonts = 0;
    double slowest = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        TBackFontDlg dialog(env, 0xFFFFFF, font, 0x000000);
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!dialog.isVisible())
                return;
            poll.stop();
            // The first full drawing of the dialog belongs to its opening.
            dialog.grab();
            const double took = std::chrono::duration<double>(Clock::now() - start).count();
            state.SetIterationTime(took);
            slowest = std::max(slowest, took);
            fonts = dialog.findChild<QTableView*>("LvFonts")->model()->rowCount();
            dialog.reject();
        });
        poll.start();
        dialog.exec();
    }
    state.counters["fonts"] = fonts;
    state.counters["slowest_ms"] = slowest * 1000;
}

} // namespace

BENCHMARK(BM_OpenBackFontDlg)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
