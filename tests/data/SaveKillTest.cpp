// Kills a saving process at random moments and checks that a complete version of the
// data file survives every time: the data file itself or its ".bak" copy.
#include "data/DatendateiC.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace Kelvaro;

namespace {

constexpr int Lines = 100000; // about 6 MB: a save takes many writes

QString line(int i) {
    return QStringLiteral("Eintrag %1, Musterstra\u00dfe %2, 12345 Beispielstadt")
        .arg(i, 6, 10, QChar(u'0'))
        .arg(i % 97);
}

QByteArray firstVersion() {
    QString text = QStringLiteral("Stand 0\r\n");
    for (int i = 0; i < Lines; ++i)
        text += line(i) + QStringLiteral("\r\n");
    text += QStringLiteral("Ende 0\r\n");
    return text.toLatin1();
}

// A complete version: all the lines the file started with, then the end line that
// belongs to its title. A file cut off at a line end loads, but fails this.
bool isComplete(const QString& path, QString& why) {
    TDatendatei d;
    if (!d.LoadFile(path)) {
        why = d.LastErrorString;
        return false;
    }
    const QString stand = d.Titel().section(u' ', 1, 1);
    if (d.LineCount() != Lines + 1 || d.Line(Lines - 1) != line(Lines - 1) ||
        d.Line(Lines) != QStringLiteral("Ende ") + stand) {
        why = QStringLiteral("\"%1\" with %2 lines").arg(d.Titel()).arg(d.LineCount());
        return false;
    }
    return true;
}

// How long one save of the file takes here, to spread the kills over whole saves.
std::chrono::milliseconds saveDuration(const QString& path) {
    TDatendatei d(path);
    const auto start = std::chrono::steady_clock::now();
    d.SaveFile();
    const auto took = std::chrono::steady_clock::now() - start;
    return std::max(std::chrono::milliseconds(5),
                    std::chrono::duration_cast<std::chrono::milliseconds>(took));
}

// Starts the saving child on what is on disk and kills it after delay; false when the
// child could not even load the file.
bool runAndKill(const QString& path, std::chrono::milliseconds delay, QString& output) {
    QProcess child;
    child.setProgram(QStringLiteral(KELVARO_DATA_CHILD));
    child.setArguments({QStringLiteral("save-loop"), path});
    child.start();
    if (!child.waitForStarted(30000))
        return false;
    while (!child.canReadLine() && child.state() == QProcess::Running)
        child.waitForReadyRead(30000);
    output = QString::fromLocal8Bit(child.readLine()).trimmed();
    if (output != QStringLiteral("loaded")) {
        child.kill();
        child.waitForFinished(30000);
        return false;
    }
    std::this_thread::sleep_for(delay);
    child.kill();
    child.waitForFinished(30000);
    return true;
}

} // namespace

TEST(SaveKill, AfterEveryKillTheDataFileOrItsBackupIsComplete) {
    TempDir dir;
    const QString path = dir.write("Liste.txt", firstVersion());
    const QString backup = dir.path("Liste.bak");
    const auto save = saveDuration(path);
    QRandomGenerator rng(QRandomGenerator::global()->generate());
    const int kills = qEnvironmentVariableIntValue("KELVARO_SAVE_KILLS") > 0
                          ? qEnvironmentVariableIntValue("KELVARO_SAVE_KILLS")
                          : 30;
    int dataComplete = 0;
    for (int kill = 1; kill <= kills; ++kill) {
        // Anywhere within the first few saves after the load.
        const std::chrono::milliseconds delay(rng.bounded(static_cast<int>(save.count()) * 4));
        QString output;
        ASSERT_TRUE(runAndKill(path, delay, output))
            << "kill " << kill << ": the child did not load the file: " << output.toStdString();
        QString whyData;
        QString whyBackup;
        const bool data = isComplete(path, whyData);
        dataComplete += data ? 1 : 0;
        ASSERT_TRUE(data || isComplete(backup, whyBackup))
            << "kill " << kill << " after " << delay.count() << " ms: data file "
            << whyData.toStdString() << ", backup " << whyBackup.toStdString();
    }
    // Every kill in the middle of writing the new version leaves its temporary file.
    const int interrupted = static_cast<int>(
        QDir(dir.folder())
            .entryList({QStringLiteral(".Liste.txt.tmp-*")}, QDir::Files | QDir::Hidden)
            .size());
    RecordProperty("kills", kills);
    RecordProperty("interrupted_writes", interrupted);
    RecordProperty("data_file_complete", dataComplete);
    RecordProperty("save_ms", static_cast<int>(save.count()));
    std::printf("%d kills, %d in the middle of a write, data file complete after %d, save %d ms\n",
                kills, interrupted, dataComplete, static_cast<int>(save.count()));
}
