// The data file chooser on the offscreen platform: from its construction (which brings the
// data folder up to date with the disk) to the shown and drawn dialog, on a folder of 200
// data files.
#include "UiBenchSupport.h"

#include "data/DatenC.h"
#include "data/SettingsC.h"
#include "ui/DatenController.h"
#include "ui/FolderBrowser.h"
#include "ui/TxtFilesDlg.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>

using namespace Kelvaro;

namespace {

constexpr int Files = 200;
constexpr int EntriesPerFile = 100;

// A data folder of 200 data files of 100 entries each, loaded, one of them current.
struct TFolder {
    TFolder() {
        Path = Dir.path() + "/";
        for (int f = 0; f < Files; ++f) {
            const QString number = QStringLiteral("%1").arg(f, 3, 10, QChar(u'0'));
            QByteArray text = QStringLiteral("Liste %1\r\n").arg(Files - f).toUtf8();
            for (int e = 0; e < EntriesPerFile; ++e)
                text += QStringLiteral("Eintrag %1 der Liste %2\r\n").arg(e).arg(f).toUtf8();
            QFile file(Path + "Liste" + number + ".txt");
            if (file.open(QIODevice::WriteOnly))
                file.write(text);
        }
        Settings.DatenPath = Path;
        Settings.DatendateiName = QStringLiteral("Liste100.txt");
        Daten.LoadFiles(Path);
        Daten.DatendateiIndex = Daten.FindDatendateiIndex(Settings.DatendateiName);
    }

    QTemporaryDir Dir;
    QString Path;
    TSettings Settings;
    TDatenController Controller{Settings};
    TDaten& Daten = Controller.Daten();
};

void BM_OpenTxtFilesDlg(benchmark::State& state) {
    const TDialogEnv env = Bench::UiBench().Env();
    TFolder folder;
    const TTxtFilesData data{folder.Controller,
                             TDataFolderPlaces{folder.Path + "prog/", folder.Path + "home/"},
                             DefaultFolderBrowser()};
    int lines = 0;
    double slowest = 0;
    for (auto _ : state) {
        const auto start = Bench::Clock::now();
        TTxtFilesDlg dialog(env, data);
        const double took = Bench::OpenedIn(dialog, start);
        state.SetIterationTime(took);
        slowest = std::max(slowest, took);
        lines = dialog.findChild<QListView*>("LB_Files")->model()->rowCount();
    }
    state.counters["files"] = lines;
    state.counters["slowest_ms"] = slowest * 1000;
}

} // namespace

BENCHMARK(BM_OpenTxtFilesDlg)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
