/*
 * Exercises the modal chooser for data files and folders, and the arithmetic of its layout. The
 * fixture writes three data files, Load makes one of them current, and Run opens the chooser,
 * works on it and returns its result. Checks inside Run see the open dialog; those after it see
 * what remains in the settings, the loaded data and on disk. A chosen file is merely returned for
 * the caller to apply, whereas a folder switch takes effect at once and outlasts cancelling.
 * Answers for boxes and the folder browser must be queued before the action that needs them.
 */
#include "UiTestSupport.h"

#include "support/Unwritable.h"

#include "data/DatenC.h"
#include "ui/DatenController.h"
#include "ui/TxtFilesDlg.h"
#include "ui/TxtFilesModel.h"

#include "ui/LongTextEdit.h"
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace Kelvaro;

// Traced for two files: the list keeps room for three lines, 3 * 20 + 2 * 1 = 62 pixels. Five
// buttons of 100 make the client 500 wide, which leaves 480 for the list between margins of 10.
// The folder row starts at 10 + 62 + 10 = 82, and the edit, 30 high beside a button of 36, is
// centred at 85. The lower buttons start at 82 + 36 + 20 = 138, and the client ends at 138 + 36 +
// 10 = 184.
TEST(TxtFilesLayout, ListGrowsWithTheFilesUpTo250PixelsAndTheDialogIsFiveButtonsWide) {
    struct Case {
        const char* name;
        TTxtFilesMetrics m;
        // The first five rectangles are relative to the client area; client itself is in screen
        // coordinates and excludes the window frame.
        QRect list, edit, ordner, ok, cancel, client;
    };
    // Screen, frame, button width, "..." width, button height, label width, edit height,
    // item height, list frame, files.
    const Case cases[] = {
        {"two files take the room of three",
         {QRect(0, 0, 1000, 700), QMargins(), 100, 30, 36, 80, 30, 20, 1, 2},
         QRect(10, 10, 480, 62),
         QRect(95, 85, 355, 30),
         QRect(460, 82, 30, 36),
         QRect(100, 138, 100, 36),
         QRect(300, 138, 100, 36),
         QRect(249, 257, 500, 184)},
        {"five files take five lines",
         {QRect(0, 0, 1000, 700), QMargins(), 100, 30, 36, 80, 30, 20, 1, 5},
         QRect(10, 10, 480, 102),
         QRect(95, 125, 355, 30),
         QRect(460, 122, 30, 36),
         QRect(100, 178, 100, 36),
         QRect(300, 178, 100, 36),
         QRect(249, 237, 500, 224)},
        {"many files stop at 250 pixels",
         {QRect(0, 0, 1000, 700), QMargins(), 100, 30, 36, 80, 30, 20, 1, 200},
         QRect(10, 10, 480, 252),
         QRect(95, 275, 355, 30),
         QRect(460, 272, 30, 36),
         QRect(100, 328, 100, 36),
         QRect(300, 328, 100, 36),
         QRect(249, 162, 500, 374)},
        {"framed, never wider than the screen",
         {QRect(0, 40, 400, 900), QMargins(2, 24, 2, 2), 100, 30, 36, 80, 30, 20, 1, 0},
         QRect(10, 10, 376, 62),
         QRect(95, 85, 251, 30),
         QRect(356, 82, 30, 36),
         QRect(65, 138, 100, 36),
         QRect(230, 138, 100, 36),
         QRect(2, 40 + 344 + 24, 396, 184)},
    };
    // With 200 files the lines are cut off at 250 pixels and the list frame is added on top,
    // giving 252. In the framed case the screen leaves 400 - 2 - 2 = 396 pixels instead of 500,
    // and the 196 not taken by the two buttons are split into three gaps of 65. There the outer
    // height is 184 + 24 + 2 = 210, which is what gets centred on the screen.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TTxtFilesLayout l = ComputeTxtFilesLayout(c.m);
        EXPECT_EQ(l.LB_Files, c.list);
        EXPECT_EQ(l.LE_Ordner, c.edit);
        // The label takes over the edit's top and height, so the two stay on one line wherever the
        // list pushes them.
        EXPECT_EQ(l.LE_OrdnerLabel, QRect(10, c.edit.top(), 80, 30));
        EXPECT_EQ(l.Btn_Ordner, c.ordner);
        EXPECT_EQ(l.Btn_OK, c.ok);
        EXPECT_EQ(l.Btn_Cancel, c.cancel);
        EXPECT_EQ(l.Client, c.client);
    }
}

namespace {

// A new object is built for each test, so files, settings, recorded boxes and spoken texts start
// afresh. Loops within one test share them and have to reset what they check.
class TxtFilesDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        F.Tolk.Load();
        Owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Owner));
        Places.ProgramFolder = F.Temp.folder() + "prog/";
        Places.ProfileFolder = F.Temp.folder() + "home/";
        QDir().mkpath(Places.ProgramFolder);
        QDir().mkpath(Places.ProfileFolder);
        QStringList numbers;
        // The 112 entries are what the list later shows as "(112)", a count that cannot be
        // mistaken for a row or an index.
        for (int i = 1; i <= 112; ++i)
            numbers << QStringLiteral("Nummer %1").arg(i);
        F.WriteDatendatei("Telefon.txt", "Telefonliste", numbers);
        F.WriteDatendatei("Einkauf.txt", "Einkauf", {"Brot", "Milch"});
        // An empty first line means a file without a title, which the list shows as "(Kein
        // Titel)".
        F.WriteDatendatei("Leer.txt", "", {"eins"});
    }

    // The data folder loaded with ACurrent as the current data file, as the main window
    // holds it when it opens the chooser.
    void Load(const QString& ACurrent) {
        Daten.SetRetryPolicy(
            std::make_shared<TRetryPolicy>(TRetryPolicy{2, std::chrono::milliseconds(1), {}}));
        Daten.LoadFiles(F.Settings.DatenPath);
        // The index must be looked up after LoadFiles, because it refers to the freshly loaded
        // list and loading leaves no file current.
        Daten.DatendateiIndex = Daten.FindDatendateiIndex(ACurrent);
        F.Settings.DatendateiName = ACurrent;
    }

    // Opens the chooser, lets AAct work on it once it is active, and returns the result.
    TModalResult Run(const std::function<void(TTxtFilesDlg&)>& AAct) {
        // Starts as None, so a chooser that never ran cannot pass for one that was confirmed or
        // cancelled. The chooser is modal, so AAct has to close it for Run to return.
        TModalResult result = TModalResult::None;
        DriveModal(
            [&] {
                result = ExecuteTxtFilesDlg(TDialogEnv{&Owner,
                                                       TDialogLook{QFont(), Qt::black, Qt::white},
                                                       TUiServices{F.Tolk, F.Player, F.Boxes}},
                                            TTxtFilesData{Controller, Places, Browser}, Chosen);
            },
            [&](QWidget* dialog) {
                // A widget reports hasFocus() only in the active window, so the focus checks in
                // AAct need the activation to have taken place.
                dialog->activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
                AAct(*qobject_cast<TTxtFilesDlg*>(dialog));
            });
        return result;
    }

    static QListView* List(TTxtFilesDlg& d) { return Child<QListView>(d, "LB_Files"); }
    static QLineEdit* Ordner(TTxtFilesDlg& d) { return Child<QLineEdit>(d, "LE_Ordner"); }
    static QPushButton* Button(TTxtFilesDlg& d, const char* AName) {
        return Child<QPushButton>(d, AName);
    }
    static QStringList Lines(TTxtFilesDlg& d) {
        QStringList lines;
        const QAbstractItemModel* model = List(d)->model();
        for (int row = 0; row < model->rowCount(); ++row)
            lines << model->index(row, 0).data().toString();
        return lines;
    }
    // Qt keeps the current line and the selected line apart. A row counts here when it is both;
    // otherwise the result is -1, as after deleting the last line of the list.
    static int Selected(TTxtFilesDlg& d) {
        const QModelIndex current = List(d)->currentIndex();
        return current.isValid() && List(d)->selectionModel()->isSelected(current) ? current.row()
                                                                                   : -1;
    }
    static void Select(TTxtFilesDlg& d, int ARow) {
        // The focus comes first because the popup menu offers its file items for the list and the
        // copy item for the folder field.
        List(d)->setFocus();
        List(d)->setCurrentIndex(List(d)->model()->index(ARow, 0));
    }
    // Chooses an item of the popup menu as the user does; false when it is not offered.
    static bool Popup(TTxtFilesDlg& d, const char* AItem,
                      const std::vector<std::function<void(QWidget*)>>& AActs = {}) {
        // AActs work on the windows that the chosen item opens in turn, such as the editor.
        return ChooseMenuItem(d, "PopupMenu_Ordner", AItem, AActs);
    }
    static QAction* Item(TTxtFilesDlg& d, const char* AName) { return Child<QAction>(d, AName); }
    QString File(const QString& AName) const { return F.DataFolder + AName; }

    // Members are built in the order of declaration: Controller needs F.Settings, and Daten refers
    // into Controller, so these three must keep their order.
    UiFixture F;
    QWidget Owner;
    TDatenController Controller{F.Settings};
    TDaten& Daten = Controller.Daten();
    QString Chosen; // what the chooser returned
    RecordingBrowser Browser;
    TDataFolderPlaces Places;
};

// The lines are sorted by title, and the "*" of the current file plays no part in it:
// "*Telefonliste" stands after "Einkauf" as plain "Telefonliste" would.
const QStringList AllLines = {"(Kein Titel) (1)", "Einkauf (2)", "*Telefonliste (112)"};

} // namespace

TEST_F(TxtFilesDlgTest, ListsEveryDataFileWithTheCurrentOneMarkedSelectedAndFocused) {
    Load("telefon.txt"); // the file name's case does not matter
    EXPECT_EQ(
        Run([&](TTxtFilesDlg& d) {
            EXPECT_EQ(d.windowTitle(), "Datendatei und -ordner wählen");
            EXPECT_EQ(Lines(d), AllLines);
            EXPECT_EQ(Selected(d), 2);
            EXPECT_TRUE(WaitFor([&] { return List(d)->hasFocus(); }));
            EXPECT_EQ(Ordner(d)->text(), F.DataFolder);
            EXPECT_TRUE(Ordner(d)->isReadOnly());
            EXPECT_EQ(Ordner(d)->cursorPosition(), 0);
            EXPECT_EQ(Child<QLabel>(d, "LE_OrdnerLabel")->text(), "Daten&ordner:");
            EXPECT_EQ(Button(d, "Btn_Ordner")->text(), "&...");
            EXPECT_EQ(Button(d, "Btn_OK")->text(), "O&K");
            EXPECT_EQ(Button(d, "Btn_Cancel")->text(), "S&chließen");
            EXPECT_EQ(ExpectAccessibleNames(d), 5);
            // The screen reader reads a line as it is shown.
            const QModelIndex line = List(d)->model()->index(2, 0);
            EXPECT_EQ(line.data(Qt::AccessibleTextRole).toString(), "*Telefonliste (112)");
            // Tab is pressed from the list to the folder field and on to the "..." button, so each
            // of the three speaks its name once, in that order.
            QTest::keyClick(List(d), Qt::Key_Tab);
            QTest::keyClick(Ordner(d), Qt::Key_Tab);
            EXPECT_TRUE(Button(d, "Btn_Ordner")->hasFocus());
            EXPECT_EQ(F.Said, QStringList({"Datendateien", "Datenordner:", "Datenordner wählen"}));
            // Picks a line other than the current file's, so the returned name cannot simply be
            // the old one.
            Select(d, 1);
            QTest::keyClick(List(d), Qt::Key_Return);
        }),
        TModalResult::Ok);
    EXPECT_EQ(Chosen, "Einkauf.txt");
    EXPECT_EQ(F.Settings.DatendateiName, "telefon.txt") << "the caller takes the choice";
    EXPECT_EQ(F.Settings.DatenPath, F.DataFolder);
}

TEST_F(TxtFilesDlgTest, SchliessenCtrlF4AndTheCloseBoxCancelEscapeDoesNothing) {
    Load("Telefon.txt");
    const std::vector<std::pair<const char*, std::function<void(TTxtFilesDlg&)>>> ways = {
        {"Schließen", [](TTxtFilesDlg& d) { Button(d, "Btn_Cancel")->click(); }},
        {"Ctrl+F4",
         [](TTxtFilesDlg& d) { QTest::keyClick(List(d), Qt::Key_F4, Qt::ControlModifier); }},
        {"close box", [](TTxtFilesDlg& d) { d.close(); }},
    };
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Run([&](TTxtFilesDlg& d) {
                      // Moves away from the current file first; if cancelling applied the
                      // selection, the name checked after Run would differ.
                      Select(d, 0);
                      // A QDialog closes on Escape by itself, so staying open depends on the
                      // chooser holding that key back.
                      QTest::keyClick(List(d), Qt::Key_Escape);
                      EXPECT_TRUE(d.isVisible()) << "Escape leaves the chooser open";
                      QTest::keyClick(List(d), Qt::Key_F4, Qt::ControlModifier | Qt::ShiftModifier);
                      EXPECT_TRUE(d.isVisible()) << "only Ctrl+F4 closes";
                      leave(d);
                  }),
                  TModalResult::Cancel);
        EXPECT_EQ(F.Settings.DatendateiName, "Telefon.txt");
    }
}

TEST_F(TxtFilesDlgTest, AnEmptyFolderDisablesOkAndAMissingOneStartsInTheFolderField) {
    const QString empty = F.Temp.folder() + "leer/";
    QDir().mkpath(empty);
    struct Case {
        const char* name;
        QString path;
        bool listFirst;
    } cases[] = {
        {"empty folder", empty, true},
        {"missing folder", F.Temp.folder() + "fehlt/", false},
        {"no folder at all", QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        F.Settings.DatenPath = c.path;
        Load(QString());
        // The fixture is shared by the three passes, so what the previous one said must go before
        // the first spoken text is checked.
        F.Said.clear();
        EXPECT_EQ(Run([&](TTxtFilesDlg& d) {
                      EXPECT_TRUE(Lines(d).isEmpty());
                      EXPECT_FALSE(Button(d, "Btn_OK")->isEnabled());
                      QWidget* first = c.listFirst ? static_cast<QWidget*>(List(d)) : Ordner(d);
                      EXPECT_TRUE(WaitFor([&] { return first->hasFocus(); }));
                      EXPECT_EQ(F.Said.value(0), c.listFirst ? "Datendateien" : "Datenordner:");
                      // Without a usable folder the order starts where one can be chosen: first
                      // the field, then its button, and the list after them.
                      if (!c.listFirst) {
                          QTest::keyClick(Ordner(d), Qt::Key_Tab);
                          EXPECT_TRUE(Button(d, "Btn_Ordner")->hasFocus()) << "second in order";
                          QTest::keyClick(Button(d, "Btn_Ordner"), Qt::Key_Tab);
                          EXPECT_TRUE(List(d)->hasFocus());
                      }
                      QTest::keyClick(List(d), Qt::Key_Return);
                      EXPECT_TRUE(d.isVisible()) << "Enter does nothing without a data file";
                      d.reject();
                  }),
                  TModalResult::Cancel);
    }
}

TEST_F(TxtFilesDlgTest, FolderModesSwitchAtOnceAndSwitchingBackRestoresTheCurrentFile) {
    Load("Telefon.txt");
    const QString mode1 = Places.ProgramFolder + "Daten/";
    const QString mode2 = Places.ProfileFolder + "Kelvaro/";
    const QString other = F.Temp.folder() + "anders/";
    QDir().mkpath(other);
    writeFileBytes(other + "Rezepte.txt", "Rezepte\r\nSuppe\r\n");
    // The answers are used up in this order: the first by the menu item for another folder, the
    // second by the "..." button.
    Browser.Answers = {other, F.DataFolder.chopped(1)}; // a browser's path may lack the "/"
    // Sends the menu's opening signal, which refreshes the marks, and returns them as one text:
    // "x--" stands for the program folder, "-x-" for the profile folder, "--x" for another one.
    const auto checked = [](TTxtFilesDlg& d) {
        emit Child<QMenu>(d, "PopupMenu_Ordner")->aboutToShow();
        QString marks;
        for (const char* name : {"PM_Ordner_Daten1ProgrammOrdner", "PM_Ordner_Daten2ProfilOrdner",
                                 "PM_Ordner_Daten3AndererOrdner"})
            marks += Item(d, name)->isChecked() ? u'x' : u'-';
        return marks;
    };
    EXPECT_EQ(Run([&](TTxtFilesDlg& d) {
                  // The fixture's data folder is neither of the two fixed places, so it counts as
                  // another folder from the start.
                  EXPECT_EQ(checked(d), "--x");
                  ASSERT_TRUE(Popup(d, "PM_Ordner_Daten1ProgrammOrdner"));
                  EXPECT_TRUE(QFileInfo(mode1).isDir()) << "made with its parents";
                  EXPECT_EQ(F.Settings.DatenPath, mode1);
                  // The current file's name belongs to the folder that was left, so the switch
                  // clears it.
                  EXPECT_EQ(F.Settings.DatendateiName, "");
                  EXPECT_EQ(Ordner(d)->text(), mode1);
                  EXPECT_EQ(checked(d), "x--");
                  EXPECT_TRUE(Lines(d).isEmpty());
                  EXPECT_FALSE(Button(d, "Btn_OK")->isEnabled());
                  EXPECT_TRUE(List(d)->hasFocus());

                  ASSERT_TRUE(Popup(d, "PM_Ordner_Daten2ProfilOrdner"));
                  EXPECT_EQ(F.Settings.DatenPath, mode2);
                  EXPECT_EQ(checked(d), "-x-");

                  ASSERT_TRUE(Popup(d, "PM_Ordner_Daten3AndererOrdner"));
                  EXPECT_EQ(F.Settings.DatenPath, other);
                  EXPECT_EQ(Lines(d), QStringList{"Rezepte (1)"});
                  // The only file is selected for convenience, but the settings keep an empty
                  // name: a selection is not yet a choice.
                  EXPECT_EQ(Selected(d), 0);
                  EXPECT_EQ(F.Settings.DatendateiName, "");

                  Button(d, "Btn_Ordner")->click();
                  // The browser's answer had no "/" at its end; the setting has it again, which is
                  // also how the folder is recognised as the one the chooser started with.
                  EXPECT_EQ(F.Settings.DatenPath, F.DataFolder);
                  EXPECT_EQ(Lines(d), AllLines);
                  EXPECT_EQ(Selected(d), 2);
                  EXPECT_EQ(F.Settings.DatendateiName, "Telefon.txt");
                  EXPECT_EQ(Daten.DatendateiIndex, -1) << "reloading leaves none current";

                  ASSERT_TRUE(Popup(d, "PM_Ordner_Daten2ProfilOrdner"));
                  d.reject();
              }),
              TModalResult::Cancel);
    // Stops the test when a call is absent, since the next lines index into the list.
    ASSERT_EQ(Browser.Calls.size(), 2u);
    EXPECT_EQ(Browser.Calls[0].Caption, "Datenordner wählen");
    // The browser is opened on the folder in force at that moment: first the profile folder just
    // chosen, then the other one.
    EXPECT_EQ(Browser.Calls[0].PreSelected, mode2);
    EXPECT_EQ(Browser.Calls[1].PreSelected, other);
    EXPECT_EQ(F.Settings.DatenPath, mode2) << "Schließen keeps the folder switch";
    EXPECT_EQ(F.Settings.DatendateiName, "");
    EXPECT_EQ(Daten.Path(), mode2);
    EXPECT_TRUE(F.Boxes.Shown.isEmpty());
}

TEST_F(TxtFilesDlgTest, ACancelledBrowserChangesNothing) {
    Load("Telefon.txt");
    Run([&](TTxtFilesDlg& d) {
        Button(d, "Btn_Ordner")->click();
        EXPECT_EQ(Lines(d), AllLines);
        d.reject();
    });
    ASSERT_EQ(Browser.Calls.size(), 1u);
    EXPECT_EQ(Browser.Calls[0].PreSelected, F.DataFolder);
    EXPECT_EQ(F.Settings.DatenPath, F.DataFolder);
    EXPECT_EQ(F.Settings.DatendateiName, "Telefon.txt");
    // Still 2 shows that the folder was not read again, since reloading would have left -1.
    EXPECT_EQ(Daten.DatendateiIndex, 2);
}

TEST_F(TxtFilesDlgTest, AFolderThatCannotBeMadeIsReportedAndChangesNothing) {
    Load("Telefon.txt");
    Unwritable locked(Places.ProgramFolder);
    if (!locked.active())
        GTEST_SKIP() << "cannot make a folder unwritable here";
    // With no home folder the path shrinks to the relative "Kelvaro/". Creating it would put a
    // folder wherever the program was started, so it has to be refused like a folder that cannot
    // be made.
    Places.ProfileFolder.clear(); // a home folder that is not known
    Run([&](TTxtFilesDlg& d) {
        ASSERT_TRUE(Popup(d, "PM_Ordner_Daten1ProgrammOrdner"));
        ASSERT_TRUE(Popup(d, "PM_Ordner_Daten2ProfilOrdner"));
        EXPECT_EQ(Lines(d), AllLines);
        EXPECT_EQ(Ordner(d)->text(), F.DataFolder);
        d.reject();
    });
    EXPECT_EQ(F.Boxes.Shown,
              QStringList({"Error: Der Datenordner \"" + Places.ProgramFolder +
                               "Daten/\" konnte nicht erstellt werden!",
                           "Error: Der Datenordner \"Kelvaro/\" konnte nicht erstellt werden!"}));
    EXPECT_FALSE(QFileInfo::exists("Kelvaro")) << "never a folder in the working directory";
    EXPECT_EQ(F.Settings.DatenPath, F.DataFolder);
    EXPECT_EQ(F.Settings.DatendateiName, "Telefon.txt");
    EXPECT_EQ(Daten.DatendateiIndex, 2);
}

TEST_F(TxtFilesDlgTest, TheFolderPathIsCopiedFromTheFolderFieldOnly) {
    Load("Telefon.txt");
    // A known text in the clipboard shows whether Ctrl+C in the list left it alone.
    QGuiApplication::clipboard()->setText("vorher");
    Run([&](TTxtFilesDlg& d) {
        Select(d, 0);
        // Which items are visible is decided when the menu opens, from the widget that has the
        // focus, so the signal is sent again after the focus moves.
        emit Child<QMenu>(d, "PopupMenu_Ordner")->aboutToShow();
        EXPECT_FALSE(Item(d, "PM_Ordner_KopiereOrdnerpfad")->isVisible());
        EXPECT_TRUE(Item(d, "PM_Ordner_Bearbeiten")->isVisible());
        EXPECT_TRUE(Item(d, "PM_Ordner_Bearbeiten")->isEnabled());
        EXPECT_TRUE(Item(d, "PM_Ordner_New")->isVisible());
        EXPECT_TRUE(Item(d, "PM_Ordner_Delete")->isEnabled());
        EXPECT_EQ(Child<QMenu>(d, "PopupMenu_Ordner")->defaultAction(),
                  Item(d, "PM_Ordner_Daten1ProgrammOrdner"));
        QTest::keyClick(List(d), Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "vorher");

        Ordner(d)->setFocus();
        emit Child<QMenu>(d, "PopupMenu_Ordner")->aboutToShow();
        for (const char* name : {"PM_Ordner_Bearbeiten", "PM_Ordner_New", "PM_Ordner_Delete"})
            EXPECT_FALSE(Item(d, name)->isVisible()) << name;
        EXPECT_TRUE(Item(d, "PM_Ordner_KopiereOrdnerpfad")->isVisible());
        EXPECT_EQ(Item(d, "PM_Ordner_KopiereOrdnerpfad")->shortcut(),
                  QKeySequence(Qt::CTRL | Qt::Key_C));
        QTest::keyClick(Ordner(d), Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), F.DataFolder);
        // Copying works without selecting the path, so the field looks the same afterwards and
        // still shows its beginning.
        EXPECT_EQ(Ordner(d)->cursorPosition(), 0);
        EXPECT_FALSE(Ordner(d)->hasSelectedText());
        d.reject();
    });
}

TEST_F(TxtFilesDlgTest, DeletingKeepsADelCopyAndUpdatesListSelectionAndOk) {
    Load("Telefon.txt");
    F.Temp.write("daten/Telefon.bak", "alt");
    F.Temp.write("daten/Telefon.del", "noch älter");
    // Read before the deletion, to compare the ".del" copy with it byte for byte.
    const QByteArray telefon = F.Temp.read("daten/Telefon.txt");
    Run([&](TTxtFilesDlg& d) {
        Select(d, 2);
        F.Boxes.Answers = {false};
        ASSERT_TRUE(Popup(d, "PM_Ordner_Delete"));
        EXPECT_EQ(Lines(d), AllLines) << "No keeps it";

        F.Boxes.Answers = {true};
        ASSERT_TRUE(Popup(d, "PM_Ordner_Delete"));
        EXPECT_EQ(Lines(d), QStringList({"(Kein Titel) (1)", "Einkauf (2)"}));
        // The selection stays on the same row number. Row 2 was the last of three, so nothing
        // follows into it and no line is selected; after row 0 goes, the next line moves up into
        // it and is selected.
        EXPECT_EQ(Selected(d), -1) << "the last line went";
        EXPECT_EQ(F.Settings.DatendateiName, "") << "the current data file went";
        // The button depends on there being files in the list, not on a line being selected.
        EXPECT_TRUE(Button(d, "Btn_OK")->isEnabled());

        Select(d, 0);
        F.Boxes.Answers = {true};
        ASSERT_TRUE(Popup(d, "PM_Ordner_Delete"));
        EXPECT_EQ(Lines(d), QStringList{"Einkauf (2)"});
        EXPECT_EQ(Selected(d), 0) << "the line that moved up";
        F.Boxes.Answers = {true};
        ASSERT_TRUE(Popup(d, "PM_Ordner_Delete"));
        EXPECT_TRUE(Lines(d).isEmpty());
        EXPECT_FALSE(Button(d, "Btn_OK")->isEnabled());
        emit Child<QMenu>(d, "PopupMenu_Ordner")->aboutToShow();
        EXPECT_FALSE(Item(d, "PM_Ordner_Delete")->isEnabled()) << "no line is selected";
        d.reject();
    });
    EXPECT_EQ(
        F.Boxes.Shown,
        QStringList({"Confirm: Soll die Datendatei \"Telefonliste\" wirklich gelöscht werden?",
                     "Confirm: Soll die Datendatei \"Telefonliste\" wirklich gelöscht werden?",
                     "Confirm: Soll die Datendatei \"(Kein Titel)\" wirklich gelöscht werden?",
                     "Confirm: Soll die Datendatei \"Einkauf\" wirklich gelöscht werden?"}));
    // The copy holds the file as it was just before deletion, replacing the older text; the ".bak"
    // beside it goes along with the file.
    EXPECT_EQ(F.Temp.read("daten/Telefon.del"), telefon) << "the earlier copy is overwritten";
    for (const char* gone : {"Telefon.txt", "Telefon.bak", "Leer.txt", "Einkauf.txt"})
        EXPECT_FALSE(QFileInfo::exists(File(gone))) << gone;
    EXPECT_TRUE(QFileInfo::exists(File("Einkauf.del")));
    EXPECT_EQ(Daten.Count(), 0);
    EXPECT_EQ(Daten.DatendateiIndex, -1);
}

TEST_F(TxtFilesDlgTest, AFailedCopyKeepsTheDataFile) {
    Load("Telefon.txt");
    F.Temp.write("daten/Einkauf.del", "alt");
    // The copy has to succeed before the data file is removed, because it is the way back.
    // Blocking its target makes the copying step fail.
    Unwritable locked(File("Einkauf.del"));
    if (!locked.active())
        GTEST_SKIP() << "cannot make a file unwritable here";
    Run([&](TTxtFilesDlg& d) {
        Select(d, 1);
        F.Boxes.Answers = {true};
        ASSERT_TRUE(Popup(d, "PM_Ordner_Delete"));
        EXPECT_EQ(Lines(d), AllLines);
        EXPECT_EQ(Selected(d), 1);
        d.reject();
    });
    EXPECT_EQ(F.Boxes.Shown.last(), "Error: Die Datendatei \"" + File("Einkauf.txt") +
                                        "\" konnte nicht in \"Einkauf.del\" kopiert werden!");
    EXPECT_TRUE(QFileInfo::exists(File("Einkauf.txt")));
    EXPECT_EQ(Daten.Count(), 3);
}

TEST_F(TxtFilesDlgTest, TheEditorChangesALineAndRecordsAStepForTheCurrentFileOnly) {
    Load("Telefon.txt");
    const auto save = [](QWidget* editor) { Child<QPushButton>(*editor, "Button1")->click(); };
    // Makes an action for the editor that sets a title and saves. The title is captured by value
    // because the action runs after this call has returned and its reference parameter is gone.
    const auto retitle = [](const QString& ATitel) {
        return [ATitel](QWidget* editor) {
            Child<QLineEdit>(*editor, "LE_Titel")->setText(ATitel);
            Child<QPushButton>(*editor, "Button1")->click();
        };
    };
    Run([&](TTxtFilesDlg& d) {
        Select(d, 2);
        ASSERT_TRUE(Popup(d, "PM_Ordner_Bearbeiten", {save}));
        EXPECT_EQ(Lines(d), AllLines) << "an unchanged file stays as it was";
        // Saving without a change must not leave an undo step that would restore the same content.
        EXPECT_FALSE(Daten.CanUndo());

        ASSERT_TRUE(Popup(d, "PM_Ordner_Bearbeiten", {retitle("Adressen")}));
        // The new title moves the file from row 2 to row 1, as "Adressen" sorts before "Einkauf".
        // The mark and the selection have to move with it, and so does the index of the current
        // file.
        EXPECT_EQ(Lines(d), QStringList({"(Kein Titel) (1)", "*Adressen (112)", "Einkauf (2)"}));
        EXPECT_EQ(Selected(d), 1);
        EXPECT_TRUE(Daten.Items(1).IsUpdated);
        EXPECT_EQ(Daten.LastUndo().Option, uoEditor);
        // The step keeps the file as it was before the edit, so undoing brings the old title back.
        EXPECT_EQ(Daten.LastUndo().Datendatei->Titel(), "Telefonliste");
        EXPECT_EQ(Daten.Datendatei().Titel(), "Adressen") << "still the current data file";

        // After the re-sorting, row 2 is "Einkauf", which is not the current file.
        Select(d, 2);
        ASSERT_TRUE(Popup(d, "PM_Ordner_Bearbeiten", {retitle("Vorrat")}));
        EXPECT_EQ(Lines(d), QStringList({"(Kein Titel) (1)", "*Adressen (112)", "Vorrat (2)"}));
        EXPECT_EQ(Daten.Undo().Count(), 1) << "another file records no step";
        d.reject();
    });
    // The title is the first line of the file, so the rename changes that line and leaves the
    // entries as they were.
    EXPECT_EQ(F.Temp.read("daten/Einkauf.txt"), "Vorrat\r\nBrot\r\nMilch\r\n");
}

TEST_F(TxtFilesDlgTest, ANewDataFileJoinsTheListUnmarkedAndSelected) {
    Load("Telefon.txt");
    Run([&](TTxtFilesDlg& d) {
        Select(d, 0);
        ASSERT_TRUE(Popup(d, "PM_Ordner_New", {[](QWidget* editor) {
                              Child<QLineEdit>(*editor, "LE_Titel")->setText("Bücher");
                              Child<TLongTextEdit>(*editor, "Re1")->setPlainText("Faust");
                              Child<QPushButton>(*editor, "Button1")->click();
                          }}));
        EXPECT_EQ(Lines(d), QStringList({"(Kein Titel) (1)", "Bücher (1)", "Einkauf (2)",
                                         "*Telefonliste (112)"}));
        EXPECT_EQ(Selected(d), 1);
        // "Bücher" goes in at row 1 and pushes the current file from row 2 to 3; its index must
        // follow, or another file would become current.
        EXPECT_EQ(Daten.DatendateiIndex, 3) << "the current data file stays current";
        Button(d, "Btn_OK")->click();
    });
    // OK returns the selected new file. Its name on disk is not made from the title "Bücher".
    EXPECT_EQ(Chosen, "Datei001.txt");
}

TEST_F(TxtFilesDlgTest, AFileGoneAfterTheEditorIsReportedAndTheListStays) {
    Load("Telefon.txt");
    Run([&](TTxtFilesDlg& d) {
        Select(d, 1);
        ASSERT_TRUE(Popup(d, "PM_Ordner_Bearbeiten", {[&](QWidget* editor) {
                              // The file vanishes while the editor is open, so saving finds
                              // nothing to replace.
                              QFile::remove(File("Einkauf.txt"));
                              Child<QPushButton>(*editor, "Button1")->click();
                          }}));
        EXPECT_EQ(Lines(d), AllLines);
        d.reject();
    });
    EXPECT_EQ(F.Boxes.Shown, QStringList{"Error: Die Datendatei \"" + File("Einkauf.txt") +
                                         "\" existiert nicht!"});
}

TEST_F(TxtFilesDlgTest, AnOutsideChangeOfTheCurrentFileCanBeTakenBack) {
    struct Case {
        const char* name;
        QByteArray content;
        QStringList lines;
        bool step;
    } cases[] = {
        {"touched only", QByteArray(), AllLines, false},
        {"changed",
         "Telefonbuch\r\nNeu\r\n",
         {"(Kein Titel) (1)", "Einkauf (2)", "*Telefonbuch (1)"},
         true},
    };
    // The first case sets the time one minute ahead, the second two, so the stamp differs from the
    // loaded one even when the loop runs within the same second.
    int minutes = 0; // every case moves the file's time further on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load("Telefon.txt");
        const QString path = File("Telefon.txt");
        // Empty content means the bytes stay as they are and just the time moves.
        if (!c.content.isEmpty())
            writeFileBytes(path, c.content);
        // QFile can set a file's time only while the file is open.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60 * ++minutes),
                                     QFileDevice::FileModificationTime));
        file.close();
        Run([&](TTxtFilesDlg& d) {
            // Opening the chooser is enough to bring the outside change into the list.
            EXPECT_EQ(Lines(d), c.lines);
            d.reject();
        });
        // A new time alone records nothing; a step is made when the content differs as well.
        EXPECT_EQ(Daten.CanUndo(), c.step);
        if (c.step) {
            EXPECT_EQ(Daten.LastUndo().Option, uoFile);
            EXPECT_EQ(Daten.LastUndo().Datendatei->Titel(), "Telefonliste");
            // The step holds the earlier content with its 112 entries, not the single entry now on
            // disk, so the outside change can be undone.
            EXPECT_EQ(Daten.LastUndo().Datendatei->Count(), 112);
        }
    }
}

TEST_F(TxtFilesDlgTest, AVanishedCurrentFileRecordsNoStep) {
    Load("Telefon.txt");
    QFile::remove(File("Telefon.txt"));
    Run([&](TTxtFilesDlg& d) {
        // Opening the chooser drops the vanished file from the list, with no message and no undo
        // step.
        EXPECT_EQ(Lines(d), QStringList({"(Kein Titel) (1)", "Einkauf (2)"}));
        EXPECT_EQ(Selected(d), 0) << "no line is marked: the first is selected";
        d.reject();
    });
    EXPECT_FALSE(Daten.CanUndo());
}

// The platform's folder dialog itself, shown on the offscreen platform.
TEST_F(TxtFilesDlgTest, TheRealFolderDialogOpensOnThePreselectedFolder) {
    QString chosen;
    bool confirmed = false;
    DriveModal(
        [&] {
            confirmed =
                DefaultFolderBrowser().Execute(&Owner, "Datenordner wählen", F.DataFolder, chosen);
        },
        [&](QWidget* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            // A null result would mean that some other window had opened; the checks below need
            // the file dialog.
            ASSERT_TRUE(files);
            EXPECT_EQ(files->windowTitle(), "Datenordner wählen");
            EXPECT_EQ(files->fileMode(), QFileDialog::Directory);
            EXPECT_TRUE(files->testOption(QFileDialog::ShowDirsOnly));
            EXPECT_FALSE(files->testOption(QFileDialog::ReadOnly)) << "new folders allowed";
            EXPECT_EQ(files->directory().absolutePath() + "/", F.DataFolder);
            // accept() is protected in QFileDialog but public in QDialog, so it is called through
            // the base; being virtual, it still runs the file dialog's own version.
            static_cast<QDialog*>(files)->accept(); // "Choose" at once
        });
    EXPECT_TRUE(confirmed);
    // The result ends in "/" like the data folder, although the dialog's own path above comes
    // without it.
    EXPECT_EQ(chosen, F.DataFolder);

    // Emptied first, so that a text found after cancelling could come only from the second call.
    chosen.clear();
    DriveModal(
        [&] {
            confirmed =
                DefaultFolderBrowser().Execute(&Owner, "Datenordner wählen", F.DataFolder, chosen);
        },
        [](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); });
    EXPECT_FALSE(confirmed);
    EXPECT_TRUE(chosen.isEmpty());
}
