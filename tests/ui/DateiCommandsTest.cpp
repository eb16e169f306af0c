/*
 * Runs the commands of the main window's file menu, along with the entry, title and font commands
 * they work with, and compares the window, the files on disk and the settings afterwards. Commands
 * are started in two ways: Choose goes through a menu item and hands its dialogs to the given
 * functions, while Press sends a shortcut and needs an active window with a focused widget.
 * Message boxes take their answers from F.Boxes.Answers, so these are set before the command runs,
 * and the texts shown are kept for checking. Several tests plant or lock files first, to see what
 * a command overwrites, removes or leaves alone.
 */
#include "UiTestSupport.h"

#include "support/Unwritable.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace Kelvaro;

namespace {

class DateiCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        F.WriteDatendatei("Einkauf.txt", "Einkauf", {"Brot", "Milch", "Butter"});
        // Both shortcut locations lie in the temporary folder, so no real desktop is touched. The
        // folder "desktop" is made by the test that needs it.
        F.Settings.DesktopLinkPath = F.Temp.folder() + "desktop/Kelvaro.desktop";
        F.Settings.CommonDesktopLinkPath = F.Temp.folder() + "alle/Kelvaro.desktop";
        W = F.Open("Einkauf.txt");
        W->Daten().SetRetryPolicy(
            std::make_shared<TRetryPolicy>(TRetryPolicy{3, std::chrono::milliseconds(1), {}}));
    }

    // Returns whether the item could be chosen. A test can thus expect false, as for undo when the
    // history is empty.
    bool Choose(const char* AMenu, const char* AItem,
                const std::vector<std::function<void(QWidget*)>>& AActs = {}) {
        return ChooseMenuItem(*W, AMenu, AItem, AActs);
    }
    bool Datei(const char* AItem) { return Choose("MM_Datei", AItem); }
    // The menu opens: its items' state is brought up to date.
    void OpenDatei() { emit Child<QMenu>(*W, "MM_Datei")->aboutToShow(); }
    QAction* Action(const char* AName) { return Child<QAction>(*W, AName); }
    QStringList Rows() const {
        QStringList rows;
        for (int row = 0; row < W->RowCount(); ++row)
            rows << W->RowText(row);
        return rows;
    }
    // Without a selection the row is negative and the result is an empty text, so a comparison
    // with an entry fails instead of reading a row that does not exist.
    QString Selected() const {
        const int row = W->SelectedRow();
        return row < 0 ? QString() : W->RowText(row);
    }
    // Goes through all rows without stopping: of equal entries the last stays selected, and a text
    // that is not there leaves the selection as it was.
    void SelectEntry(const QString& AText) {
        for (int row = 0; row < W->RowCount(); ++row)
            if (W->RowText(row) == AText)
                W->SelectRow(row);
    }
    QString File(const QString& AName) const { return F.DataFolder + AName; }
    // Presses a key combination in the active main window.
    void Press(Qt::Key AKey, Qt::KeyboardModifiers AModifiers) {
        // The key goes to the focused widget of the whole application; callers therefore wait for
        // the window to be active and set the focus first.
        QTest::keyClick(QApplication::focusWidget(), AKey, AModifiers);
        QApplication::processEvents();
    }

    UiFixture F;
    std::unique_ptr<TForm1_LF> W;
};

} // namespace

TEST_F(DateiCommandsTest, ItemsAndTheirShortcutsFollowTheState) {
    EXPECT_TRUE(Action("MM_D_Bearbeiten")->isEnabled()) << "without the menu opened";
    EXPECT_FALSE(Action("MM_D_Undo")->isEnabled()) << "nothing to undo yet";
    // A change can be taken back at once: Ctrl+Shift+Z needs no menu opened first.
    W->Controller().AddEntry("Honig", QString());
    EXPECT_TRUE(Action("MM_D_Undo")->isEnabled());
    W->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return W->isActiveWindow(); }));
    // The title takes the focus rather than the search field, because a line edit handles undo and
    // redo keys itself and could keep the combination from reaching the menu item.
    Child<QWidget>(*W, "ST_Titel")->setFocus();
    F.Boxes.Answers = {true};
    Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(F.Temp.read("daten/Einkauf.txt"), "Einkauf\r\nBrot\r\nMilch\r\nButter\r\n");
    EXPECT_FALSE(Action("MM_D_Undo")->isEnabled()) << "the last change went back";
    OpenDatei();

    // Index -1 leaves the window without a current file but keeps the name in the settings. That
    // name shows below whether Ctrl+F4 ran, as closing a file would clear it.
    W->Controller().Show(-1, true);
    W->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return W->isActiveWindow(); }));
    Child<QWidget>(*W, "ST_Titel")->setFocus();
    Press(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(F.Settings.DatendateiName, "Einkauf.txt") << "Ctrl+F4 does nothing without a file";
    for (const char* item : {"MM_D_Bearbeiten", "MM_D_Delete", "MM_D_CloseFile"})
        EXPECT_FALSE(Action(item)->isEnabled()) << item;

    // The folder does not exist, so creating a file and opening the folder both have to be
    // refused, by shortcut too and without the menu having been opened.
    F.Settings.DatenPath = F.Temp.folder() + "fehlt/";
    Press(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(F.Desktop.Opened.isEmpty()) << "no folder to open";
    EXPECT_FALSE(Action("MM_D_Neu")->isEnabled());
    EXPECT_FALSE(Action("MM_D_Datenordner")->isEnabled());

    // The same key works again as soon as the path is valid, which shows that the state is not
    // fixed by the earlier refusal.
    F.Settings.DatenPath = F.DataFolder;
    Press(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(F.Desktop.Opened, QStringList{F.DataFolder});
}

TEST_F(DateiCommandsTest, DeletingKeepsADelCopyDropsTheBackupAndClosesTheFile) {
    // Both leftovers of earlier times are planted: the backup has to disappear and the old .del
    // copy has to give way to the new one.
    F.Temp.write("daten/Einkauf.bak", "alt");
    F.Temp.write("daten/Einkauf.del", "noch älter");
    F.Boxes.Answers = {false};
    EXPECT_TRUE(Datei("MM_D_Delete"));
    EXPECT_TRUE(QFileInfo::exists(File("Einkauf.txt"))) << "No keeps it";

    // Read just before the deletion, since the .del copy has to match these bytes exactly.
    const QByteArray content = F.Temp.read("daten/Einkauf.txt");
    F.Boxes.Answers = {true};
    Datei("MM_D_Delete");
    EXPECT_EQ(F.Boxes.Shown.last(),
              "Confirm: Soll die Datendatei \"Einkauf\" wirklich gelöscht werden?");
    EXPECT_FALSE(QFileInfo::exists(File("Einkauf.txt")));
    EXPECT_FALSE(QFileInfo::exists(File("Einkauf.bak")));
    EXPECT_EQ(F.Temp.read("daten/Einkauf.del"), content) << "the older copy is overwritten";
    EXPECT_EQ(W->Daten().Count(), 0);
    EXPECT_EQ(W->windowTitle(), "(Kein Name) - Kelvaro V1.0");
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_TRUE(F.Settings.DatendateiName.isEmpty());
    // Deleting drops the history as well, so the undo item can no longer be chosen.
    EXPECT_FALSE(Datei("MM_D_Undo"));
}

TEST_F(DateiCommandsTest, DeletingAFileAnotherProgramRemovedClosesItQuietly) {
    // The title consists of blanks only, which the question shows as "(Kein Titel)".
    F.WriteDatendatei("Leer.txt", "   ", {"a"});
    W->Daten().LoadFiles(F.DataFolder);
    W->Controller().Show(W->Daten().FindDatendateiIndex("Leer.txt"), true);
    F.Temp.write("daten/Leer.bak", "alt");
    // Removed behind the window's back: the file is still the current one there when the command
    // runs.
    QFile::remove(File("Leer.txt"));
    F.Boxes.Answers = {true};
    Datei("MM_D_Delete");
    // The whole list is compared, not just its last text, so an error message in addition to the
    // question would fail the test.
    EXPECT_EQ(
        F.Boxes.Shown,
        QStringList{"Confirm: Soll die Datendatei \"(Kein Titel)\" wirklich gelöscht werden?"});
    EXPECT_FALSE(QFileInfo::exists(File("Leer.bak")));
    // With the file gone there is nothing to copy, so no .del appears, yet the backup is cleaned
    // up all the same.
    EXPECT_FALSE(QFileInfo::exists(File("Leer.del")));
    EXPECT_EQ(W->Daten().Count(), 1);
    EXPECT_EQ(W->Daten().DatendateiIndex, -1);
}

TEST_F(DateiCommandsTest, AFailedCopyKeepsTheFile) {
    F.Temp.write("daten/Einkauf.del", "alt");
    // Locks the target of the copy, not the data file. The copy has to succeed before anything is
    // deleted, so this failure must leave Einkauf.txt in place and current.
    Unwritable locked(File("Einkauf.del"));
    if (!locked.active())
        GTEST_SKIP() << "cannot make a file unwritable here";
    F.Boxes.Answers = {true};
    Datei("MM_D_Delete");
    EXPECT_EQ(F.Boxes.Shown.last(), "Error: Die Datendatei \"" + File("Einkauf.txt") +
                                        "\" konnte nicht in \"Einkauf.del\" kopiert werden!");
    EXPECT_TRUE(QFileInfo::exists(File("Einkauf.txt")));
    EXPECT_EQ(W->Daten().DatendateiIndex, 0);
}

TEST_F(DateiCommandsTest, UndoListsEveryEntryWithTheRestoredOneSelected) {
    const QByteArray original = F.Temp.read("daten/Einkauf.txt");
    auto* field = Child<QLineEdit>(*W, "LE_Text");
    // The search narrows the list to one row before the entry is deleted. Undo then has to bring
    // back all three rows, not just those that match "milch".
    field->setText("milch");
    QTest::keyClick(field, Qt::Key_Return);
    Settle(*W);
    SelectEntry("Milch");
    F.Boxes.Answers = {true};
    ASSERT_TRUE(Choose("PopupMenu_LB_Liste", "PM_Liste_Delete"));

    // Refused first: the step must still be there for the second attempt below.
    F.Boxes.Answers = {false};
    Datei("MM_D_Undo");
    EXPECT_EQ(F.Boxes.Shown.last(), "Confirm: Eintragslöschung zurücksetzen?");
    EXPECT_TRUE(W->Daten().CanUndo()) << "No keeps the step";

    F.Boxes.Answers = {true};
    Datei("MM_D_Undo");
    EXPECT_EQ(F.Temp.read("daten/Einkauf.txt"), original);
    EXPECT_EQ(Rows(), QStringList({"Brot", "Butter", "Milch"})) << "every entry, search or not";
    EXPECT_EQ(Selected(), "Milch");
    EXPECT_TRUE(Child<QWidget>(*W, "LB_Liste")->hasFocus());
    EXPECT_EQ(Child<QLabel>(*W, "ST_Status")->text(), "Gefunden: 3  |  Datensätze insgesamt: 3");
    EXPECT_FALSE(W->Daten().CanUndo());
    // Gives a delayed fill the time to run; if the old search were applied again, the number of
    // rows would drop from 3 to 1.
    Settle(*W);
    EXPECT_EQ(Rows().size(), 3) << "no fill follows";
}

TEST_F(DateiCommandsTest, UndoOfATitleFocusesTheTitleAndSelectsTheFirstEntry) {
    SelectEntry("Butter");
    ASSERT_TRUE(Choose("PopupMenu_ST_Titel", "PM_Titel_New", {[](QWidget* dialog) {
                           Child<QLineEdit>(*dialog, "LE_Text")->setText("Vorrat");
                           Child<QPushButton>(*dialog, "Button1")->click();
                       }}));
    EXPECT_EQ(Child<QLabel>(*W, "ST_Titel")->text(), "Vorrat");
    F.Boxes.Answers = {true};
    Datei("MM_D_Undo");
    EXPECT_EQ(F.Boxes.Shown.last(), "Confirm: Titel- und Eintragsänderung zurücksetzen?");
    EXPECT_EQ(Child<QLabel>(*W, "ST_Titel")->text(), "Einkauf");
    EXPECT_EQ(W->focusWidget(), Child<QWidget>(*W, "ST_Titel"));
    // The rows are Brot, Butter, Milch. Butter is not the first of them, so a selection that
    // merely fell back to the top would be noticed.
    EXPECT_EQ(Selected(), "Butter") << "the line selected when the step was recorded";
}

TEST_F(DateiCommandsTest, AFailedUndoKeepsTheStep) {
    SelectEntry("Brot");
    F.Boxes.Answers = {true};
    ASSERT_TRUE(Choose("PopupMenu_LB_Liste", "PM_Liste_Delete"));
    // Locked only after the entry is deleted, because the deletion has to write the same file to
    // record the step at all.
    Unwritable locked(File("Einkauf.txt"));
    if (!locked.active())
        GTEST_SKIP() << "cannot make a file unwritable here";
    F.Boxes.Answers = {true};
    Datei("MM_D_Undo");
    EXPECT_EQ(F.Boxes.Shown.last(),
              "Error: Es trat ein Fehler beim Zurücksetzen der Änderung auf!");
    EXPECT_TRUE(W->Daten().CanUndo());
    // Of three entries two are left after the deletion. The failed undo must not put "Brot" back
    // in memory while the file on disk still lacks it.
    EXPECT_EQ(W->Daten().Datendatei().Count(), 2);
}

TEST_F(DateiCommandsTest, DesktopShortcutIsMadeAndRemoved) {
    // The folder has to exist before the shortcut can be written into it.
    QDir().mkpath(F.Temp.folder() + "desktop");
    Datei("MM_D_DesktopLink");
    ASSERT_TRUE(QFileInfo::exists(F.Settings.DesktopLinkPath));
#ifdef _WIN32 // a shell link: its header's size, then the link object's class
    // The length of 8 is given because the bytes contain nulls, at which a plain literal would
    // end.
    EXPECT_TRUE(F.Temp.read("desktop/Kelvaro.desktop")
                    .startsWith(QByteArray("\x4C\0\0\0\x01\x14\x02\0", 8)));
#else
    EXPECT_TRUE(F.Temp.read("desktop/Kelvaro.desktop").contains("Name=Kelvaro"));
#endif
    OpenDatei();
    EXPECT_TRUE(Action("MM_D_DesktopLink")->isChecked());
    // The same item works as a switch: with a shortcut present it removes it instead of making
    // one.
    Datei("MM_D_DesktopLink");
    EXPECT_FALSE(QFileInfo::exists(F.Settings.DesktopLinkPath));

    // Only the all-users shortcut exists now. Choosing the item has to remove that one and must
    // not create the user's own in its place.
    F.Temp.write("alle/Kelvaro.desktop", "[Desktop Entry]\n");
    OpenDatei();
    EXPECT_TRUE(Action("MM_D_DesktopLink")->isChecked()) << "the all-users shortcut counts";
    Datei("MM_D_DesktopLink");
    EXPECT_FALSE(QFileInfo::exists(F.Settings.CommonDesktopLinkPath));
    EXPECT_FALSE(QFileInfo::exists(F.Settings.DesktopLinkPath)) << "and none is made";
}

TEST_F(DateiCommandsTest, ClosingLeavesTheFileInTheFolder) {
    SelectEntry("Brot");
    F.Boxes.Answers = {true};
    // The deletion records a step, so that the empty history after closing is a result and not
    // just the initial state.
    Choose("PopupMenu_LB_Liste", "PM_Liste_Delete");
    Datei("MM_D_CloseFile");
    Settle(*W);
    EXPECT_EQ(W->windowTitle(), "(Kein Name) - Kelvaro V1.0");
    EXPECT_TRUE(F.Settings.DatendateiName.isEmpty());
    EXPECT_FALSE(W->Daten().CanUndo());
    EXPECT_TRUE(Rows().isEmpty());
    // Closing keeps the file in the list, unlike deleting, after which the count is 0.
    EXPECT_EQ(W->Daten().Count(), 1);
    EXPECT_TRUE(Child<QWidget>(*W, "ST_Titel")->hasFocus());
}

TEST_F(DateiCommandsTest, TheChosenFontAndColoursReachEveryControlAndTheSettingsFile) {
    const QFont before = W->MainFont();
    // Builds the function that fills in the font dialog. Both colours are chosen by their index in
    // the lists, and the values are captured by copy because the function runs later.
    const auto choose = [](const QString& size, int fontColor, int backColor, bool ok) {
        return [=](QWidget* dialog) {
            auto* field = Child<QLineEdit>(*dialog, "LeSize");
            field->setText(size);
            Child<QCheckBox>(*dialog, "CbBold")->setChecked(true);
            Child<QComboBox>(*dialog, "CoBoColors")->setCurrentIndex(fontColor);
            Child<QComboBox>(*dialog, "CoBoBackColors")->setCurrentIndex(backColor);
            Child<QPushButton>(*dialog, ok ? "Btn1OK" : "Btn2Cancel")->click();
        };
    };
    ASSERT_TRUE(Choose("MM_Ansicht", "MM_A_BackFont", {choose("20", 12, 1, false)}));
    EXPECT_EQ(W->MainFont(), before) << "cancelled";

    ASSERT_TRUE(Choose("MM_Ansicht", "MM_A_BackFont", {choose("20", 12, 2, true)}));
    EXPECT_EQ(W->MainFont().pointSize(), 20);
    EXPECT_TRUE(W->MainFont().bold());
    // The lowest byte is red, the next one green: 0x0000FF is pure red and 0x00FFFF is red with
    // green, which makes yellow. The palette checks below expect the same two colours from Qt.
    EXPECT_EQ(W->FontColor(), 0x0000FF) << "Rot";
    EXPECT_EQ(W->BackColor(), 0x00FFFF) << "Gelb";
    for (const char* control : {"LE_Text", "LB_Liste", "ST_Titel", "ST_Status"}) {
        auto* widget = Child<QWidget>(*W, control);
        EXPECT_EQ(widget->font().pointSize(), 20) << control;
        EXPECT_EQ(widget->palette().color(QPalette::Base), QColor(Qt::yellow)) << control;
    }
    EXPECT_EQ(Child<QWidget>(*W, "LE_Text")->palette().color(QPalette::Text), QColor(Qt::red));

    ASSERT_TRUE(W->SaveIni());
    // The first window is gone before the second one loads the settings, so nothing still held in
    // it can stand in for what SaveIni wrote.
    W.reset();
    auto again = F.Create();
    ASSERT_TRUE(again->LoadIni());
    EXPECT_EQ(again->MainFont().pointSize(), 20);
    EXPECT_TRUE(again->MainFont().bold());
    EXPECT_EQ(again->FontColor(), 0x0000FF);
    EXPECT_EQ(again->BackColor(), 0x00FFFF);
}
