// The main window on the generated file of a million entries, on the offscreen
// platform: from Enter to a filled result list, filling the list with every entry, and
// typing while searches run.
#include "BenchSupport.h"

#include "data/SettingsC.h"
#include "speech/PlayerHelperC.h"
#include "speech/TolkSRD.h"
#include "ui/Haupt.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>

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

// One application, one window on a data folder that holds only the generated file.
struct Bench {
    Bench() {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_haupt";
        static char* argv[] = {name, nullptr};
        App = new QApplication(argc, argv);
        Folder = new QTemporaryDir();
        Settings.SettingsPath = Folder->path() + "/settings/";
        const QString data = Folder->path() + "/daten/";
        QDir().mkpath(data);
        QFile::link(QFileInfo(Kelvaro::Bench::DataFile()).absoluteFilePath(), data + "Million.txt");
        Settings.DatenPath = data;
        Settings.DatendateiName = "Million.txt";
        Settings.CloseCheck = false;
        Window = new TForm1_LF(Settings, &Tolk, &Player, &Boxes);
        Window->Daten().LoadFiles(data);
        Window->show();
        Settle();
        Edit = Window->findChild<QLineEdit*>("LE_Text");
        List = Window->findChild<QTableView*>("LB_Liste");
    }

    void Settle() {
        auto* fill = Window->findChild<QTimer*>("TimerFillList");
        while (fill->isActive())
            QApplication::processEvents();
        QApplication::processEvents();
    }

    QApplication* App;
    QTemporaryDir* Folder;
    TSettings Settings;
    SilentPlayer Player;
    SilentBoxes Boxes;
    TTolkSRD Tolk{[] { return TScreenReaderDriverList(); }};
    TForm1_LF* Window;
    QLineEdit* Edit;
    QTableView* List;
};

Bench& bench() {
    static Bench* b = new Bench();
    return *b;
}

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The text is typed, then Enter follows at once: the figure includes whatever the
// search still had to do, the cue, the fill, the focus move and the status.
void BM_EnterToFilledList(benchmark::State& state) {
    Bench& b = bench();
    std::int64_t lines = 0;
    for (auto _ : state) {
        b.Edit->setFocus();
        b.Edit->setText(QStringLiteral("bahn"));
        const auto start = Clock::now();
        QTest::keyClick(b.Edit, Qt::Key_Return);
        b.Settle();
        state.SetIterationTime(seconds(start));
        lines = b.List->model()->rowCount();
        b.Edit->clear();
        b.Settle();
    }
    state.counters["lines"] = static_cast<double>(lines);
}

// Show-all (F9) with a search text in the field: the list takes every entry.
void BM_FillAll(benchmark::State& state) {
    Bench& b = bench();
    std::int64_t lines = 0;
    for (auto _ : state) {
        b.Edit->setText(QStringLiteral("bahn"));
        b.Settle();
        const auto start = Clock::now();
        QTest::keyClick(b.Edit, Qt::Key_F9);
        b.Settle();
        state.SetIterationTime(seconds(start));
        lines = b.List->model()->rowCount();
    }
    state.counters["lines"] = static_cast<double>(lines);
}

// Ten keystrokes into the search field; each one stops the running search and starts
// the next.
void BM_TypeTenCharacters(benchmark::State& state) {
    Bench& b = bench();
    double slowest = 0;
    for (auto _ : state) {
        b.Edit->clear();
        b.Settle();
        b.Edit->setFocus();
        const auto start = Clock::now();
        for (const char c : QByteArrayLiteral("bahnhofstr")) {
            const auto key = Clock::now();
            QTest::keyClick(b.Edit, c);
            slowest = std::max(slowest, seconds(key));
        }
        state.SetIterationTime(seconds(start));
    }
    state.counters["slowest_key_ms"] = slowest * 1000;
}

} // namespace

BENCHMARK(BM_EnterToFilledList)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillAll)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeTenCharacters)->UseManualTime()->Unit(benchmark::kMillisecond);
