/*
 * Checks the editor dialog in its three uses: the notes, a new data file and an existing one. The
 * fixture prepares a data file and a notes object, opens the real modal dialog over an active
 * owner and hands it, once it has the focus, to a lambda that works the keys, the popup menu and
 * the find dialog. Results are read from the return value, the files on disk, the notes object and
 * the recorded messages and beeps. The lambda has to get the dialog closed, or the modal call does
 * not return. Sorting finishes some time after it is triggered, and the text field is read-only
 * until then, which the sort tests wait for.
 */
#include "UiTestSupport.h"

#include "data/DatendateiC.h"
#include "data/NotizenC.h"
#include "support/Unwritable.h"
#include "ui/EditorDlg.h"
#include "ui/EditorText.h"
#include "ui/LongTextEdit.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace Kelvaro;

TEST(EditorLayout, NinetyFivePercentOfTheScreenInItsMiddle) {
    // In order: screen area, frame margins, notes flag, width of the title label, height of the
    // title field, height of the text label, button width and height.
    TEditorMetrics m{QRect(0, 0, 1920, 1080), QMargins(), false, 50, 30, 24, 140, 36};
    TEditorLayout l = ComputeEditorLayout(m);
    // 95 percent of 1920 x 1080 is 1824 x 1026. The position follows from the middle pixel: 1919 /
    // 2 = 959, less 912, gives 47, and 1079 / 2 = 539, less 513, gives 26.
    EXPECT_EQ(l.Frame, QRect(47, 26, 1824, 1026));
    // The title field starts at 10 + 50 + 5 = 65 and ends 10 before the right edge: 1824 - 65 - 10
    // = 1749.
    EXPECT_EQ(l.LE_Titel, QRect(65, 10, 1749, 30));
    EXPECT_EQ(l.Lbl_Re1, QRect(10, 50, 1804, 24));
    // Two buttons of 140 leave 1544 of the width, a third of which, 514, goes before each of them.
    // Their top is 1026 - 36 - 10 = 980.
    EXPECT_EQ(l.Button1, QRect(514, 980, 140, 36));
    EXPECT_EQ(l.Button2, QRect(1168, 980, 140, 36));
    // The text takes what is left: from 5 below its label, 50 + 24 + 5 = 79, down to 10 above the
    // buttons.
    EXPECT_EQ(l.Re1, QRect(10, 79, 1804, 980 - 79 - 10));

    // Notes have no title, so the text label moves up to 10. The 95 percent include the window
    // frame: the outer rectangle stays the same, while the inside shrinks by 4 in width and 22 in
    // height.
    m.Notizen = true;
    m.Frame = QMargins(2, 20, 2, 2);
    l = ComputeEditorLayout(m);
    EXPECT_FALSE(l.TitelVisible);
    EXPECT_EQ(l.Lbl_Re1, QRect(10, 10, 1800, 24));
    EXPECT_EQ(l.Button1.top(), 1026 - 22 - 36 - 10);
    EXPECT_EQ(l.Frame, QRect(47, 26, 1824, 1026));
}

namespace {

class EditorDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        F.Tolk.Load();
        // Active before any dialog comes up: a late activation of the owner would take
        // the keys away from the dialog.
        Owner.show();
        Owner.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Owner));
        F.WriteDatendatei("Einkauf.txt", "Einkauf", {"Brot", "Milch", "Butter"});
        // Made after the file is written, because its entries come from the disk. A test that
        // wants other entries resets the object, writes the file and makes it again.
        Datei = std::make_unique<TDatendatei>(F.DataFolder + "Einkauf.txt");
        Notizen.NotizenFilename = F.DataFolder + "Notizen.txt";
        // Set with CRLF on purpose: the editor shows it with a bare line feed.
        Notizen.NotizenText = "Erste Zeile\r\nZweite";
    }

    // The dialog gets pointers to the fixture's own objects, so a save changes them directly and
    // the tests can look at them afterwards. They are fetched anew on each Run, which lets a test
    // replace Datei beforehand.
    TEditorData Data() {
        return TEditorData{
            F.DataFolder, Datei.get(), &Notizen,
            std::make_shared<TRetryPolicy>(TRetryPolicy{2, std::chrono::milliseconds(1), {}})};
    }

    // Opens the editor, lets AAct work on it once it is active, and returns the result.
    TModalResult Run(TEditorOptions AOption, const std::function<void(TEditorDlg&)>& AAct) {
        TModalResult result = TModalResult::None;
        DriveModal(
            [&] {
                // NewFilename is a member rather than a local because a test reads it after Run,
                // to learn which file was created.
                result =
                    ExecuteEditorDlg(TDialogEnv{&Owner, TDialogLook{QFont(), Qt::black, Qt::white},
                                                TUiServices{F.Tolk, F.Player, F.Boxes}},
                                     AOption, Data(), NewFilename);
            },
            [&](QWidget* dialog) {
                dialog->activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
                // The keys go where the focus is, once the dialog has it.
                EXPECT_TRUE(WaitFor(
                    [&] { return dialog->focusWidget() && dialog->focusWidget()->hasFocus(); }));
                AAct(*qobject_cast<TEditorDlg*>(dialog));
            });
        return result;
    }

    static TLongTextEdit* Text(TEditorDlg& d) { return Child<TLongTextEdit>(d, "Re1"); }
    // The editor opens with the caret at 0, so a test that appends text has to call this first.
    static void ToEnd(TLongTextEdit* t) { t->setCursorPosition(t->toPlainText().size()); }
    static QLineEdit* Titel(TEditorDlg& d) { return Child<QLineEdit>(d, "LE_Titel"); }
    static QPushButton* Save(TEditorDlg& d) { return Child<QPushButton>(d, "Button1"); }
    static void Key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(w, k, m);
    }
    // Gives the raw bytes, so that line ends and encoding are compared too.
    QByteArray Disk(const QString& AName) { return F.Temp.read("daten/" + AName); }

    UiFixture F;
    QWidget Owner;
    std::unique_ptr<TDatendatei> Datei;
    TNotizen Notizen;
    QString NewFilename;
};

} // namespace

TEST_F(EditorDlgTest, EachUseShowsItsTextAndNamedControls) {
    const struct {
        TEditorOptions option;
        const char* caption;
        const char* label;
        QString titel;
        // Entries of a data file each end with a line feed, so their text closes with one. The
        // notes are shown without an added one.
        QString text;
        // Title field, text field and two buttons make four; the notes hide the title, which
        // leaves three.
        int focusable;
    } cases[] = {
        {eoNotizen, "Notizen", "NOTIZEN", "", "Erste Zeile\nZweite", 3},
        {eoNew, "Neue Datendatei erstellen", "EINTRÄGE", "Neuer Titel", "", 4},
        {eoEdit, "Bearbeite Datendatei", "EINTRÄGE", "Einkauf", "Brot\nMilch\nButter\n", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(Run(c.option,
                      [&](TEditorDlg& d) {
                          EXPECT_EQ(d.windowTitle(), c.caption);
                          EXPECT_EQ(Text(d)->accessibleName(), c.label);
                          EXPECT_EQ(Titel(d)->isVisible(), c.option != eoNotizen);
                          if (c.option != eoNotizen) {
                              EXPECT_EQ(Titel(d)->text(), c.titel);
                              EXPECT_EQ(Titel(d)->accessibleName(), "Titel:");
                          }
                          EXPECT_EQ(Text(d)->toPlainText(), c.text);
                          EXPECT_EQ(d.Text(), c.text);
                          EXPECT_FALSE(Text(d)->isUndoAvailable())
                              << "the loading is no step to undo";
                          EXPECT_EQ(Text(d)->cursorPosition(), 0);
                          // The focus starts in the title where there is one, otherwise in the
                          // text.
                          QWidget* first =
                              c.option == eoNotizen ? static_cast<QWidget*>(Text(d)) : Titel(d);
                          EXPECT_TRUE(WaitFor([&] { return first->hasFocus(); }));
                          // Only the proposed title of a new file is selected, so that typing
                          // replaces it at once.
                          EXPECT_EQ(Titel(d)->hasSelectedText(), c.option == eoNew);
                          EXPECT_EQ(ExpectAccessibleNames(d), c.focusable);
                          Child<QPushButton>(d, "Button2")->click();
                      }),
                  TModalResult::Cancel);
    }
}

TEST_F(EditorDlgTest, UnchangedTextClosesWithoutWritingAChangedOneIsSaved) {
    // Saving an unchanged text gives Ok without touching the disk. The backup file proves it: a
    // real write leaves Einkauf.bak, as the second run shows.
    EXPECT_EQ(Run(eoEdit, [&](TEditorDlg& d) { Save(d)->click(); }), TModalResult::Ok);
    EXPECT_FALSE(QFileInfo::exists(F.DataFolder + "Einkauf.bak")) << "nothing was written";

    EXPECT_EQ(Run(eoEdit,
                  [&](TEditorDlg& d) {
                      // The loaded text ends with a line feed, so what is inserted at its end
                      // becomes a fourth entry and does not lengthen Butter.
                      ToEnd(Text(d));
                      Text(d)->insertPlainText("Käse");
                      Titel(d)->setText(" Vorrat ");
                      Key(Titel(d), Qt::Key_Return);
                  }),
              TModalResult::Ok);
    // The title is trimmed, line feeds become CRLF, the last line gets its missing end, and the ä
    // is stored as the single byte E4 rather than as UTF-8.
    EXPECT_EQ(Disk("Einkauf.txt"), "Vorrat\r\nBrot\r\nMilch\r\nButter\r\nK\xE4se\r\n");
    EXPECT_TRUE(QFileInfo::exists(F.DataFolder + "Einkauf.bak"));
}

TEST_F(EditorDlgTest, ANewFileIsNumberedAndNeedsATitle) {
    // With the numbers 001 and 002 taken, the new file must get 003.
    F.Temp.write("daten/Datei001.txt", "a\r\n");
    F.Temp.write("daten/Datei002.txt", "a\r\n");
    EXPECT_EQ(Run(eoNew,
                  [&](TEditorDlg& d) {
                      // One Delete empties the field because the proposed title is selected on
                      // opening.
                      Key(Titel(d), Qt::Key_Delete);
                      EXPECT_FALSE(Save(d)->isEnabled());
                      Key(Titel(d), Qt::Key_S, Qt::ControlModifier);
                      EXPECT_EQ(F.Boxes.Beeps, 1) << "Ctrl+S beeps in the title";
                      Key(Titel(d), Qt::Key_Escape);
                      EXPECT_TRUE(d.isVisible()) << "Escape does nothing";
                      Text(d)->setFocus();
                      Key(Text(d), Qt::Key_S, Qt::ControlModifier);
                      EXPECT_EQ(F.Boxes.Beeps, 1) << "and nothing in the text";
                      EXPECT_TRUE(d.isVisible());
                      // keyClicks delivers the keys to the widget it is given, so the title is
                      // filled although the text has the focus.
                      QTest::keyClicks(Titel(d), "Rezepte");
                      QTest::keyClicks(Text(d), "Suppe");
                      Key(Text(d), Qt::Key_S, Qt::ControlModifier);
                  }),
              TModalResult::Ok);
    EXPECT_EQ(NewFilename, F.DataFolder + "Datei003.txt");
    EXPECT_EQ(Disk("Datei003.txt"), "Rezepte\r\nSuppe\r\n");
}

TEST_F(EditorDlgTest, NotesAreAlwaysSavedAndAFailureKeepsTheEdits) {
    EXPECT_EQ(Run(eoNotizen,
                  [&](TEditorDlg& d) {
                      ToEnd(Text(d));
                      QTest::keyClicks(Text(d), " Zeile");
                      Key(Text(d), Qt::Key_S, Qt::ControlModifier);
                  }),
              TModalResult::Ok);
    // The notes object takes over the editor's text with bare line feeds; CRLF and the closing
    // line end are added only in the file.
    EXPECT_EQ(Notizen.NotizenText, "Erste Zeile\nZweite Zeile");
    EXPECT_EQ(Disk("Notizen.txt"), "Erste Zeile\r\nZweite Zeile\r\n");

    // Locked only now, since the save above has to get through and leaves the file that is made
    // unwritable here.
    Unwritable locked(F.DataFolder + "Notizen.txt");
    if (!locked.active())
        GTEST_SKIP() << "cannot make a file unwritable here";
    EXPECT_EQ(Run(eoNotizen,
                  [&](TEditorDlg& d) {
                      QTest::keyClicks(Text(d), "Neu ");
                      Save(d)->click();
                      EXPECT_TRUE(d.isVisible());
                      EXPECT_EQ(F.Boxes.Shown.last(), "Error: " + Notizen.NotizenError);
                      // After a failed save the notes object still holds the text saved last, and
                      // the new text lives in the dialog alone. Cancelling then drops it, while
                      // the user could just as well try again.
                      EXPECT_EQ(Notizen.NotizenText, "Erste Zeile\nZweite Zeile");
                      EXPECT_TRUE(d.Text().startsWith("Neu Erste")) << "the edit stays";
                      Child<QPushButton>(d, "Button2")->click();
                  }),
              TModalResult::Cancel);
}

TEST_F(EditorDlgTest, AFailedSaveOfTheDataFileKeepsTheDialogOpen) {
    Unwritable locked(F.DataFolder + "Einkauf.txt");
    if (!locked.active())
        GTEST_SKIP() << "cannot make a file unwritable here";
    EXPECT_EQ(Run(eoEdit,
                  [&](TEditorDlg& d) {
                      QTest::keyClicks(Text(d), "Tee");
                      Save(d)->click();
                      EXPECT_TRUE(d.isVisible());
                      EXPECT_EQ(F.Boxes.Shown.last(),
                                "Error: Die Datendatei \"" + F.DataFolder +
                                    "Einkauf.txt\" konnte nicht gespeichert werden!");
                      // The dialog opened with the focus in the title, and neither keyClicks nor
                      // click moves it, so it is the failed save that puts it into the text.
                      EXPECT_TRUE(Text(d)->hasFocus());
                      Child<QPushButton>(d, "Button2")->click();
                  }),
              TModalResult::Cancel);
}

TEST_F(EditorDlgTest, SortingRemovesDuplicatesAndCanBeUndone) {
    Datei.reset();
    F.WriteDatendatei("Einkauf.txt", "Einkauf", {"b", "A", "a", "", " B "});
    Datei = std::make_unique<TDatendatei>(F.DataFolder + "Einkauf.txt");
    Run(eoEdit, [&](TEditorDlg& d) {
        Text(d)->setFocus();
        const QFont font = Text(d)->font();
        auto* menu = Child<QMenu>(d, "PopupMenu_Re1");
        // The menu is not opened. Its signal alone makes the dialog update the items, as happens
        // just before the menu is shown.
        emit menu->aboutToShow();
        Child<QAction>(d, "PM_Re1_Sort")->trigger();
        EXPECT_TRUE(Text(d)->isReadOnly()) << "until the sort has run";
        ASSERT_TRUE(WaitFor([&] { return !Text(d)->isReadOnly(); }));
        // Case does not count, the first of equal entries stays and the empty line goes: b, A, a,
        // an empty line and B become A and b.
        EXPECT_EQ(d.Text(), "A\nb\n");
        EXPECT_EQ(Text(d)->font(), font);
        EXPECT_EQ(Text(d)->cursorPosition(), 0);
        Key(Text(d), Qt::Key_Z, Qt::ControlModifier);
        // A single undo brings back the whole text from before the sort, duplicates and empty line
        // included. B has no blanks around it because it came into the editor that way.
        EXPECT_EQ(d.Text(), "b\nA\na\n\nB\n");
        Child<QPushButton>(d, "Button2")->click();
    });
}

TEST_F(EditorDlgTest, SavingWhileTheSortRunsSavesTheTextAsItWas) {
    Datei.reset();
    F.WriteDatendatei("Einkauf.txt", "Einkauf", {"b", "a"});
    Datei = std::make_unique<TDatendatei>(F.DataFolder + "Einkauf.txt");
    EXPECT_EQ(Run(eoEdit,
                  [&](TEditorDlg& d) {
                      Text(d)->setFocus();
                      // The caret stands at 0, so the c goes before the b and makes cb.
                      QTest::keyClicks(Text(d), "c");
                      emit Child<QMenu>(d, "PopupMenu_Re1")->aboutToShow();
                      Child<QAction>(d, "PM_Re1_Sort")->trigger();
                      // Nothing waits between trigger and click, so the result of the sort is not
                      // in place yet. The file must hold cb before a: the typed letter is saved,
                      // the new order is not.
                      Child<QPushButton>(d, "Button1")->click();
                  }),
              TModalResult::Ok);
    EXPECT_EQ(Disk("Einkauf.txt"), "Einkauf\r\ncb\r\na\r\n");
}

// Edits before and after a sort are undone one by one, the sort among them as one step;
// the text typed after it goes to the sorted text.
TEST_F(EditorDlgTest, UndoGoesBackThroughASortStepByStep) {
    // "a z" with a no-break space: the texts come back exactly as they were.
    const QString az = QStringLiteral("a\u00A0z");
    Datei.reset();
    F.WriteDatendatei("Einkauf.txt", "Einkauf", {"b", az});
    Datei = std::make_unique<TDatendatei>(F.DataFolder + "Einkauf.txt");
    Run(eoEdit, [&](TEditorDlg& d) {
        TLongTextEdit* text = Text(d);
        text->setFocus();
        ToEnd(text);
        QTest::keyClicks(text, "c");
        EXPECT_EQ(d.Text(), "b\n" + az + "\nc");
        // Sorts and waits for the result; false means that the field was still read-only when the
        // wait ran out.
        const auto sort = [&] {
            emit Child<QMenu>(d, "PopupMenu_Re1")->aboutToShow();
            Child<QAction>(d, "PM_Re1_Sort")->trigger();
            return WaitFor([&] { return !text->isReadOnly(); });
        };
        ASSERT_TRUE(sort());
        // The c had no line feed after it; the sort adds one, so the B typed next starts a line of
        // its own and is a duplicate of b.
        EXPECT_EQ(d.Text(), az + "\nb\nc\n");
        ToEnd(text);
        QTest::keyClicks(text, "B");
        ASSERT_TRUE(sort());
        EXPECT_EQ(d.Text(), az + "\nb\nc\n") << "the later duplicate goes";

        // The text after each undo, newest step first: the second sort, the typed B, the first
        // sort and the typed c are taken back in turn. The last text is the one that was loaded.
        const std::vector<QString> steps = {az + "\nb\nc\nB", az + "\nb\nc\n", "b\n" + az + "\nc",
                                            "b\n" + az + "\n"};
        for (const QString& expected : steps) {
            // The signal comes before each look at the item, since the dialog sets the state of
            // its items when the menu is about to show.
            emit Child<QMenu>(d, "PopupMenu_Re1")->aboutToShow();
            ASSERT_TRUE(Child<QAction>(d, "PM_Re1_Undo")->isEnabled()) << expected.toStdString();
            Key(text, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(d.Text(), expected);
        }
        emit Child<QMenu>(d, "PopupMenu_Re1")->aboutToShow();
        EXPECT_FALSE(Child<QAction>(d, "PM_Re1_Undo")->isEnabled()) << "the loading is no step";
        text->setCursorPosition(0);
        QTest::keyClicks(text, "x");
        EXPECT_EQ(d.Text(), "xb\n" + az + "\n") << "the text typed goes to the text shown";
        Child<QPushButton>(d, "Button2")->click();
    });
}

// A long text is sorted while the window answers; nothing changes the text field before
// the sorted text is in place, and the text before the sort comes back in one step.
TEST_F(EditorDlgTest, ALongTextIsSortedWhileTheWindowAnswers) {
    QStringList lines;
    // 7919 and 60000 have no common factor, so the first number takes each value from 0 to 59999
    // once, in mixed order: i = 1 gives 7919 and i = 8 gives 63352 - 60000 = 3352. No line is a
    // duplicate, and the largest product, about 475 million, fits an int.
    for (int i = 0; i < 60000; ++i)
        lines.push_back(QStringLiteral("Eintrag %1 Telefon %2").arg((i * 7919) % 60000).arg(i));
    Datei.reset();
    F.WriteDatendatei("Lang.txt", "Lang", lines);
    Datei = std::make_unique<TDatendatei>(F.DataFolder + "Lang.txt");
    Run(eoEdit, [&](TEditorDlg& d) {
        TLongTextEdit* text = Text(d);
        text->setFocus();
        const QString before = d.Text();
        // With text on the clipboard, paste could only be disabled because of the sort and not for
        // want of something to insert.
        QApplication::clipboard()->setText(QStringLiteral("x"));
        emit Child<QMenu>(d, "PopupMenu_Re1")->aboutToShow();
        Child<QAction>(d, "PM_Re1_Sort")->trigger();
        ASSERT_TRUE(text->isReadOnly());
        // Likewise cut and delete need a selection, so with everything selected it must be the
        // running sort that disables them. Copying changes nothing and stays enabled.
        text->selectAll();
        emit Child<QMenu>(d, "PopupMenu_Re1")->aboutToShow();
        for (const char* change : {"PM_Re1_Insert", "PM_Re1_Ausschneiden", "PM_Re1_Delete",
                                   "PM_Re1_Undo", "PM_Re1_Sort"})
            EXPECT_FALSE(Child<QAction>(d, change)->isEnabled()) << change;
        EXPECT_TRUE(Child<QAction>(d, "PM_Re1_Kopieren")->isEnabled());
        // Keys reach the text field without the menu, so paste, typing and Return are tried
        // separately.
        Key(text, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClicks(text, "y");
        Key(text, Qt::Key_Return);
        EXPECT_EQ(d.Text(), before) << "nothing changes while the sort runs";

        ASSERT_TRUE(WaitFor([&] { return !text->isReadOnly(); }));
        // The expected text comes from the sort function itself: this test is about handing a long
        // result over, while the rules of sorting are checked on short texts.
        EXPECT_EQ(d.Text(), SortAndRemoveDuplicates(before));
        // 60000 entries and the empty line after the last line feed, so none was dropped.
        EXPECT_EQ(text->lines().LineCount(), 60001);
        EXPECT_EQ(text->cursorPosition(), 0);
        Key(text, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(d.Text(), before);
        Child<QPushButton>(d, "Button2")->click();
    });
}

TEST_F(EditorDlgTest, TheMenuKeyAndShiftF10OpenThePopupMenuOnItsFirstItem) {
    Run(eoEdit, [&](TEditorDlg& d) {
        TLongTextEdit* text = Text(d);
        text->setFocus();
        auto* menu = Child<QMenu>(d, "PopupMenu_Re1");
        for (const auto& [key, modifiers] :
             {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
            Key(text, key, modifiers);
            ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); })) << key;
            EXPECT_EQ(menu->activeAction(), Child<QAction>(d, "PM_Re1_Sort"));
            // Hidden again, so that the second key has to open the menu by itself.
            menu->hide();
        }
        Child<QPushButton>(d, "Button2")->click();
    });
}

TEST_F(EditorDlgTest, FindWithTheDialogAndF3) {
    // Haus starts at 0, the line feed is at 13 and the second haus starts at 14.
    Notizen.NotizenText = "Haus und Maus\nhaus";
    Run(eoNotizen, [&](TEditorDlg& d) {
        TLongTextEdit* text = Text(d);
        ASSERT_TRUE(WaitFor([&] { return text->hasFocus(); }));
        Key(text, Qt::Key_F, Qt::ControlModifier);
        auto* find = Child<QDialog>(d, "FindDialog1");
        ASSERT_TRUE(WaitFor([&] { return find->isVisible(); }));
        EXPECT_EQ(ExpectAccessibleNames(*find), 7);
        Child<QLineEdit>(*find, "FindEdit")->setText("haus");
        Child<QPushButton>(*find, "FindButton")->click();
        // The find dialog hides after the search but keeps its text and direction. F3 takes both
        // from there, which is why the test can change them below while it is hidden.
        EXPECT_FALSE(find->isVisible());
        EXPECT_EQ(text->selectionStart(), 0);
        // Case does not count with the settings as the find dialog opens them: haus finds Haus.
        EXPECT_EQ(text->selectedText(), "Haus");
        Key(text, Qt::Key_F3);
        EXPECT_EQ(text->selectionStart(), 14);
        Key(text, Qt::Key_F3);
        EXPECT_EQ(F.Boxes.Shown.last(), "Info: Keinen weiteren Suchstring gefunden!");
        EXPECT_EQ(text->selectionStart(), 14) << "the selection stays";

        text->setCursorPosition(0);
        Child<QLineEdit>(*find, "FindEdit")->setText("Garten");
        Key(text, Qt::Key_F3);
        // A text that is nowhere to be found gets another message than one whose matches are used
        // up.
        EXPECT_EQ(F.Boxes.Shown.last(), "Info: Der Suchstring wurde nicht gefunden!");

        // The search upwards starts from the caret, so it has to stand behind the match.
        ToEnd(text);
        // ^a stands for a line end in the find text, so the match begins at the line feed at 13
        // and goes on with the ha at 14.
        Child<QLineEdit>(*find, "FindEdit")->setText("^aha");
        Child<QRadioButton>(*find, "Up")->setChecked(true);
        Key(text, Qt::Key_F3);
        EXPECT_EQ(text->selectionStart(), 13) << "backward, over the line end";
        Child<QPushButton>(d, "Button2")->click();
    });
}

TEST_F(EditorDlgTest, PopupItemsFollowTheTextAndTheirKeysAreTakenWhenDisabled) {
    Run(eoNotizen, [&](TEditorDlg& d) {
        TLongTextEdit* text = Text(d);
        ASSERT_TRUE(WaitFor([&] { return text->hasFocus(); }));
        // With an empty clipboard, no selection and no find text yet, paste, copy and find next
        // have nothing to work on and must be disabled.
        QApplication::clipboard()->clear();
        emit Child<QMenu>(d, "PopupMenu_Re1")->aboutToShow();
        EXPECT_FALSE(Child<QAction>(d, "PM_Re1_Sort")->isVisible()) << "notes are not sorted";
        EXPECT_FALSE(Child<QAction>(d, "PM_Re1_Kopieren")->isEnabled());
        EXPECT_FALSE(Child<QAction>(d, "PM_Re1_Insert")->isEnabled());
        EXPECT_FALSE(Child<QAction>(d, "PM_Re1_Weitersuchen")->isEnabled());
        EXPECT_TRUE(Child<QAction>(d, "PM_Re1_AllesMarkieren")->isEnabled());
        Key(text, Qt::Key_F3);
        EXPECT_TRUE(F.Boxes.Shown.isEmpty()) << "F3 without a find text does nothing";

        Key(text, Qt::Key_A, Qt::ControlModifier);
        Key(text, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), "Erste Zeile\nZweite");
        ToEnd(text);
        Key(text, Qt::Key_V, Qt::ControlModifier);
        // The pasted text follows Zweite directly; no line end is put between.
        EXPECT_EQ(d.Text(), "Erste Zeile\nZweiteErste Zeile\nZweite");
        Key(text, Qt::Key_Escape);
        EXPECT_TRUE(d.isVisible());
        // This key closes the dialog, so no click on Button2 is needed here.
        Key(text, Qt::Key_F4, Qt::ControlModifier);
        EXPECT_FALSE(d.isVisible()) << "Ctrl+F4 closes";
    });
}

TEST_F(EditorDlgTest, TheReaderGetsTheLineAndTheCharacterAtTheCaret) {
    Run(eoEdit, [&](TEditorDlg& d) {
        TLongTextEdit* text = Text(d);
        text->setFocus();
        // Asks through Qt's accessibility interface, as a screen reader's requests do, rather than
        // through the widget's own methods.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(text);
        ASSERT_NE(a, nullptr);
        QAccessibleTextInterface* t = a->textInterface();
        ASSERT_NE(t, nullptr);
        Key(text, Qt::Key_Down);
        // Brot takes 0 to 3 and its line feed 4, so the line below starts at 5.
        EXPECT_EQ(t->cursorPosition(), 5);
        int start = 0, end = 0;
        // Trimmed because the line may be returned together with its line end.
        EXPECT_EQ(
            t->textAtOffset(t->cursorPosition(), QAccessible::LineBoundary, &start, &end).trimmed(),
            "Milch");
        Key(text, Qt::Key_Right);
        // One step to the right leads from the M at 5 to the i at 6.
        EXPECT_EQ(t->textAtOffset(t->cursorPosition(), QAccessible::CharBoundary, &start, &end),
                  "i");
        // The line feeds count too: 5 for Brot, 6 for Milch and 7 for Butter.
        EXPECT_EQ(t->characterCount(), 18);
        Child<QPushButton>(d, "Button2")->click();
    });
}
