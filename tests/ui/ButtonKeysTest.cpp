// Enter on a focused button presses that button, in every dialog and in the main window;
// with the focus in a field, a dialog's default button takes the key.

#include "UiTestSupport.h"

#include "ui/LongTextEdit.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace Kelvaro;

namespace {

// Gives AButton of AWindow the focus as Tab does and presses Enter where the focus is.
void EnterOn(QWidget& AWindow, const char* AButton) {
    auto* button = Child<QPushButton>(AWindow, AButton);
    // A failed ASSERT in a void helper only leaves this helper; the test that called it runs on
    // with the failure recorded.
    ASSERT_NE(button, nullptr) << AButton;
    // Back from a dialog, the window becomes active again a moment later.
    AWindow.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return AWindow.isActiveWindow(); }));
    // The focus has to arrive before the key is sent: the key goes to whatever widget holds the
    // focus at that moment, so a press sent too early would test another widget.
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitFor([&] { return button->hasFocus(); })) << AButton;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

// Each test gets its own window showing Einkauf.txt with three entries. Telefon.txt lies beside it
// only so that the chooser has a second file to pick.
class ButtonKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        F.WriteDatendatei("Einkauf.txt", "Einkauf", {"Brot", "Milch", "Butter"});
        F.WriteDatendatei("Telefon.txt", "Telefon", {"Anna 0664 123"});
        W = F.Open("Einkauf.txt");
        W->Daten().SetRetryPolicy(
            std::make_shared<TRetryPolicy>(TRetryPolicy{3, std::chrono::milliseconds(1), {}}));
        // Taken after the window is open, so that only what a test does afterwards counts as a
        // change.
        Original = DiskText();
    }

    QByteArray DiskText() const { return F.Temp.read("daten/Einkauf.txt"); }
    // The comparison is with the state at the end of SetUp, which is not renewed: after one
    // successful save this stays true. A test that tries both buttons therefore has to press the
    // cancelling one first.
    bool Saved() const { return DiskText() != Original; }

    // Runs AOpen, which asks for a modal dialog (at once or once the asking event is
    // over), lets AAct handle the dialog and waits until it is closed.
    static void Drive(const std::function<void()>& AOpen,
                      const std::function<void(QWidget*)>& AAct) {
        // Tells "not opened yet" from "closed again". In both states there is no active modal
        // widget, so without the flag the wait below would end at once for a dialog that appears
        // only after the triggering event.
        bool opened = false;
        DriveModal(
            [&] {
                AOpen();
                WaitFor([&] { return opened && !QApplication::activeModalWidget(); });
            },
            [&](QWidget* dialog) {
                opened = true;
                AAct(dialog);
            });
    }

    // Chooses a menu item as the user does and lets AAct handle its dialog.
    void Run(const char* AMenu, const char* AItem, const std::function<void(QWidget*)>& AAct) {
        W->activateWindow();
        ASSERT_TRUE(WaitFor([&] { return W->isActiveWindow(); }));
        auto* menu = Child<QMenu>(*W, AMenu);
        // Emitted by hand because the menu is never really shown; the item states are refreshed as
        // on opening. Only then does the check below tell whether a user could have chosen the
        // item.
        emit menu->aboutToShow();
        auto* item = Child<QAction>(*W, AItem);
        ASSERT_TRUE(item->isEnabled()) << AItem;
        Drive([&] { item->trigger(); }, AAct);
        Settle(*W);
    }

    // Presses Enter on a focused button of the main window and lets AAct handle the modal
    // dialog it opens.
    void EnterOnWindowButton(const char* AButton, const std::function<void(QWidget*)>& AAct) {
        W->activateWindow();
        ASSERT_TRUE(WaitFor([&] { return W->isActiveWindow(); }));
        Drive([&] { EnterOn(*W, AButton); }, AAct);
        Settle(*W);
    }

    // Declared before W, so it is destroyed after it: the window still has its settings and its
    // data folder while it is being torn down.
    UiFixture F;
    std::unique_ptr<TForm1_LF> W;
    QByteArray Original;
};

} // namespace

// The passes build on each other. Button2 leaves "Brot" alone, Enter in the field saves "Brotx",
// and Button1 then turns that into "Brotxx".
TEST_F(ButtonKeysTest, EnterInTheEntryDialogPressesTheFocusedButton) {
    const struct {
        const char* button; // null: Enter in the text field
        bool saved;
    } cases[] = {{"Button2", false}, {nullptr, true}, {"Button1", true}};
    QString text = "Brot";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button ? c.button : "the text field");
        // The row is searched by its text in every pass, since a saved pass has renamed the entry
        // and a changed text can move it in the list.
        for (int row = 0; row < W->RowCount(); ++row)
            if (W->RowText(row) == text)
                W->SelectRow(row);
        // One letter longer than what is stored, so each pass makes a real change and the check on
        // the disk text cannot match a name saved earlier.
        const QString changed = text + "x";
        Run("PopupMenu_LB_Liste", "PM_Liste_Bearbeiten", [&](QWidget* dialog) {
            auto* field = Child<QLineEdit>(*dialog, "LE_Text");
            field->setText(changed);
            if (c.button) {
                EnterOn(*dialog, c.button);
            } else {
                field->setFocus(Qt::TabFocusReason);
                QTest::keyClick(field, Qt::Key_Return);
            }
        });
        EXPECT_EQ(DiskText().contains(changed.toLatin1()), c.saved);
        // The backup comes with the first save and stays. In the first pass both conditions are
        // false and no .bak may exist; text is updated only below, so a text other than "Brot"
        // means that an earlier pass has saved.
        EXPECT_EQ(QFileInfo::exists(F.DataFolder + "Einkauf.bak"), c.saved || text != "Brot");
        if (c.saved)
            text = changed;
    }
}

TEST_F(ButtonKeysTest, EnterInTheEditorPressesTheFocusedButton) {
    // Button2 comes first, as Saved() could not turn false again after a save. What it discards
    // must not show up later either: the final text holds "Käse" once.
    for (const char* button : {"Button2", "Button1"}) {
        SCOPED_TRACE(button);
        Run("MM_Datei", "MM_D_Bearbeiten", [&](QWidget* dialog) {
            auto* text = Child<TLongTextEdit>(*dialog, "Re1");
            // The loaded text ends with a line break, so inserting at its very end gives the new
            // entry a line of its own.
            text->setCursorPosition(text->toPlainText().size());
            text->insertPlainText("Käse");
            EnterOn(*dialog, button);
        });
        EXPECT_EQ(Saved(), button == std::string("Button1"));
    }
    // The file holds one byte per character, ä being E4, and gets its last line break on saving
    // although the inserted text has none.
    EXPECT_EQ(DiskText(), "Einkauf\r\nBrot\r\nMilch\r\nButter\r\nK\xE4se\r\n");
}

TEST_F(ButtonKeysTest, EnterInTheFontDialogPressesTheFocusedButton) {
    const int before = W->MainFont().pointSize();
    // If the window started with 30 points, a cancelled and an accepted dialog would give the same
    // size and the loop would prove nothing.
    ASSERT_NE(before, 30);
    for (const char* button : {"Btn2Cancel", "Btn1OK"}) {
        SCOPED_TRACE(button);
        Run("MM_Ansicht", "MM_A_BackFont", [&](QWidget* dialog) {
            auto* size = Child<QLineEdit>(*dialog, "LeSize");
            size->setFocus(Qt::TabFocusReason);
            // The typed digits have to replace the old size; without the selection they would be
            // added to it.
            size->selectAll();
            QTest::keyClicks(size, "30");
            EnterOn(*dialog, button);
        });
        EXPECT_EQ(W->MainFont().pointSize(), button == std::string("Btn1OK") ? 30 : before);
    }
}

TEST_F(ButtonKeysTest, EnterInTheChooserPressesTheFocusedButton) {
    const auto chooseTelefonWith = [&](const char* AButton) {
        Run("MM_Aktionen", "MM_K_Datendatei", [&](QWidget* dialog) {
            auto* list = Child<QListView>(*dialog, "LB_Files");
            for (int row = 0; row < list->model()->rowCount(); ++row)
                if (list->model()->index(row, 0).data().toString().startsWith("Telefon"))
                    list->setCurrentIndex(list->model()->index(row, 0));
            EnterOn(*dialog, AButton);
            // Drive returns only when no modal dialog is left, so a chooser that stays open has to
            // be closed here.
            if (dialog->isVisible()) // the folder button leaves the chooser open
                Child<QPushButton>(*dialog, "Btn_Cancel")->click();
        });
    };
    // The two buttons that must not change the file go first; a single check of the name after
    // both covers them. Btn_OK comes last because it makes Telefon.txt the current file.
    chooseTelefonWith("Btn_Ordner");
    EXPECT_EQ(F.Browser.Calls.size(), 1u) << "the folder browser was asked";
    chooseTelefonWith("Btn_Cancel");
    EXPECT_EQ(F.Settings.DatendateiName, "Einkauf.txt");
    chooseTelefonWith("Btn_OK");
    EXPECT_EQ(F.Settings.DatendateiName, "Telefon.txt");
}

TEST_F(ButtonKeysTest, EnterInTheFindDialogPressesTheFocusedButton) {
    Run("MM_Datei", "MM_D_Bearbeiten", [&](QWidget* dialog) {
        auto* text = Child<TLongTextEdit>(*dialog, "Re1");
        text->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(WaitFor([&] { return text->hasFocus(); }));
        for (const char* button : {"CancelButton", "FindButton"}) {
            SCOPED_TRACE(button);
            // Back to the start with nothing selected, so that "Milch" lies ahead of the cursor
            // and a selection found afterwards comes from this pass.
            text->setCursorPosition(0);
            // The find dialog does not block: keyClick returns and the same function goes on to
            // fill it in, while the editor below stays open.
            QTest::keyClick(text, Qt::Key_F, Qt::ControlModifier);
            auto* find = Child<QDialog>(*dialog, "FindDialog1");
            ASSERT_TRUE(WaitFor([&] { return find->isVisible(); }));
            Child<QLineEdit>(*find, "FindEdit")->setText("Milch");
            EnterOn(*find, button);
            EXPECT_FALSE(find->isVisible());
            EXPECT_EQ(text->selectedText(), button == std::string("FindButton") ? "Milch" : "");
        }
        // Leaves the editor without saving; Drive waits for this dialog to close.
        Child<QPushButton>(*dialog, "Button2")->click();
    });
}

TEST_F(ButtonKeysTest, EnterOnTheMainWindowsButtonsRunsTheirCommands) {
    QString opened;
    // Notes which dialog came up and rejects it, so the commands are recognised without changing
    // any data.
    const auto record = [&](QWidget* dialog) {
        opened = dialog->objectName();
        static_cast<QDialog*>(dialog)->reject();
    };
    EnterOnWindowButton("Btn_Notizen", record);
    EXPECT_EQ(opened, "EditorDlg");
    EnterOnWindowButton("Btn_Datendatei", record);
    EXPECT_EQ(opened, "TxtFilesDlg");

    // Written in lower case on purpose: the search has to find "Milch" regardless of case.
    Child<QLineEdit>(*W, "LE_Text")->setText("milch");
    EnterOn(*W, "Btn_Suche");
    Settle(*W);
    ASSERT_EQ(W->RowCount(), 1);
    EXPECT_EQ(W->RowText(0), "Milch");

    F.Boxes.Answers = {true};
    // Closing comes last, since the window is hidden afterwards and can take no more keys.
    EnterOn(*W, "Btn_Close");
    EXPECT_TRUE(WaitFor([&] { return !W->isVisible(); }));
}
