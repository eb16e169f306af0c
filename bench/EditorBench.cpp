// The editor on the generated data files of 100,000 and 1,000,000 entries, on the offscreen
// platform: opening it (with the memory it takes), "Weitersuchen" over the whole text,
// sorting without duplicates, typing a character, and saving an unchanged text.
#include "BenchSupport.h"
#include "UiBenchSupport.h"

#include "data/DatendateiC.h"
#include "ui/EditorDlg.h"
#include "ui/EditorText.h"
#include "ui/LongTextEdit.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace Kelvaro;
using Kelvaro::Bench::Clock;
using Kelvaro::Bench::Seconds;

namespace {

// The data file of AEntries entries, loaded once.
const TDatendatei& Datei(std::int64_t AEntries) {
    static std::map<std::int64_t, std::unique_ptr<TDatendatei>> files;
    auto& file = files[AEntries];
    if (!file)
        file = std::make_unique<TDatendatei>(Bench::DataFile(AEntries));
    return *file;
}

// Opens the editor on the data file and waits until it is shown and drawn.
std::unique_ptr<TEditorDlg> Open(std::int64_t AEntries, double* ATook = nullptr) {
    const TDatendatei& datei = Datei(AEntries);
    const auto start = Clock::now();
    auto dialog = std::make_unique<TEditorDlg>(Bench::UiBench().Env(), eoEdit,
                                               TEditorData{QString(), &datei, nullptr, nullptr});
    dialog->show();
    if (!QTest::qWaitForWindowExposed(dialog.get()))
        return nullptr;
    dialog->grab();
    if (ATook)
        *ATook = Seconds(start);
    return dialog;
}

void BM_OpenEditor(benchmark::State& state) {
    Datei(state.range(0));
    const std::int64_t before = Bench::ResidentBytes();
    std::int64_t added = 0;
    for (auto _ : state) {
        double took = 0;
        auto dialog = Open(state.range(0), &took);
        if (!dialog) {
            state.SkipWithError("the editor did not show");
            return;
        }
        state.SetIterationTime(took);
        added = std::max(added, Bench::ResidentBytes() - before);
        dialog->reject();
    }
    state.counters["added_MB"] = static_cast<double>(added) / (1 << 20);
}

// F3 in the text with a find text that does not occur: the whole text is searched.
void BM_FindNext(benchmark::State& state) {
    auto dialog = Open(state.range(0));
    auto* text = dialog->findChild<TLongTextEdit*>("Re1");
    text->setFocus();
    dialog->findChild<QDialog*>("FindDialog1")
        ->findChild<QLineEdit*>("FindEdit")
        ->setText(QStringLiteral("xylophon"));
    for (auto _ : state) {
        text->setCursorPosition(0);
        const auto start = Clock::now();
        QTest::keyClick(text, Qt::Key_F3);
        state.SetIterationTime(Seconds(start));
    }
    dialog->reject();
}

void BM_SortAndRemoveDuplicates(benchmark::State& state) {
    const QString text = EditorTextOf(Datei(state.range(0)));
    std::int64_t lines = 0;
    for (auto _ : state)
        lines = EditorLineCount(SortAndRemoveDuplicates(text));
    state.counters["lines"] = static_cast<double>(lines);
}

// The sort command of the popup menu as the user waits for it: from the item to the
// sorted text shown, drawn and editable; with its ratio to the sort alone, the memory it
// added, and how long undoing it takes until the text before is shown and drawn.
void BM_SortCommand(benchmark::State& state) {
    const QString text = EditorTextOf(Datei(state.range(0)));
    auto sortStart = Clock::now();
    benchmark::DoNotOptimize(SortAndRemoveDuplicates(text));
    const double sortAlone = Seconds(sortStart);
    double took = 0;
    double undo = 0;
    std::int64_t added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto dialog = Open(state.range(0));
        const std::int64_t before = Bench::ResidentBytes();
        auto* edit = dialog->findChild<TLongTextEdit*>("Re1");
        emit dialog->findChild<QMenu*>("PopupMenu_Re1")->aboutToShow();
        auto* sort = dialog->findChild<QAction*>("PM_Re1_Sort");
        state.ResumeTiming();
        const auto start = Clock::now();
        sort->trigger();
        while (edit->isReadOnly())
            QApplication::processEvents();
        dialog->grab();
        took = Seconds(start);
        state.SetIterationTime(took);
        added = Bench::ResidentBytes() - before;
        const auto undoStart = Clock::now();
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        dialog->grab();
        undo = Seconds(undoStart);
        if (dialog->Text() != text)
            state.SkipWithError("the undo did not bring the text back");
        dialog->reject();
    }
    state.counters["sort_alone_ms"] = sortAlone * 1000;
    state.counters["ratio_to_sort"] = took / sortAlone;
    state.counters["added_MB"] = static_cast<double>(added) / (1 << 20);
    state.counters["undo_ms"] = undo * 1000;
}

// A character typed at the start of the text and drawn, as the user waits for it; the
// text moves behind it.
void BM_TypeCharacter(benchmark::State& state) {
    auto dialog = Open(state.range(0));
    auto* text = dialog->findChild<TLongTextEdit*>("Re1");
    text->setFocus();
    text->setCursorPosition(0);
    for (auto _ : state) {
        const auto start = Clock::now();
        QTest::keyClick(text, Qt::Key_X);
        text->viewport()->grab();
        state.SetIterationTime(Seconds(start));
    }
    dialog->reject();
}

// "Speichern" on a text nobody changed: the comparison, then the dialog closes.
void BM_SaveUnchanged(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto dialog = Open(state.range(0));
        state.ResumeTiming();
        const auto start = Clock::now();
        dialog->findChild<QPushButton*>("Button1")->click();
        state.SetIterationTime(Seconds(start));
        if (dialog->isVisible())
            state.SkipWithError("the dialog stayed open");
    }
}

} // namespace

BENCHMARK(BM_OpenEditor)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNext)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortAndRemoveDuplicates)->Arg(1000000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortCommand)
    ->Arg(1000000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeCharacter)
    ->Arg(1000000)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveUnchanged)
    ->Arg(1000000)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
