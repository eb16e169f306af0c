/*
 * Runs the controller that changes the current data file against real files in a temporary folder.
 * Each case starts from a fresh Folder, which loads two data files, makes Einkauf.txt current and
 * turns the controller's signals into lines of a string list. A case makes one change and compares
 * that list, the bytes on disk and the last undo step with what it expects. Refused changes must
 * leave the file and the undo step alone, and an undo must bring the original bytes back.
 */
#include "ui/DatenController.h"
#include "data/DatenC.h"
#include "data/SettingsC.h"
#include "support/TempDir.h"
#include "support/Unwritable.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>

using namespace Kelvaro;

namespace {

// The first line is the title and the rest are entries. Rows count from 0 after the title, so Brot
// is row 0, Milch row 1 and Butter row 2.
const QByteArray Original = "Einkauf\r\nBrot\r\nMilch\r\nButter\r\n";

// A data folder of two data files, Einkauf.txt current, and what the controller told.
struct Folder {
    // The order matters: the files and settings must stand before LoadFiles and ShowFromSettings
    // use them, and the signals are connected last, so that making the file current at the start
    // leaves no line in told.
    Folder() {
        dir.write("Einkauf.txt", Original);
        dir.write("Adressen.txt", "Adressen\r\nAnna\r\n");
        settings.DatenPath = dir.folder();
        settings.DatendateiName = "Einkauf.txt";
        EXPECT_TRUE(c.Daten().LoadFiles(dir.folder()));
        // The wait of one millisecond keeps a test whose save fails from becoming slow.
        c.Daten().SetRetryPolicy(
            std::make_shared<TRetryPolicy>(TRetryPolicy{3, std::chrono::milliseconds(1), {}}));
        c.ShowFromSettings();
        QObject::connect(&c, &TDatenController::currentFileChanged, [this] { told << "current"; });
        QObject::connect(&c, &TDatenController::entryChanged, [this](int row, const QString& t) {
            told << QStringLiteral("changed %1 %2").arg(row).arg(t);
        });
        QObject::connect(&c, &TDatenController::entryAdded,
                         [this](const QString& t) { told << "added " + t; });
        QObject::connect(&c, &TDatenController::entryRemoved,
                         [this](int row) { told << QStringLiteral("removed %1").arg(row); });
        QObject::connect(&c, &TDatenController::titelChanged,
                         [this](const QString& t) { told << "titel " + t; });
        QObject::connect(&c, &TDatenController::undone,
                         [this](TUndoOptions option, const QString& selected) {
                             // The option is written as its number, so an expected line has to be
                             // built with the same int conversion.
                             told << QStringLiteral("undone %1 %2").arg(int(option)).arg(selected);
                         });
    }
    QByteArray disk() const { return dir.read("Einkauf.txt"); }

    TempDir dir;
    TSettings settings;
    // Stands after settings because it is built from it, and members are initialised in the order
    // they are declared.
    TDatenController c{settings};
    QStringList told;
};

// One row of the table: the change to run and what it must leave behind. Refused rows expect
// uoNone, since no undo step may be recorded for them.
struct ChangeCase {
    const char* name;
    std::function<TChangeResult(TDatenController&)> change;
    TChangeStatus status;
    QStringList told;
    QByteArray disk;              // after the change
    TUndoOptions option = uoNone; // the step recorded
    QString selected;             // with the text selected then
};

} // namespace

// Every change of the current data file: refused ones change nothing; done ones are told,
// saved, recorded with the selected text, and the undo takes them back on disk.
TEST(DatenController, ChangesAreToldSavedRecordedAndUndone) {
    // Entries are compared without regard to case: MILCH collides with Milch, and butter with
    // Butter. Edit and delete pass the row together with the text expected there, so row 0, which
    // holds Brot, is not deleted as Quark. A new title turns the old one into an entry at the end,
    // hence an added line before the titel line.
    const ChangeCase cases[] = {
        {"edit",
         [](auto& c) { return c.EditEntry(1, "Milch", "Vollmilch"); },
         TChangeStatus::Done,
         {"changed 1 Vollmilch"},
         "Einkauf\r\nBrot\r\nVollmilch\r\nButter\r\n",
         uoEdit,
         "Milch"},
        {"edit onto another entry",
         [](auto& c) { return c.EditEntry(0, "Brot", "MILCH"); },
         TChangeStatus::Refused,
         {},
         Original,
         uoNone,
         {}},
        {"add",
         [](auto& c) { return c.AddEntry("Honig", "Brot"); },
         TChangeStatus::Done,
         {"added Honig"},
         "Einkauf\r\nBrot\r\nMilch\r\nButter\r\nHonig\r\n",
         uoNew,
         "Brot"},
        {"add an entry there is",
         [](auto& c) { return c.AddEntry("butter", "Brot"); },
         TChangeStatus::Refused,
         {},
         Original,
         uoNone,
         {}},
        {"delete",
         [](auto& c) { return c.DeleteEntry(2, "Butter"); },
         TChangeStatus::Done,
         {"removed 2"},
         "Einkauf\r\nBrot\r\nMilch\r\n",
         uoDelete,
         "Butter"},
        {"delete an entry that is gone",
         [](auto& c) { return c.DeleteEntry(0, "Quark"); },
         TChangeStatus::Refused,
         {},
         Original,
         uoNone,
         {}},
        {"title",
         [](auto& c) { return c.SetTitel("Vorrat", "Milch"); },
         TChangeStatus::Done,
         {"titel Vorrat"},
         "Vorrat\r\nBrot\r\nMilch\r\nButter\r\n",
         uoTitel,
         "Milch"},
        {"new title",
         [](auto& c) { return c.NewTitel("Markt", "Brot"); },
         TChangeStatus::Done,
         {"added Einkauf", "titel Markt"},
         "Markt\r\nBrot\r\nMilch\r\nButter\r\nEinkauf\r\n",
         uoTitelNew,
         "Brot"},
    };
    for (const ChangeCase& k : cases) {
        SCOPED_TRACE(k.name);
        Folder f;
        f.told.clear();
        const TChangeResult result = k.change(f.c);
        EXPECT_EQ(result.Status, k.status);
        EXPECT_FALSE(result.SaveFailed);
        EXPECT_EQ(f.told, k.told);
        EXPECT_EQ(QString::fromUtf8(f.disk()), QString::fromUtf8(k.disk));
        EXPECT_EQ(f.c.Daten().LastUndo().Option, k.option);
        // A refused change recorded no step, so the undo checks below apply to done changes only.
        if (k.option == uoNone)
            continue;
        EXPECT_EQ(f.c.Daten().LastUndo().SelectedText, k.selected);

        f.told.clear();
        // The undo is told as one single line, without an added, removed or titel line beside it.
        ASSERT_TRUE(f.c.Undo());
        EXPECT_EQ(f.told,
                  QStringList{QStringLiteral("undone %1 %2").arg(int(k.option)).arg(k.selected)});
        EXPECT_EQ(f.disk(), Original);
        EXPECT_EQ(f.c.Current().Filename(), f.dir.path("Einkauf.txt")) << "still current";
        EXPECT_FALSE(f.c.Undo()) << "nothing left to take back";
    }
}

TEST(DatenController, AChangeThatCannotBeSavedStandsAndSaysWhy) {
    Folder f;
    Unwritable locked(f.dir.path("Einkauf.txt"));
    // Without the lock the save would succeed and the expectations below would fail, so the test
    // is skipped.
    if (!locked.active())
        GTEST_SKIP() << "cannot make a file unwritable here";
    const TChangeResult result = f.c.EditEntry(0, "Brot", "Brötchen");
    // Status speaks of the change in memory and SaveFailed of the file. Brötchen is therefore
    // among the entries while the disk still holds the old bytes.
    EXPECT_EQ(result.Status, TChangeStatus::Done);
    EXPECT_TRUE(result.SaveFailed);
    EXPECT_EQ(result.SaveError, "Die Datendatei \"" + f.dir.path("Einkauf.txt") +
                                    "\" konnte nicht gespeichert werden!");
    EXPECT_TRUE(f.c.Current().IndexOf("Brötchen") >= 0);
    EXPECT_EQ(f.disk(), Original);
}

TEST(DatenController, WithoutACurrentDataFileNothingChanges) {
    Folder f;
    f.c.CloseFile();
    EXPECT_TRUE(f.settings.DatendateiName.isEmpty());
    EXPECT_EQ(f.told, QStringList{"current"});
    // Nothing is a status apart from Refused: there was no file to change, so no signal follows
    // and no byte is written.
    EXPECT_EQ(f.c.AddEntry("Honig", "").Status, TChangeStatus::Nothing);
    EXPECT_EQ(f.c.SetTitel("Vorrat", "").Status, TChangeStatus::Nothing);
    EXPECT_EQ(f.told, QStringList{"current"});
    EXPECT_EQ(f.disk(), Original);
}

// Another program changed the current data file while the user was elsewhere.
TEST(DatenController, AnOutsideChangeIsReadAgainAndCanBeUndone) {
    struct Case {
        const char* name;
        std::function<void(Folder&)> outside;
        QStringList told;
        bool current;
        TUndoOptions option;
    };
    const Case cases[] = {
        {"nothing", [](Folder&) {}, {}, true, uoNone},
        {"rewritten",
         [](Folder& f) {
             f.dir.write("Einkauf.txt", "Einkauf\r\nBrot\r\nHonig\r\n");
             QFile file(f.dir.path("Einkauf.txt"));
             // setFileTime needs an open file, and ReadWrite keeps the content just written, where
             // WriteOnly would truncate it.
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // A time one minute ahead makes the rewrite visible in the time stamp even if it
             // falls into the same clock tick as the loading.
             ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                          QFileDevice::FileModificationTime));
         },
         {"current"},
         true,
         uoFile},
        {"deleted",
         [](Folder& f) { ASSERT_TRUE(QFile::remove(f.dir.path("Einkauf.txt"))); },
         {"current"},
         false,
         uoNone},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Folder f;
        f.told.clear();
        // An ASSERT that fails in here leaves only the lambda, so the checks below still run.
        k.outside(f);
        f.c.CheckOutsideChange("Milch");
        EXPECT_EQ(f.told, k.told);
        EXPECT_EQ(f.c.HasCurrent(), k.current);
        EXPECT_EQ(f.settings.DatendateiName.isEmpty(), !k.current);
        EXPECT_EQ(f.c.Daten().LastUndo().Option, k.option);
        if (k.option != uoNone) {
            // The selected text is the argument given to CheckOutsideChange, although Milch is
            // gone from the rewritten file. The two entries counted next are Brot and Honig.
            EXPECT_EQ(f.c.Daten().LastUndo().SelectedText, "Milch");
            EXPECT_EQ(f.c.Current().Count(), 2);
        }
    }
}
