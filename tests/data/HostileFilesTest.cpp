// Files that are not plain files, files too big to hold, too little memory and file
// names that are no UTF-8: each ends in the load message, at once, and nothing is lost.
#include "data/DatenC.h"
#include "data/DatendateiC.h"
#include "data/NotizenC.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstdio>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using namespace Kelvaro;

namespace {

// The tests compare whole messages, with %1 filled by the path as it was passed in. A data file
// has two: Missing also covers a name that is no plain file, LoadFailed a file that is there but
// cannot be taken in. Notes have a single load message for both.
const QString LoadFailed = QStringLiteral("Die Datendatei \"%1\" konnte nicht geladen werden!");
const QString Missing = QStringLiteral("Die Datendatei \"%1\" existiert nicht!");
const QString NotesFailed = QStringLiteral("Die Notizendatei \"%1\" konnte nicht geladen werden!");

// Things that have a name but are no plain file. Each is made under the given name.
struct Kind {
    const char* name;
    std::function<bool(const QString& path)> make;
};

// Each kind goes wrong differently if it is simply opened and read: a FIFO without a writer
// blocks, /dev/zero never ends, /dev/null looks like an empty file, and the loop cannot be
// resolved. make returns false when the thing could not be created, which stops the test before it
// checks anything.
std::vector<Kind> notPlainFiles() {
    return {
        {"FIFO",
         [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }},
        {"link to /dev/zero", [](const QString& p) { return QFile::link("/dev/zero", p); }},
        {"link to /dev/null", [](const QString& p) { return QFile::link("/dev/null", p); }},
        {"folder", [](const QString& p) { return QDir().mkpath(p); }},
        {"loop of links",
         [](const QString& p) { return QFile::link(p, p + "-2") && QFile::link(p + "-2", p); }},
    };
}

} // namespace

TEST(HostileFiles, DataFileThatIsNoPlainFileIsRefused) {
    for (const Kind& kind : notPlainFiles()) {
        SCOPED_TRACE(kind.name);
        TempDir folder;
        const QString path = folder.path("Liste.txt");
        ASSERT_TRUE(kind.make(path));
        TDatendatei d;
        EXPECT_FALSE(d.LoadFile(path));
        EXPECT_EQ(d.LastErrorString, Missing.arg(path));
        QString text;
        EXPECT_FALSE(LoadTextFile(path, text));

        // The folder still loads; the data file is left out.
        folder.write("Gut.txt", "Gut\r\n");
        TDaten daten;
        EXPECT_TRUE(daten.LoadFiles(folder.folder()));
        EXPECT_EQ(daten.Count(), 1);
    }
}

TEST(HostileFiles, NotesThatAreNoPlainFileGiveTheLoadMessage) {
    for (const Kind& kind : notPlainFiles()) {
        SCOPED_TRACE(kind.name);
        TempDir dir;
        const QString path = dir.path("Notizen.txt");
        ASSERT_TRUE(kind.make(path));
        TNotizen notes;
        EXPECT_FALSE(LoadNotizen(notes, dir.folder()));
        // Missing notes are no error, so a loader that took these for missing would return true.
        // The loop is the case to watch, as a check that follows links finds nothing there.
        EXPECT_EQ(notes.NotizenError, NotesFailed.arg(path));
        EXPECT_EQ(notes.NotizenText, "");
    }
}

// One limit for every encoding, checked before anything is read.
TEST(HostileFiles, FileBeyondTheSizeLimitIsRefusedBeforeItIsRead) {
    TempDir dir;
    const QString path = dir.path("Riesig.txt");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray chunk;
        for (int i = 0; i < 1024 * 16; ++i)
            chunk += "Eintrag mit Text\r\n";
        // One byte over is the smallest size that must be refused. The chunk has 16384 lines of 18
        // bytes, 294912 in all, and the last write is cut to what remains, so the file ends
        // exactly at target.
        const qint64 target = static_cast<qint64>(MaxTextFileBytes) + 1;
        qint64 written = 0;
        while (written < target) {
            const qint64 n = std::min<qint64>(chunk.size(), target - written);
            ASSERT_EQ(f.write(chunk.constData(), n), n);
            written += n;
        }
    }
    TDatendatei d;
    EXPECT_FALSE(d.LoadFile(path));
    EXPECT_EQ(d.LastErrorString, LoadFailed.arg(path));

    // The link saves writing the big file twice. The limit has to apply to the link's target,
    // while the message names the link.
    ASSERT_TRUE(QFile::link(path, dir.path("Notizen.txt")));
    TNotizen notes;
    EXPECT_FALSE(LoadNotizen(notes, dir.folder()));
    EXPECT_EQ(notes.NotizenError, NotesFailed.arg(dir.path("Notizen.txt")));
}

// A file the memory does not suffice for gives the load message; the process lives on.
TEST(HostileFiles, TooLittleMemoryGivesTheLoadMessage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs an address space without limit";
#endif
    TempDir dir;
    QByteArray text = "Titel\r\n";
    for (int i = 0; text.size() < 48 * 1024 * 1024; ++i)
        text += "Eintrag " + QByteArray::number(i) + " mit etwas Text dahinter\r\n";
    const QString path = dir.write("Gross.txt", text);
    dir.write("Notizen.txt", text);
    QProcess child;
    // A child process does the loading so that the memory shortage does not hit the test runner.
    // An exception nobody catches would abort the child and show up as a crash instead of
    // NormalExit.
    child.start(QStringLiteral(KELVARO_DATA_CHILD),
                {QStringLiteral("load"), path, dir.folder(), QStringLiteral("60")});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << child.readAllStandardError().data();
    EXPECT_EQ(child.exitCode(), 0);
    const QStringList lines =
        QString::fromLocal8Bit(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines, QStringList({LoadFailed.arg(path), NotesFailed.arg(dir.path("Notizen.txt"))}));
}

// A name in another encoding (Latin-1 here) opens, saves and is listed like any other.
TEST(HostileFiles, FileNameThatIsNoUtf8LoadsAndSaves) {
    TempDir dir;
    // FC DF is "üß" in Latin-1 and invalid as UTF-8. The literal is split because the e after \xDF
    // would otherwise be read as another hex digit.
    const QByteArray raw = QFile::encodeName(dir.folder()) + "Gr\xFC\xDF"
                                                             "e.txt";
    {
        FILE* c = std::fopen(raw.constData(), "wb");
        ASSERT_NE(c, nullptr);
        std::fputs("Titel\r\neins\r\n", c);
        std::fclose(c);
    }
    TDaten daten;
    ASSERT_TRUE(daten.LoadFiles(dir.folder()));
    ASSERT_EQ(daten.Count(), 1);
    TDatendatei& d = daten.Items(0);
    EXPECT_EQ(d.LastErrorString, "");
    EXPECT_EQ(d.Titel(), "Titel");
    ASSERT_TRUE(d.New("zwei"));
    ASSERT_TRUE(d.SaveFile()) << d.LastErrorString.toStdString();
    // Turning the name back into bytes must give the original ones; a replacement character in the
    // QString would send the save to another file.
    EXPECT_EQ(DurableFile::NativePath(d.Filename()), raw);
    QByteArray saved;
    ASSERT_TRUE(DurableFile::ReadFile(d.Filename(), saved, 1000));
    EXPECT_EQ(saved, QByteArray("Titel\r\neins\r\nzwei\r\n"));
    struct stat st {};
    const QByteArray bak = raw.chopped(4) + ".bak";
    EXPECT_EQ(::stat(bak.constData(), &st), 0);
}
