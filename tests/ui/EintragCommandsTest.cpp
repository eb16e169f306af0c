/*
 * Drives the commands of the main form's two popup menus and checks what each does to the list,
 * the file on disk, the undo steps and the status line. Every test starts from a new form over one
 * data file with three entries. A command goes through Run, which opens the menu, picks the item
 * and hands each dialog to the next act from Confirm or Cancel. The list is sorted while the file
 * keeps its own order (Brot, Milch, Butter), so a row number is not a position in the file.
 */
#include "UiTestSupport.h"

#include "support/Unwritable.h"
#include "ui/DetailDlg.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace Kelvaro;

namespace {

// Acts on the entry dialog: gives it a text and saves, or cancels it.
std::function<void(QWidget*)> Confirm(const QString& AText, QString* AShown = nullptr) {
    // The lambda copies the text and the pointer, not the string behind it, so the string at
    // AShown must live until the command has run.
    return [=](QWidget* dialog) {
        auto* field = Child<QLineEdit>(*dialog, "LE_Text");
        // Read before setText, so the caller gets what the dialog offered and not the text given
        // here.
        if (AShown)
            *AShown = field->text();
        field->setText(AText);
        Child<QPushButton>(*dialog, "Button1")->click();
    };
}

std::function<void(QWidget*)> Cancel(QString* AShown = nullptr) {
    return [=](QWidget* dialog) {
        if (AShown)
            *AShown = Child<QLineEdit>(*dialog, "LE_Text")->text();
        static_cast<QDialog*>(dialog)->reject();
    };
}

class EintragCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        F.WriteDatendatei("Einkauf.txt", "Einkauf", {"Brot", "Milch", "Butter"});
        W = F.Open("Einkauf.txt");
        W->Daten().SetRetryPolicy(
            std::make_shared<TRetryPolicy>(TRetryPolicy{3, std::chrono::milliseconds(1), {}}));
        // Taken before a command runs, as the state that cancelled, failed and undone commands are
        // compared with.
        Original = DiskText();
    }

    QByteArray DiskText() const { return F.Temp.read("daten/Einkauf.txt"); }
    QAction* Action(const char* AName) { return Child<QAction>(*W, AName); }

    // Runs a popup menu's command as the user does: the menu opens (its items are
    // enabled or not), then the item is chosen.
    void Run(const char* AMenu, const char* AItem,
             const std::vector<std::function<void(QWidget*)>>& AActs = {}) {
        // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
        // The same holds for FAIL in Select.
        ASSERT_TRUE(ChooseMenuItem(*W, AMenu, AItem, AActs)) << AItem << " is disabled";
    }
    // AActs holds one act for each dialog the command opens, in that order; a refused text opens
    // the dialog again and needs a further act.
    void List(const char* AItem, const std::vector<std::function<void(QWidget*)>>& AActs = {}) {
        Run("PopupMenu_LB_Liste", AItem, AActs);
    }
    void Titel(const char* AItem, const std::vector<std::function<void(QWidget*)>>& AActs) {
        Run("PopupMenu_ST_Titel", AItem, AActs);
    }

    void Select(const QString& AText) {
        // The match is exact, letter case included, and the first such row is taken.
        for (int row = 0; row < W->RowCount(); ++row)
            if (W->RowText(row) == AText)
                return W->SelectRow(row);
        FAIL() << "no line " << AText;
    }
    QStringList Rows() const {
        QStringList rows;
        for (int row = 0; row < W->RowCount(); ++row)
            rows << W->RowText(row);
        return rows;
    }
    // An empty string means that no row is selected.
    QString Selected() const {
        const int row = W->SelectedRow();
        return row < 0 ? QString() : W->RowText(row);
    }
    QString Status() { return Child<QLabel>(*W, "ST_Status")->text(); }
    int Steps() const { return W->Daten().Undo().Count(); }

    // Members are destroyed in reverse order, so the form goes before the fixture with the folder
    // and message boxes it works on. Swapping the two would turn that round.
    UiFixture F;
    std::unique_ptr<TForm1_LF> W;
    QByteArray Original;
};

} // namespace

TEST_F(EintragCommandsTest, EditChangesCaseButRefusesAnotherEntrysText) {
    ASSERT_EQ(Rows(), QStringList({"Brot", "Butter", "Milch"}));
    Select("Brot");
    QString reopened;
    // Texts are compared without letter case, but not with the edited entry itself: milch clashes
    // with Milch, while BROT is accepted in place of Brot.
    List("PM_Liste_Bearbeiten", {Confirm("milch"), Confirm("BROT", &reopened)});
    EXPECT_EQ(F.Boxes.Shown, QStringList{"Error: Der bearbeitete Eintrag ist bereits vorhanden!"});
    EXPECT_EQ(reopened, "milch") << "the dialog comes back with the user's text";
    EXPECT_EQ(Rows(), QStringList({"BROT", "Butter", "Milch"})) << "the line is patched";
    EXPECT_EQ(Selected(), "BROT");
    EXPECT_EQ(DiskText(), "Einkauf\r\nBROT\r\nMilch\r\nButter\r\n");
    EXPECT_TRUE(QFileInfo::exists(F.DataFolder + "Einkauf.bak"));
    ASSERT_EQ(Steps(), 1);
    EXPECT_EQ(W->Daten().LastUndo().Option, uoEdit);
    // The step keeps the text from before the edit.
    EXPECT_EQ(W->Daten().LastUndo().SelectedText, "Brot");
}

TEST_F(EintragCommandsTest, UnchangedOrCancelledEditChangesNothing) {
    Select("Milch");
    QString shown;
    List("PM_Liste_Bearbeiten", {Confirm("Milch", &shown)});
    EXPECT_EQ(shown, "Milch");
    List("PM_Liste_Bearbeiten", {Cancel()});
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(DiskText(), Original);
    EXPECT_FALSE(QFileInfo::exists(F.DataFolder + "Einkauf.bak")) << "nothing was saved";
}

TEST_F(EintragCommandsTest, NewEntryIsAppendedAndSelectedWhateverTheSearchShows) {
    auto* field = Child<QLineEdit>(*W, "LE_Text");
    field->setText("milch");
    // The search runs on Return, not while typing; Settle lets the list fill before the rows are
    // read.
    QTest::keyClick(field, Qt::Key_Return);
    Settle(*W);
    ASSERT_EQ(Rows(), QStringList{"Milch"});
    EXPECT_EQ(Status(), "Gefunden: 1  |  Datensätze insgesamt: 3");

    QString reopened;
    // Both texts are trimmed before use, so " brot " clashes with Brot, and Käse is stored without
    // its spaces.
    List("PM_Liste_Neu", {Confirm(" brot "), Confirm("  Käse ", &reopened)});
    EXPECT_EQ(F.Boxes.Shown, QStringList{"Error: Der neue Eintrag ist bereits vorhanden!"});
    EXPECT_EQ(reopened, "brot") << "the trimmed text the user gave";
    // The new line stands below the hit although it does not match the search, and it counts as
    // found: 2 of 4.
    EXPECT_EQ(Rows(), QStringList({"Milch", "Käse"}));
    EXPECT_EQ(Selected(), "Käse");
    EXPECT_EQ(Status(), "Gefunden: 2  |  Datensätze insgesamt: 4");
    // The file gets the entry at its end, with ä as the single byte E4.
    EXPECT_EQ(DiskText(), "Einkauf\r\nBrot\r\nMilch\r\nButter\r\nK\xE4se\r\n");
    ASSERT_EQ(Steps(), 1);
    EXPECT_EQ(W->Daten().LastUndo().Option, uoNew);
    // For a new entry the step names the row that was there before, not the added text.
    EXPECT_EQ(W->Daten().LastUndo().SelectedText, "Milch");

    // The search restarted over the new entries: the next search finds the new one.
    field->setText("käse");
    QTest::keyClick(field, Qt::Key_Return);
    Settle(*W);
    EXPECT_EQ(Rows(), QStringList{"Käse"});
}

TEST_F(EintragCommandsTest, DeleteSelectsTheNextLineAndEmptiesTheFileToTheLast) {
    // Milch is the last row of the sorted list though the second entry in the file, so deleting it
    // tests the end of the list.
    Select("Milch");
    F.Boxes.Answers = {false};
    List("PM_Liste_Delete");
    EXPECT_EQ(F.Boxes.Shown, QStringList{"Confirm: Soll der Eintrag wirklich gelöscht werden?"});
    EXPECT_EQ(Rows().size(), 3) << "No keeps the entry";
    EXPECT_EQ(Steps(), 0);

    F.Boxes.Answers = {true};
    List("PM_Liste_Delete");
    EXPECT_EQ(Rows(), QStringList({"Brot", "Butter"}));
    EXPECT_EQ(Selected(), "Butter") << "the last line went: the new last one";
    EXPECT_EQ(W->Daten().LastUndo().SelectedText, "Milch");
    EXPECT_EQ(W->Daten().LastUndo().Option, uoDelete);
    EXPECT_EQ(Status(), "Datensätze insgesamt: 2");

    Select("Brot");
    // One answer for each of the two questions to come.
    F.Boxes.Answers = {true, true};
    List("PM_Liste_Delete");
    EXPECT_EQ(Selected(), "Butter") << "the line now at the same place";
    List("PM_Liste_Delete");
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_EQ(W->SelectedRow(), -1);
    EXPECT_TRUE(Child<QLineEdit>(*W, "LE_Text")->isReadOnly()) << "no entries are left to search";
    // The title line stays when the last entry goes.
    EXPECT_EQ(DiskText(), "Einkauf\r\n");
    EXPECT_EQ(Steps(), 3);

    // The items are enabled or disabled when the menu is about to open, so the signal has to be
    // sent before their state is read. With no entry left, only a new one can still be made.
    emit Child<QMenu>(*W, "PopupMenu_LB_Liste")->aboutToShow();
    EXPECT_FALSE(Action("PM_Liste_Delete")->isEnabled());
    EXPECT_FALSE(Action("PM_Liste_Detail")->isEnabled());
    EXPECT_TRUE(Action("PM_Liste_Neu")->isEnabled());
}

TEST_F(EintragCommandsTest, TitleEditResortsTheDataFilesAndKeepsTheCurrentOne) {
    F.WriteDatendatei("Adressen.txt", "Adressen", {"Anna"});
    // Loads the folder anew so that the second file is known. Sorted by title, Adressen comes
    // before Einkauf, which puts the current file at index 1.
    W->Daten().LoadFiles(F.DataFolder);
    W->Controller().Show(W->Daten().FindDatendateiIndex("Einkauf.txt"), true);
    ASSERT_EQ(W->Daten().DatendateiIndex, 1);

    QString shown;
    Titel("PM_Titel_Bearbeiten", {Confirm("Abendessen", &shown)});
    EXPECT_EQ(shown, "Einkauf");
    EXPECT_EQ(Child<QLabel>(*W, "ST_Titel")->text(), "Abendessen");
    // Abendessen sorts before Adressen, so the file moves from index 1 to 0. An index kept from
    // before a title edit may point to another file; the file name still fits.
    EXPECT_EQ(W->Daten().DatendateiIndex, 0) << "sorted by title, still current";
    EXPECT_EQ(W->Daten().Datendatei().Filename(), F.DataFolder + "Einkauf.txt");
    EXPECT_EQ(DiskText(), "Abendessen\r\nBrot\r\nMilch\r\nButter\r\n");
    EXPECT_EQ(W->Daten().LastUndo().Option, uoTitel);

    Titel("PM_Titel_Bearbeiten", {Confirm("Abendessen")});
    EXPECT_EQ(Steps(), 1) << "the same title again changes nothing";
}

// PM_Titel_New gives the file a new title and moves the old one to the entries. A blank title, or
// one already there in any letter case such as MILCH, is not added, and the step is then a plain
// uoTitel.
TEST_F(EintragCommandsTest, MovingTheTitleAddsItAsAnEntryUnlessBlankOrThere) {
    const struct {
        const char* titel;
        TUndoOptions option;
        QStringList rows;
    } cases[] = {
        {"Vorrat", uoTitelNew, {"Brot", "Butter", "Milch", "Vorrat"}},
        {"  ", uoTitel, {"Brot", "Butter", "Milch"}},
        {"MILCH", uoTitel, {"Brot", "Butter", "Milch"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.titel);
        // Each turn writes the file again with its own old title and loads it, so no turn builds
        // on the entries of the one before.
        F.WriteDatendatei("Einkauf.txt", c.titel, {"Brot", "Milch", "Butter"});
        W->Daten().LoadFiles(F.DataFolder);
        W->Controller().Show(0, true);
        W->RequestFill(TFillFocus::Leave);
        Settle(*W);
        // Starts as something other than empty, so the check below fails if the dialog never sets
        // it.
        QString shown = "?";
        Titel("PM_Titel_New", {Confirm("Einkauf", &shown)});
        EXPECT_EQ(shown, "") << "a new title starts empty";
        EXPECT_EQ(Child<QLabel>(*W, "ST_Titel")->text(), "Einkauf");
        EXPECT_EQ(W->Daten().LastUndo().Option, c.option);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_TRUE(DiskText().startsWith("Einkauf\r\n"));
    }
    EXPECT_EQ(Selected(), "Brot") << "the list stays as it was";
}

TEST_F(EintragCommandsTest, UndoOfEveryCommandGivesBackTheFileOnDisk) {
    const struct {
        const char* name;
        const char* menu;
        const char* item;
        // Empty for delete, which asks through a message box and opens no entry dialog; Run is
        // then called without acts.
        std::function<void(QWidget*)> act;
    } cases[] = {
        {"edit", "PopupMenu_LB_Liste", "PM_Liste_Bearbeiten", Confirm("Brötchen")},
        {"new", "PopupMenu_LB_Liste", "PM_Liste_Neu", Confirm("Käse")},
        {"delete", "PopupMenu_LB_Liste", "PM_Liste_Delete", {}},
        {"title", "PopupMenu_ST_Titel", "PM_Titel_Bearbeiten", Confirm("Vorrat")},
        {"title to the entries", "PopupMenu_ST_Titel", "PM_Titel_New", Confirm("Vorrat")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Select("Brot");
        F.Boxes.Answers = {true};
        if (c.act)
            Run(c.menu, c.item, {c.act});
        else
            Run(c.menu, c.item);
        // Without this a command that did nothing would pass, as the file would equal Original
        // anyway.
        ASSERT_NE(DiskText(), Original);
        ASSERT_TRUE(W->Daten().UndoGet());
        EXPECT_EQ(DiskText(), Original);
        EXPECT_EQ(Steps(), 0);
        // UndoGet is called on the data directly, past the form, so the list is filled again here.
        // The next turn's Select needs the Brot line back.
        W->Controller().Show(W->Daten().DatendateiIndex, false);
        W->RequestFill(TFillFocus::Leave);
        Settle(*W);
    }
}

TEST_F(EintragCommandsTest, AFailedSaveKeepsTheChangeAndItsStep) {
    // Must stand before the edit, because the edit saves at once.
    Unwritable locked(F.DataFolder + "Einkauf.txt");
    if (!locked.active())
        GTEST_SKIP() << "cannot make a file unwritable here";
    Select("Brot");
    List("PM_Liste_Bearbeiten", {Confirm("Brötchen")});
    EXPECT_EQ(F.Boxes.Shown, QStringList{"Error: Die Datendatei \"" + F.DataFolder +
                                         "Einkauf.txt\" konnte nicht gespeichert werden!"});
    EXPECT_EQ(DiskText(), Original);
    EXPECT_EQ(Rows().first(), "Brötchen");
    // The change stays in memory and in the list while the disk keeps the old text, and its step
    // stays too, so the user can still undo it.
    EXPECT_EQ(W->Daten().Datendatei().IndexOf("Brötchen"), 0);
    EXPECT_EQ(Steps(), 1);
}

TEST_F(EintragCommandsTest, KeysOpenTheDetailViewAndThePopupMenus) {
    auto* list = Child<QWidget>(*W, "LB_Liste");
    list->setFocus();
    Select("Milch");
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        QString shown;
        // The callback has to close the dialog, since a modal one holds up the key press that
        // opened it until it ends.
        DriveModal([&] { QTest::keyClick(list, key); },
                   [&](QWidget* dialog) {
                       shown = Child<QLineEdit>(*dialog, "LE_Text")->text();
                       EXPECT_EQ(dialog->windowTitle(), "Detailansicht des Eintrags");
                       static_cast<QDialog*>(dialog)->accept();
                   });
        // The detail view puts a space before the text, which the list row does not have.
        EXPECT_EQ(shown, " Milch") << key;
    }

    const struct {
        const char* control;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* menu;
    } cases[] = {
        {"LB_Liste", Qt::Key_F10, Qt::ShiftModifier, "PopupMenu_LB_Liste"},
        {"LB_Liste", Qt::Key_Menu, Qt::NoModifier, "PopupMenu_LB_Liste"},
        {"ST_Titel", Qt::Key_F10, Qt::ShiftModifier, "PopupMenu_ST_Titel"},
        {"ST_Titel", Qt::Key_Menu, Qt::NoModifier, "PopupMenu_ST_Titel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.menu);
        auto* control = Child<QWidget>(*W, c.control);
        control->setFocus();
        auto* menu = Child<QMenu>(*W, c.menu);
        QTest::keyClick(control, c.key, c.modifiers);
        ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }));
        for (QAction* item : menu->actions())
            EXPECT_TRUE(item->isEnabled()) << item->objectName();
        // Two cases in a row share each menu. Left open, it would already be visible and the
        // second key would pass without doing anything.
        menu->close();
    }
}
