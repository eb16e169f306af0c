/*
 * Checks the dialog that shows, edits or creates a single entry or title. Two tests call the
 * layout and caret functions with plain numbers and texts and need no window. The others use a
 * fixture that activates an owner window, opens the real modal dialog, waits until it has the
 * focus and hands it to a lambda that presses keys and looks at the controls. That lambda has to
 * get the dialog closed, because the modal call returns its result and the text only then.
 */
#include "UiTestSupport.h"

#include "ui/DetailDlg.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace Kelvaro;

TEST(DetailLayout, FieldAndButtonsSpanTheScreenWidthAndStandInItsMiddle) {
    struct Case {
        const char* name;
        // In order: work area, frame margins, label width, edit height, button width, button
        // height, detail flag.
        TDetailMetrics m;
        // Gaps are 10 pixels, but 5 between label and field. For a width of 1000 and a label of 60
        // the field starts at 10 + 60 + 5 = 75 and is 1000 - 75 - 10 = 915 wide. Two buttons of
        // 120 leave 760, so a third of it, 253, stands before each: 253 and 253 + 120 + 253 = 626.
        // A single button starts at (1000 - 120) / 2 = 440.
        QRect edit, button1, button2, client;
    };
    // The client height is 10 + 30 + 10 + 36 + 10 = 96. Its top follows from the middle pixel row:
    // 699 / 2 = 349, less 48, gives 301. With a frame the outer height counts: 983 / 2 = 491, less
    // (96 + 26) / 2 = 61, gives 430, to which the top of the work area, 40, and the upper frame
    // margin, 24, are added. For a height of 60 this would be negative, so the top is held at 0.
    const Case cases[] = {
        {"edit mode, no frame",
         {QRect(0, 0, 1000, 700), QMargins(), 60, 30, 120, 36, false},
         QRect(75, 10, 915, 30),
         QRect(253, 50, 120, 36),
         QRect(626, 50, 120, 36),
         QRect(0, 301, 1000, 96)},
        {"detail mode: one button in the middle",
         {QRect(0, 0, 1000, 700), QMargins(), 60, 30, 120, 36, true},
         QRect(75, 10, 915, 30),
         QRect(440, 50, 120, 36),
         QRect(),
         QRect(0, 301, 1000, 96)},
        {"framed, on a work area below a panel",
         {QRect(0, 40, 1280, 984), QMargins(2, 24, 2, 2), 80, 30, 150, 36, false},
         QRect(95, 10, 1171, 30),
         QRect(325, 50, 150, 36),
         QRect(800, 50, 150, 36),
         QRect(2, 40 + 430 + 24, 1276, 96)},
        {"a dialog taller than the screen starts at its top",
         {QRect(0, 0, 400, 60), QMargins(), 60, 30, 120, 36, false},
         QRect(75, 10, 315, 30),
         QRect(53, 50, 120, 36),
         QRect(226, 50, 120, 36),
         QRect(0, 0, 400, 96)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TDetailLayout l = ComputeDetailLayout(c.m);
        EXPECT_EQ(l.Edit, c.edit);
        EXPECT_EQ(l.Label, QRect(10, 10, c.m.LabelWidth, c.m.EditHeight));
        EXPECT_EQ(l.Button1, c.button1);
        EXPECT_EQ(l.Button2Visible, !c.m.Detail);
        // In detail mode the rectangle of the hidden button is not compared.
        if (!c.m.Detail) {
            EXPECT_EQ(l.Button2, c.button2);
        }
        EXPECT_EQ(l.Client, c.client);
    }
}

// The shown text gets a blank in front and loses those at its end, and the caret counts in the
// shown text. In " Max Muster 0664 123" the blank after Muster has index 11. A plus directly
// before a digit belongs to the number, so " Wien +43 1" gives 5. Without a number, or with the
// number at the very start, the caret is 0. An empty text gets no blank.
TEST(DetailLayout, CaretStandsBeforeTheBlankInFrontOfTheFirstNumber) {
    const struct {
        const char* text;
        const char* shown;
        int caret;
    } cases[] = {
        {"Max Muster 0664 123", " Max Muster 0664 123", 11}, // directly after "Muster"
        {"+43 1 234", " +43 1 234", 0},
        {"Brot und Butter", " Brot und Butter", 0},
        {"Wien +43 1", " Wien +43 1", 5},
        {"Plus + 7", " Plus + 7", 7}, // a sign apart from the digit is no number
        {"12 Apostel", " 12 Apostel", 0},
        {"Ende  ", " Ende", 0},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        const TDetailShown shown = ShownWithCaretBeforeNumber(QString::fromUtf8(c.text));
        EXPECT_EQ(shown.Text, QString::fromUtf8(c.shown)) << c.text;
        EXPECT_EQ(shown.Caret, c.caret) << c.text;
    }
}

namespace {

class DetailDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        F.Tolk.Load();
        // Active before any dialog comes up: a late activation of the owner would take
        // the keys away from the dialog.
        Owner.show();
        Owner.activateWindow();
        // A fatal failure in SetUp keeps the test body from running, so no dialog is opened over
        // an inactive owner.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Owner));
    }

    // The services come from the fixture, so a test can read from F what was spoken and how often
    // it beeped.
    TDialogEnv Env() {
        return TDialogEnv{&Owner, TDialogLook{QFont(), Qt::black, Qt::white},
                          TUiServices{F.Tolk, F.Player, F.Boxes}};
    }

    // Opens the dialog in AMode on AText, lets AAct work on it once it is active, and
    // returns the modal result; ANewText holds what the dialog gave back.
    TModalResult Run(TDetailOptions AMode, const QString& AText, QString& ANewText,
                     const std::function<void(TDetailDlg&)>& AAct) {
        TModalResult result = TModalResult::None;
        // The first lambda blocks in the modal loop until the dialog closes; the second works on
        // the dialog meanwhile. Both capture by reference, which holds because Run does not return
        // before they are done.
        DriveModal([&] { result = ExecuteDetailDlg(Env(), AMode, AText, ANewText); },
                   [&](QWidget* dialog) {
                       dialog->activateWindow();
                       EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
                       // The keys go where the focus is, once the dialog has it.
                       EXPECT_TRUE(WaitFor([&] {
                           return dialog->focusWidget() && dialog->focusWidget()->hasFocus();
                       }));
                       AAct(*qobject_cast<TDetailDlg*>(dialog));
                   });
        return result;
    }

    // Controls are found by object name, so renaming one in the dialog breaks the tests that use
    // it.
    static QLineEdit* Field(TDetailDlg& d) { return Child<QLineEdit>(d, "LE_Text"); }
    static QPushButton* Button(TDetailDlg& d, const char* name) {
        return Child<QPushButton>(d, name);
    }

    UiFixture F;
    QWidget Owner;
};

} // namespace

TEST_F(DetailDlgTest, EveryModeHasItsCaptionsAndNamedControls) {
    const struct {
        TDetailOptions mode;
        const char* caption;
        const char* label;
        const char* button1;
        bool readOnly;
    } cases[] = {
        {doDetail, "Detailansicht des Eintrags", "&Eintrag:", "O&K", true},
        {doTitel, "Bearbeite Titel", "&Titel:", "&Speichern", false},
        {doTitelNew, "Neuer Titel", "&Titel:", "&Speichern", false},
        {doEdit, "Bearbeite Eintrag", "&Eintrag:", "&Speichern", false},
        {doNew, "Neuer Eintrag", "&Eintrag:", "&Speichern", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        QString newText;
        Run(c.mode, "Max Muster 0664 123", newText, [&](TDetailDlg& d) {
            EXPECT_EQ(d.windowTitle(), QString::fromUtf8(c.caption));
            EXPECT_EQ(Child<QLabel>(d, "LE_TextLabel")->text(), QString::fromUtf8(c.label));
            // The ampersand marks the shortcut letter for Qt and must not get into the accessible
            // name.
            EXPECT_EQ(Field(d)->accessibleName(), QString::fromUtf8(c.label).remove('&'));
            EXPECT_EQ(Button(d, "Button1")->text(), QString::fromUtf8(c.button1));
            EXPECT_EQ(Field(d)->isReadOnly(), c.readOnly);
            EXPECT_EQ(Button(d, "Button2")->isVisible(), !c.readOnly);
            EXPECT_TRUE(WaitFor([&] { return Field(d)->hasFocus(); }));
            EXPECT_FALSE(Field(d)->hasSelectedText());
            // The caret stands before the number only in the read-only view; the editing modes
            // start at 0.
            EXPECT_EQ(Field(d)->cursorPosition(), c.readOnly ? 11 : 0);
            // Counts the field and Button1, and Button2 where it is visible.
            EXPECT_EQ(ExpectAccessibleNames(d), c.readOnly ? 2 : 3);
            // The dialog spans the screen's width.
            EXPECT_EQ(d.frameGeometry().width(), d.screen()->availableGeometry().width());
            d.reject();
        });
        // The blank that the detail view puts in front must not come back to the caller.
        EXPECT_EQ(newText, "Max Muster 0664 123");
    }
}

// Ctrl+S and Return save, Escape and the close box cancel. newText is shared by the runs, so each
// has to write it anew: after Escape it must be Einkauf and not the Milch of the run before.
TEST_F(DetailDlgTest, SavingGivesTheTrimmedTextAndCancelTheOldOne) {
    QString newText;
    EXPECT_EQ(Run(doEdit, "Brot", newText,
                  [&](TDetailDlg& d) {
                      Field(d)->setText("  Brot ");
                      QTest::keyClick(Field(d), Qt::Key_S, Qt::ControlModifier);
                  }),
              TModalResult::Ok);
    EXPECT_EQ(newText, "Brot");

    EXPECT_EQ(Run(doNew, "", newText,
                  [&](TDetailDlg& d) {
                      QTest::keyClicks(Field(d), "Milch");
                      QTest::keyClick(Field(d), Qt::Key_Return);
                  }),
              TModalResult::Ok);
    EXPECT_EQ(newText, "Milch");

    EXPECT_EQ(Run(doTitel, "Einkauf", newText,
                  [&](TDetailDlg& d) {
                      QTest::keyClicks(Field(d), "Neu");
                      QTest::keyClick(Field(d), Qt::Key_Escape);
                  }),
              TModalResult::Cancel);
    EXPECT_EQ(newText, "Einkauf");

    EXPECT_EQ(Run(doEdit, "Einkauf", newText, [&](TDetailDlg& d) { d.close(); }),
              TModalResult::Cancel)
        << "the close box cancels";
    EXPECT_EQ(F.Boxes.Beeps, 0);
}

TEST_F(DetailDlgTest, ABlankTextCannotBeSaved) {
    QString newText;
    EXPECT_EQ(Run(doEdit, "Brot", newText,
                  [&](TDetailDlg& d) {
                      // Blanks alone count as empty because the text is trimmed on saving. The
                      // button follows the text while it changes, and one letter is enough to
                      // enable it again.
                      Field(d)->setText("   ");
                      EXPECT_FALSE(Button(d, "Button1")->isEnabled());
                      QTest::keyClick(Field(d), Qt::Key_Return);
                      QTest::keyClick(Field(d), Qt::Key_S, Qt::ControlModifier);
                      EXPECT_TRUE(d.isVisible()) << "neither Enter nor Ctrl+S closes it";
                      EXPECT_EQ(F.Boxes.Beeps, 1) << "Ctrl+S beeps";
                      QTest::keyClick(Field(d), Qt::Key_X);
                      EXPECT_TRUE(Button(d, "Button1")->isEnabled());
                      // With the x in it the text could be saved, so a dialog that stays open
                      // shows that it was Shift that made the difference.
                      QTest::keyClick(Field(d), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
                      EXPECT_TRUE(d.isVisible()) << "Ctrl+Shift+S is no save";
                      d.reject();
                  }),
              TModalResult::Cancel);
    EXPECT_EQ(newText, "Brot");
}

// Escape gives Ok here, unlike in the editing modes where it cancels. The key itself closes the
// dialog, so the lambda needs no reject.
TEST_F(DetailDlgTest, TheDetailViewClosesWithSpaceEnterAndEscape) {
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Escape}) {
        QString newText;
        EXPECT_EQ(Run(doDetail, "Max Muster 0664 123", newText,
                      [&](TDetailDlg& d) {
                          QTest::keyClick(Field(d), key);
                          EXPECT_FALSE(d.isVisible()) << key;
                      }),
                  TModalResult::Ok)
            << key;
    }
}

TEST_F(DetailDlgTest, TheFieldIsAnnouncedByItsLabel) {
    QString newText;
    Run(doTitel, "Einkauf", newText, [&](TDetailDlg& d) {
        const qsizetype onOpen = F.Said.count("Titel:");
        EXPECT_EQ(onOpen, 1) << F.Said.join(" / ").toStdString();
        // The window becoming active again (after it showed, or after another window)
        // says nothing new about the field.
        QFocusEvent activated(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        // Sent straight to the field, the event imitates the window's activation without moving
        // the real focus.
        QCoreApplication::sendEvent(Field(d), &activated);
        EXPECT_EQ(F.Said.count("Titel:"), onOpen);
        // Going to the button and back is a real change of focus, so the label is spoken once
        // more. QLineEdit by itself selects its whole text when it is reached with Tab or Backtab,
        // which the dialog has to prevent.
        Button(d, "Button1")->setFocus(Qt::TabFocusReason);
        Field(d)->setFocus(Qt::BacktabFocusReason);
        EXPECT_FALSE(Field(d)->hasSelectedText()) << "coming back selects nothing";
        EXPECT_EQ(F.Said.count("Titel:"), onOpen + 1);
        d.reject();
    });
}
