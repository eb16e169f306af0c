/*
 * Checks how the main window keeps up with its data files when they change through its own editor,
 * through another program or through the chooser, and when the undo history survives this. Keys
 * are sent to a real window; each one raises a request that is carried out a little later, and the
 * test's functions then handle the dialogs in turn. Changes from outside are made by writing,
 * touching or removing the file directly and then calling ApplicationActivated. The first such
 * call only counts as the start and checks nothing, so the fixture uses it up in SetUp. Results
 * are read from the rows, the title, the history, the settings and the recorded message boxes.
 */
#include "UiTestSupport.h"

#include "data/DatenC.h"
#include "ui/DetailDlg.h"

#include "ui/LongTextEdit.h"
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Kelvaro;

namespace {

class ChangeWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        F.WriteDatendatei("Einkauf.txt", "Einkauf", {"Brot", "Milch"});
        W = F.Open("Einkauf.txt");
        W->ApplicationActivated(); // the start
    }

    // Presses AKey (with AModifiers) in the window and works through the dialogs it opens;
    // returns when the request has been carried out.
    void Press(Qt::Key AKey, Qt::KeyboardModifiers AModifiers,
               const std::vector<std::function<void(QWidget*)>>& AActs) {
        // Back from an earlier dialog, the window becomes active again a moment later.
        W->activateWindow();
        // The focus widget is waited for as well, because the key is sent to it and it can be null
        // while the window is not yet active.
        ASSERT_TRUE(WaitFor([&] { return W->isActiveWindow() && W->focusWidget(); }));
        DriveModals(
            [&] {
                QTest::keyClick(W->focusWidget(), AKey, AModifiers);
                // The key press itself may return before its request has run. Waiting here, while
                // the dialogs are being handled, makes sure that the command is finished when
                // Press returns.
                EXPECT_TRUE(WaitFor([&] { return !W->RequestPending(); }));
            },
            AActs);
        Settle(*W);
    }

    // Acts on the editor: puts ATitel (unless null) and AText in and saves.
    static std::function<void(QWidget*)> Edit(const char* ATitel, const QString& AText) {
        // Everything is captured by value, as the function runs after Edit has returned. Of ATitel
        // only the pointer is copied, so it has to point to text that lives on, such as a literal.
        return [=](QWidget* dialog) {
            if (ATitel)
                Child<QLineEdit>(*dialog, "LE_Titel")->setText(ATitel);
            Child<TLongTextEdit>(*dialog, "Re1")->setPlainText(AText);
            Child<QPushButton>(*dialog, "Button1")->click();
        };
    }
    static std::function<void(QWidget*)> SaveUnchanged() {
        return [](QWidget* dialog) { Child<QPushButton>(*dialog, "Button1")->click(); };
    }

    // The texts come in the order of the list, which is sorted and need not be that of the file:
    // Brot, Milch, Käse in the file appear as Brot, Käse, Milch.
    QStringList Rows() const {
        QStringList rows;
        for (int row = 0; row < W->RowCount(); ++row)
            rows << W->RowText(row);
        return rows;
    }
    QString Titel() { return Child<QLabel>(*W, "ST_Titel")->text(); }

    UiFixture F;
    std::unique_ptr<TForm1_LF> W;
};

} // namespace

TEST_F(ChangeWatchTest, F5EditsTheNotesOfTheDataFolder) {
    F.Temp.write("daten/Notizen.txt", "Anrufen\r\n");
    QString shown;
    Press(Qt::Key_F5, Qt::NoModifier, {[&](QWidget* dialog) {
              auto* text = Child<TLongTextEdit>(*dialog, "Re1");
              shown = text->toPlainText();
              text->setPlainText("Anrufen\nEinkaufen");
              Child<QPushButton>(*dialog, "Button1")->click();
          }});
    // The editor sees plain \n where the file has \r\n. On saving, the pairs return and the last
    // line gets its line break, although the text set above ends without one.
    EXPECT_EQ(shown, "Anrufen\n");
    EXPECT_EQ(F.Temp.read("daten/Notizen.txt"), "Anrufen\r\nEinkaufen\r\n");

    // The length is given because the data contains a null byte; without it the array would end
    // after "bin".
    F.Temp.write("daten/Notizen.txt", QByteArray("bin\0\x01\x02", 6)); // no text
    // No functions are passed because no editor may open; the failure is reported in a message box
    // only.
    Press(Qt::Key_F5, Qt::NoModifier, {});
    ASSERT_FALSE(F.Boxes.Shown.isEmpty());
    EXPECT_EQ(F.Boxes.Shown.last(), "Error: Die Notizendatei \"" + F.DataFolder +
                                        "Notizen.txt\" konnte nicht geladen werden!");
}

TEST_F(ChangeWatchTest, ANewDataFileIsAddedAndLoadedOnlyWhenWanted) {
    // Puts a step into the history, so that CanUndo shows below whether the history was kept or
    // dropped.
    W->Daten().UndoSet(uoNew, W->Daten().Datendatei(), QString());
    F.Boxes.Answers = {false};
    Press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier, {Edit("Rezepte", "Suppe\n")});
    EXPECT_EQ(F.Boxes.Shown.last(),
              "Confirm: Soll die neue Datendatei \"Rezepte\" geladen werden?");
    // The file is created and listed whatever the answer; No only stops it from becoming the
    // current one.
    EXPECT_EQ(W->Daten().Count(), 2);
    EXPECT_EQ(Titel(), "Einkauf") << "No keeps the current data file";
    EXPECT_TRUE(W->Daten().CanUndo());

    F.Boxes.Answers = {true};
    Press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier, {Edit("Adressen", "Anna\n")});
    // The second file made in this test gets the number 002, although the first was never loaded.
    EXPECT_EQ(F.Settings.DatendateiName, "Datei002.txt");
    EXPECT_EQ(Titel(), "Adressen");
    EXPECT_EQ(Rows(), QStringList{"Anna"});
    // Loading another file drops the history, including the step planted at the beginning.
    EXPECT_FALSE(W->Daten().CanUndo());
    EXPECT_EQ(W->windowTitle(), "Datei002.txt - Kelvaro V1.0");
}

TEST_F(ChangeWatchTest, EditingTheDataFileRecordsAStepOnlyForARealChange) {
    Press(Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier, {SaveUnchanged()});
    EXPECT_FALSE(W->Daten().CanUndo());

    Press(Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier,
          {Edit("Vorrat", "Brot\nMilch\nKäse\n")});
    EXPECT_EQ(Titel(), "Vorrat");
    EXPECT_EQ(Rows(), QStringList({"Brot", "Käse", "Milch"}));
    ASSERT_TRUE(W->Daten().CanUndo());
    EXPECT_EQ(W->Daten().LastUndo().Option, uoEditor);
    // The step holds the data file as it was before the edit: the window already shows "Vorrat",
    // while the step still has "Einkauf".
    EXPECT_EQ(W->Daten().LastUndo().Datendatei->Titel(), "Einkauf");
}

TEST_F(ChangeWatchTest, AnOutsideChangeShowsOnReturnAndCanBeUndone) {
    // Written past the window, as another program would do it; the window learns of it only
    // through the next activation.
    F.WriteDatendatei("Einkauf.txt", "Einkauf", {"Brot", "Milch", "Tee"});
    W->ApplicationActivated();
    Settle(*W);
    EXPECT_EQ(Rows(), QStringList({"Brot", "Milch", "Tee"}));
    ASSERT_TRUE(W->Daten().CanUndo());
    EXPECT_EQ(W->Daten().LastUndo().Option, uoFile);
    EXPECT_FALSE(W->Daten().Datendatei().IsUpdated);

    // Touched only: a new time, the same text.
    QFile file(F.DataFolder + "Einkauf.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // A minute ahead, so the new time differs from the old one even where file times are coarse.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                 QFileDevice::FileModificationTime));
    file.close();
    W->ApplicationActivated();
    Settle(*W);
    // The one step is that of the added "Tee". A new time alone must not add a second.
    EXPECT_EQ(W->Daten().Undo().Count(), 1) << "nothing recorded";

    // With its file gone the window has nothing to show or to undo: the entry leaves the list of
    // files, and the name is cleared from the settings too.
    QFile::remove(F.DataFolder + "Einkauf.txt");
    W->ApplicationActivated();
    Settle(*W);
    EXPECT_EQ(W->windowTitle(), "(Kein Name) - Kelvaro V1.0");
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_EQ(W->Daten().Count(), 0);
    EXPECT_FALSE(W->Daten().CanUndo());
    EXPECT_TRUE(F.Settings.DatendateiName.isEmpty());
}

TEST_F(ChangeWatchTest, NoCheckWhileADialogIsOpenOrBeforeTheStart) {
    // A fixture of its own is needed, since the window made in SetUp already has its start behind
    // it.
    UiFixture other;
    other.WriteDatendatei("Liste.txt", "Liste", {"a"});
    auto fresh = other.Open("Liste.txt");
    // Changed once, before the first activation. This same change is then passed over at the
    // start, passed over again while a dialog is open, and picked up by the last call, which takes
    // the rows from 1 to 2.
    other.WriteDatendatei("Liste.txt", "Liste", {"a", "b"});
    fresh->ApplicationActivated(); // the start: nothing else
    Settle(*fresh);
    EXPECT_EQ(fresh->RowCount(), 1);

    DriveModal([&] { ShowDetail(fresh->Context().DialogEnv(), "x"); },
               [&](QWidget* dialog) {
                   fresh->ApplicationActivated();
                   EXPECT_EQ(fresh->RowCount(), 1) << "a dialog is open";
                   static_cast<QDialog*>(dialog)->accept();
               });
    // The closed dialog gives the activation back with a delay; the last check has to run with the
    // window active and no dialog left.
    fresh->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return fresh->isActiveWindow(); }));
    fresh->ApplicationActivated();
    Settle(*fresh);
    EXPECT_EQ(fresh->RowCount(), 2);
}

TEST(ChangeWatchStart, TheFirstStartAsksOnlyWhatApplies) {
    // A missing settings file brings the question about the shortcut, a missing current file the
    // one about choosing a file. So the three cases ask two, one and no questions.
    const struct {
        const char* name;
        bool ini, current;
        QStringList asked;
    } cases[] = {
        {"very first start",
         false,
         false,
         {"Confirm: Soll eine Programmverknüpfung auf dem Desktop erstellt werden?",
          "Confirm: Willst du jetzt eine Datendatei und einen -ordner wählen?"}},
        {"settings file there",
         true,
         false,
         {"Confirm: Willst du jetzt eine Datendatei und einen -ordner wählen?"}},
        {"a data file is current", true, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UiFixture f;
        f.WriteDatendatei("Liste.txt", "Liste", {"a"});
        // Both shortcut paths point into the temporary folder, which keeps the test away from the
        // real desktop.
        f.Settings.DesktopLinkPath = f.Temp.folder() + "Kelvaro.desktop";
        f.Settings.CommonDesktopLinkPath = f.Temp.folder() + "alle.desktop";
        if (c.ini)
            f.Temp.write("settings/Kelvaro.ini", "[Settings]\r\n");
        f.Boxes.Answers = {false, false};
        auto w = f.Open(c.current ? "Liste.txt" : "");
        EXPECT_TRUE(WaitFor([&] { return !w->RequestPending(); }));
        // Gives a question that is still queued the chance to appear, so that one too many is
        // noticed by the comparison below.
        QApplication::processEvents();
        EXPECT_EQ(f.Boxes.Shown, c.asked);
        EXPECT_FALSE(QFileInfo::exists(f.Settings.DesktopLinkPath)) << "No makes no shortcut";
        // The only file in the folder has index 0; -1 stands for no current file.
        EXPECT_EQ(w->Daten().DatendateiIndex, c.current ? 0 : -1);
    }
}

TEST_F(ChangeWatchTest, TheChooserKeepsTheHistoryForTheSameFileOnly) {
    F.WriteDatendatei("Adressen.txt", "Adressen", {"Anna"});
    // Adressen.txt was written after the window had opened, so the folder is read again. The
    // current file is then looked up by name, as its index may have moved.
    W->Daten().LoadFiles(F.DataFolder);
    W->Controller().Show(W->Daten().FindDatendateiIndex("Einkauf.txt"), true);
    W->Daten().UndoSet(uoNew, W->Daten().Datendatei(), QString());
    // Removed so that its existence after the cancelled chooser proves that it was written again.
    QFile::remove(F.Settings.SettingsPath + "Kelvaro.ini");

    const auto choose = [](const QString& line, bool ok) {
        return [=](QWidget* dialog) {
            auto* list = Child<QAbstractItemView>(*dialog, "LB_Files");
            for (int row = 0; row < list->model()->rowCount(); ++row)
                if (list->model()->index(row, 0).data().toString().contains(line))
                    list->setCurrentIndex(list->model()->index(row, 0));
            Child<QPushButton>(*dialog, ok ? "Btn_OK" : "Btn_Cancel")->click();
        };
    };
    const auto f8 = [&](std::function<void(QWidget*)> act) {
        W->activateWindow();
        ASSERT_TRUE(WaitFor([&] { return W->isActiveWindow() && W->focusWidget(); }));
        DriveModals(
            [&] {
                QTest::keyClick(W->focusWidget(), Qt::Key_F8);
                EXPECT_TRUE(WaitFor([&] { return !W->RequestPending(); }));
            },
            {act});
        Settle(*W);
    };

    // The order matters: cancelling and choosing the same file both have to leave the planted step
    // alone, and only the last choice, a different file, may drop it.
    f8(choose("Adressen", false));
    EXPECT_EQ(Titel(), "Einkauf") << "cancelled";
    EXPECT_TRUE(W->Daten().CanUndo());
    EXPECT_TRUE(QFileInfo::exists(F.Settings.SettingsPath + "Kelvaro.ini")) << "written anyway";

    f8(choose("Einkauf", true));
    EXPECT_TRUE(W->Daten().CanUndo()) << "the same file again";

    f8(choose("Adressen", true));
    EXPECT_EQ(Titel(), "Adressen");
    EXPECT_EQ(F.Settings.DatendateiName, "Adressen.txt");
    EXPECT_FALSE(W->Daten().CanUndo());
    EXPECT_EQ(Rows(), QStringList{"Anna"});
}
