#include "data/DatenC.h"
#include "data/SettingsC.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

using namespace Kelvaro;

namespace {

QStringList names(const TDaten& daten) {
    QStringList out;
    for (int i = 0; i < daten.Count(); ++i)
        out << FileNamePart(daten.Items(i).Filename());
    return out;
}

void touchLater(const QString& path, int seconds) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(seconds),
                              QFileDevice::FileModificationTime));
}

} // namespace

TEST(Daten, OnlyTxtFilesOfTheFolderAreDataFiles) {
    TempDir dir;
    dir.write("Notizen.txt", "Notizen\r\n");
    dir.write("a.txt", "Alpha\r\n");
    dir.write("B.TXT", "Beta\r\n");
    dir.write("c.txt.bak", "C\r\n");
    dir.write("d.txt/inner.txt", "D\r\n"); // a folder named like a data file
    TDaten daten;
    ASSERT_TRUE(daten.LoadFiles(dir.folder()));
    EXPECT_EQ(names(daten), QStringList({"a.txt", "B.TXT"}));
    EXPECT_EQ(daten.LastErrorString, "");
    EXPECT_EQ(daten.Path(), dir.folder());
}

TEST(Daten, LoadingRemovesTheTemporaryFilesOfSavesCutShortAndNothingElse) {
    TempDir dir;
    dir.write("Telefon.txt", "Telefon\r\nAnna\r\n");
    // What a save killed before its rename leaves behind, for a data and the notes file.
    const QStringList leftovers = {".Telefon.txt.tmp-3fa9c2e1", ".Notizen.txt.tmp-0",
                                   ".Alt.TXT.tmp-abcdef12"};
    // Names of the user's that only look alike.
    const QStringList kept = {".Telefon.txt.tmp-backup",
                              ".Telefon.txt.tmp-3FA9C2E2",
                              ".Telefon.txt.tmp-123456789",
                              ".Telefon.txt.tmp-",
                              "Telefon.txt.tmp-3fa9c2e1",
                              ".Telefon.doc.tmp-3fa9c2e1",
                              ".txt.tmp-1",
                              ".Telefon.txt.tmp-1a/x.txt"};
    for (const QString& name : leftovers + kept)
        dir.write(name, "Rest\r\n");
#ifndef _WIN32 // there a link is a shortcut file of its own
    ASSERT_TRUE(QFile::link(dir.path("Telefon.txt"), dir.path(".Link.txt.tmp-1")));
#endif

    TDaten daten;
    ASSERT_TRUE(daten.LoadFiles(dir.folder()));
    EXPECT_EQ(names(daten), QStringList{"Telefon.txt"});
    for (const QString& name : leftovers)
        EXPECT_FALSE(QFileInfo::exists(dir.path(name))) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(QFileInfo::exists(dir.path(name))) << name.toStdString();
#ifndef _WIN32
    EXPECT_TRUE(QFileInfo(dir.path(".Link.txt.tmp-1")).isSymLink()) << "a link is no save of ours";
#endif
    EXPECT_EQ(dir.read("Telefon.txt"), "Telefon\r\nAnna\r\n");
}

TEST(Daten, FolderWithoutDataFilesOrMissingFolder) {
    TempDir dir;
    dir.write("a.txt", "A\r\n");
    TDaten daten;
    ASSERT_TRUE(daten.LoadFiles(dir.folder()));
    daten.DatendateiIndex = 0;

    TempDir none;
    none.write("x.doc", "");
    EXPECT_FALSE(daten.LoadFiles(none.folder()));
    EXPECT_EQ(daten.Count(), 0);
    EXPECT_EQ(daten.LastErrorString, "");
    EXPECT_EQ(daten.DatendateiIndex, -1);
    EXPECT_EQ(daten.Datendatei().TitelCheckString(), "(Kein Titel)");
    EXPECT_EQ(daten.Datendatei().Count(), 0);

    ASSERT_TRUE(daten.LoadFiles(dir.folder()));
    daten.DatendateiIndex = 0;
    const QString missing = dir.path("gibtsnicht/");
    EXPECT_FALSE(daten.LoadFiles(missing));
    EXPECT_EQ(daten.LastErrorString,
              QString("Datendateien konnten nicht vom Ordner \"%1\" geladen werden!").arg(missing));
    EXPECT_EQ(daten.Count(), 1); // the previous list stays
    EXPECT_EQ(daten.DatendateiIndex, 0);
}

TEST(Daten, UnreadableFileIsLeftOutWithItsMessage) {
    TempDir dir;
    dir.write("a.txt", "A\r\n");
    const QString bad = dir.write("b.txt", QByteArray("B\0\0", 3));
    TDaten daten;
    EXPECT_TRUE(daten.LoadFiles(dir.folder()));
    EXPECT_EQ(names(daten), QStringList({"a.txt"}));
    EXPECT_EQ(daten.LastErrorString,
              QString("Die Datendatei \"%1\" konnte nicht geladen werden!").arg(bad));
}

TEST(Daten, SortedByTitleThenPath) {
    TempDir dir;
    dir.write("1.txt", "beta\r\n");
    dir.write("2.txt", "Alpha\r\n");
    dir.write("3.txt", "\r\nx\r\n");
    dir.write("5.txt", "alpha\r\n");
    dir.write("4.txt", "Alpha\r\n");
    TDaten daten;
    ASSERT_TRUE(daten.LoadFiles(dir.folder()));
    EXPECT_EQ(names(daten), QStringList({"3.txt", "2.txt", "4.txt", "5.txt", "1.txt"}));
}

TEST(Daten, FindByFileNameIgnoringOnlyAsciiCase) {
    TempDir dir;
    dir.write("Telefon.txt", "Telefon\r\n");
    dir.write(QString::fromUtf8("Größen.txt"), "G\r\n");
    TDaten daten;
    ASSERT_TRUE(daten.LoadFiles(dir.folder()));
    EXPECT_EQ(daten.FindDatendateiIndex("TELEFON.TXT"), daten.FindDatendateiIndex("Telefon.txt"));
    EXPECT_GE(daten.FindDatendateiIndex("/anderer/ordner/telefon.txt"), 0);
    EXPECT_GE(daten.FindDatendateiIndex(QString::fromUtf8("GRößEN.txt")), 0);
    EXPECT_EQ(daten.FindDatendateiIndex(QString::fromUtf8("GRÖSSEN.txt")), -1);
    EXPECT_EQ(daten.FindDatendateiIndex(QString::fromUtf8("grÖßen.txt")), -1);
    EXPECT_EQ(daten.FindDatendateiIndex(""), -1);
    EXPECT_EQ(daten.FindDatendateiIndex(dir.folder()), -1);
    EXPECT_EQ(daten.FindDatendatei("nichts.txt"), nullptr);
}

TEST(Daten, AddKeepsTheCurrentDataFile) {
    TempDir dir;
    for (const char* t : {"b", "c", "d", "e", "f"})
        dir.write(QString(t) + ".txt", QByteArray(t) + "\r\n");
    TDaten daten;
    ASSERT_TRUE(daten.LoadFiles(dir.folder()));
    daten.DatendateiIndex = 2;
    TDatendatei added(dir.write("extra/a.txt", "a\r\n"));
    daten.Add(added);
    EXPECT_EQ(daten.Count(), 6);
    EXPECT_EQ(daten.DatendateiIndex, 3);
    EXPECT_EQ(FileNamePart(daten.Datendatei().Filename()), "d.txt");
}

TEST(Daten, ChangesOfTheListKeepTheCurrentDataFile) {
    struct Case {
        const char* name;
        std::function<void(TempDir&, TDaten&)> change;
        QString current; // "" when none is current any more
    };
    const Case cases[] = {
        {"a file before it deleted", [](TempDir&, TDaten& d) { d.Delete(0); }, "c.txt"},
        {"a file after it deleted", [](TempDir&, TDaten& d) { d.Delete(2); }, "c.txt"},
        {"itself deleted", [](TempDir&, TDaten& d) { d.Delete(1); }, ""},
        {"a file before it gone on disk",
         [](TempDir& dir, TDaten& d) {
             QFile::remove(dir.path("a.txt"));
             d.Update();
         },
         "c.txt"},
        {"a new file before it on disk",
         [](TempDir& dir, TDaten& d) {
             dir.write("0.txt", "0\r\n");
             d.Update();
         },
         "c.txt"},
        {"itself gone on disk",
         [](TempDir& dir, TDaten& d) {
             QFile::remove(dir.path("c.txt"));
             d.Update();
         },
         ""},
        {"its title now sorts first",
         [](TempDir& dir, TDaten& d) {
             dir.write("c.txt", "A0\r\n");
             touchLater(dir.path("c.txt"), 5);
             d.Update();
         },
         "c.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("a.txt", "A\r\n");
        dir.write("c.txt", "C\r\n");
        dir.write("e.txt", "E\r\n");
        TDaten daten;
        ASSERT_TRUE(daten.LoadFiles(dir.folder()));
        daten.DatendateiIndex = daten.FindDatendateiIndex("c.txt");
        c.change(dir, daten);
        if (c.current.isEmpty()) {
            EXPECT_EQ(daten.DatendateiIndex, -1);
        } else {
            ASSERT_GE(daten.DatendateiIndex, 0);
            EXPECT_EQ(FileNamePart(daten.Datendatei().Filename()), c.current);
        }
    }
}

TEST(Daten, UpdateFindsChangedDeletedAndNewFiles) {
    TempDir dir;
    dir.write("a.txt", "A\r\neins\r\n");
    dir.write("b.txt", "B\r\n");
    dir.write("c.txt", "C\r\n");
    TDaten daten;
    ASSERT_TRUE(daten.LoadFiles(dir.folder()));
    EXPECT_FALSE(daten.Update());

    dir.write("a.txt", "A\r\neins\r\nzwei\r\n");
    touchLater(dir.path("a.txt"), 5);
    touchLater(dir.path("c.txt"), 5); // touched only
    QFile::remove(dir.path("b.txt"));
    dir.write("0.txt", "0\r\n");
    EXPECT_TRUE(daten.Update());
    EXPECT_EQ(names(daten), QStringList({"0.txt", "a.txt", "c.txt"}));
    EXPECT_TRUE(daten.FindDatendatei("a.txt")->IsUpdated);
    EXPECT_EQ(daten.FindDatendatei("a.txt")->Count(), 2);
    EXPECT_FALSE(daten.FindDatendatei("c.txt")->IsUpdated);
    daten.ClearIsUpdated();
    EXPECT_FALSE(daten.FindDatendatei("a.txt")->IsUpdated);
}

TEST(Daten, FileDeletedBetweenListingAndLoadingIsReported) {
#ifdef _WIN32
    GTEST_SKIP() << "a link made here is a shortcut file of its own";
#endif
    TempDir dir;
    dir.write("a.txt", "A\r\n");
    const QString gone = dir.path("weg.txt");
    QFile::link(dir.path("nirgends.txt"), gone); // listed by name, but there is nothing
    TDaten daten;
    EXPECT_TRUE(daten.LoadFiles(dir.folder()));
    EXPECT_EQ(names(daten), QStringList({"a.txt"}));
    EXPECT_EQ(daten.LastErrorString, QString("Die Datendatei \"%1\" existiert nicht!").arg(gone));
}
