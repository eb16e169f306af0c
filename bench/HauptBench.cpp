// The main window on the generated file of a million entries, on the offscreen
// platform: from Enter to a filled result list, filling the list with every entry,
// typing while searches run, the entry and title commands from the confirmed dialog to
// the patched list and the finished save, the undo of an entry change, and the check of
// the current data file when the user comes back to the program.
#include "BenchSupport.h"
#include "UiBenchSupport.h"

#include "data/SettingsC.h"
#include "speech/PlayerHelperC.h"
#include "speech/TolkSRD.h"
#include "ui/DetailDlg.h"
#include "ui/Haupt.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <chrono>

using namespace Kelvaro;

namespace {

// One application, one window on a data folder that holds only the generated file.
struct Bench {
    Bench() {
        Kelvaro::Bench::UiBench(); // the application
        Folder = new QTemporaryDir();
        Settings.SettingsPath = Folder->path() + "/settings/";
        const QString data = Folder->path() + "/daten/";
        QDir().mkpath(data);
        // A copy: the commands change and save the file (and take their change back).
        QFile::copy(Kelvaro::Bench::DataFile(), data + "Million.txt");
        // The title edit sorts the data folder again.
        for (int i = 0; i < 200; ++i) {
            QFile other(data + QStringLiteral("Liste%1.txt").arg(i, 3, 10, QLatin1Char('0')));
            if (other.open(QIODevice::WriteOnly))
                other.write(QStringLiteral("Liste %1\r\nEintrag\r\n").arg(i).toUtf8());
        }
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

    QTemporaryDir* Folder;
    TSettings Settings;
    Kelvaro::Bench::SilentPlayer Player;
    Kelvaro::Bench::SilentBoxes Boxes;
    TTolkSRD Tolk{[] { return TScreenReaderDriverList(); }};
    TForm1_LF* Window;
    QLineEdit* Edit;
    QTableView* List;
};

Bench& bench() {
    static Bench* b = new Bench();
    return *b;
}

using Kelvaro::Bench::Clock;
const auto seconds = Kelvaro::Bench::Seconds;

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

// Runs the popup command AItem of AMenu (its enabling step first, as when the menu
// opens). When the command shows a dialog, AText is given and saved; AOpened receives the
// time from the command to the shown dialog. Returns the time from confirming (or, without
// a dialog, from the command) to the command's end: patched list and finished save.
double RunCommand(Bench& b, const char* AMenu, const char* AItem, const QString& AText,
                  double* AOpened = nullptr) {
    emit b.Window->findChild<QMenu*>(AMenu)->aboutToShow();
    QAction* item = b.Window->findChild<QAction*>(AItem);
    Clock::time_point start = Clock::now();
    const Clock::time_point asked = start;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TDetailDlg*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll.stop();
        if (AOpened)
            *AOpened = seconds(asked);
        dialog->findChild<QLineEdit*>("LE_Text")->setText(AText);
        start = Clock::now();
        dialog->findChild<QPushButton*>("Button1")->click();
    });
    poll.start();
    item->trigger();
    return seconds(start);
}

// Select a line in the middle of the list of every entry, run the command, take it back.
void BM_EntryCommand(benchmark::State& state, const char* AMenu, const char* AItem) {
    Bench& b = bench();
    b.Edit->clear();
    b.Settle();
    double opened = 0, slowestOpen = 0;
    for (auto _ : state) {
        b.Window->SelectRow(500000);
        const double took =
            RunCommand(b, AMenu, AItem,
                       QStringLiteral("Geänderter Eintrag %1").arg(state.iterations()), &opened);
        state.SetIterationTime(took);
        slowestOpen = std::max(slowestOpen, opened);
        state.PauseTiming();
        if (!b.Window->Daten().UndoGet())
            state.SkipWithError("undo failed");
        b.Window->Controller().Show(b.Window->Daten().DatendateiIndex, false);
        b.Window->RequestFill(TFillFocus::Leave);
        b.Settle();
        state.ResumeTiming();
    }
    state.counters["dialog_open_ms"] = slowestOpen * 1000;
}

// An entry edited (not timed), then the undo from the answer "Ja" (the boxes answer at
// once) to the list of every entry with the restored one selected and the finished save.
void BM_UndoEntryChange(benchmark::State& state) {
    Bench& b = bench();
    b.Edit->clear();
    b.Settle();
    for (auto _ : state) {
        b.Window->SelectRow(500000);
        const int steps = b.Window->Daten().Undo().Count();
        RunCommand(b, "PopupMenu_LB_Liste", "PM_Liste_Bearbeiten",
                   QStringLiteral("Geänderter Eintrag %1").arg(state.iterations()));
        emit b.Window->findChild<QMenu*>("MM_Datei")->aboutToShow();
        QAction* undo = b.Window->findChild<QAction*>("MM_D_Undo");
        const auto start = Clock::now();
        undo->trigger();
        state.SetIterationTime(seconds(start));
        if (b.Window->Daten().Undo().Count() != steps)
            state.SkipWithError("undo did not happen");
        b.Settle();
    }
}

// The user comes back to the program: the current data file is checked. Unchanged, only
// its time is compared; changed on disk (one entry more), it is read again and shown.
void BM_ActivationCheck(benchmark::State& state) {
    Bench& b = bench();
    const bool changed = state.range(0) != 0;
    const QString path = b.Window->Daten().Datendatei().Filename();
    b.Window->activateWindow();
    if (!QTest::qWaitForWindowActive(b.Window))
        state.SkipWithError("the window did not become active");
    b.Window->ApplicationActivated(); // the first activation is the program's start
    for (auto _ : state) {
        if (changed) {
            state.PauseTiming();
            QFile file(path);
            if (!file.open(QIODevice::Append) ||
                file.write(QByteArray("Neuer Eintrag ") + QByteArray::number(state.iterations()) +
                           "\r\n") <= 0)
                state.SkipWithError("cannot change the file");
            file.close();
            state.ResumeTiming();
        }
        const auto start = Clock::now();
        b.Window->ApplicationActivated();
        state.SetIterationTime(seconds(start));
        b.Settle();
    }
}

} // namespace

BENCHMARK(BM_ActivationCheck)
    ->ArgName("changed")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoEntryChange)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EntryCommand, edit_entry, "PopupMenu_LB_Liste", "PM_Liste_Bearbeiten")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EntryCommand, new_entry, "PopupMenu_LB_Liste", "PM_Liste_Neu")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EntryCommand, delete_entry, "PopupMenu_LB_Liste", "PM_Liste_Delete")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EntryCommand, edit_title, "PopupMenu_ST_Titel", "PM_Titel_Bearbeiten")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnterToFilledList)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillAll)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeTenCharacters)->UseManualTime()->Unit(benchmark::kMillisecond);
