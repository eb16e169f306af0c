/*
 * Drives the main window's search by simulated keys, clicks and menu actions, and compares the
 * list, selection, focus, status line, sound cues and announcements with what a user should get.
 * The LiveSearch fixture opens a window on a small data file, and its helpers type into the field,
 * start the search and read the result back from the widgets. The window works on the fixture's
 * own Settings, Player, Boxes and Said, so a test can change or read them directly. These records
 * pile up, so they are cleared just before the step under test. Two further fixtures open their
 * own windows, for data without entries and for large counts.
 */
#include "UiTestSupport.h"

#include "data/SettingsC.h"
#include "support/QtPrinters.h"
#include "ui/DatenController.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace Kelvaro;

namespace {

// In file order (the tests switch sorting off), so the expected lines read as written.
const QStringList Entries = {"Haus am See", "Gartenhaus", "HAUS Nummer", "Baum", "Bahnhof", "Zaun"};

class LiveSearch : public ::testing::Test, public UiFixture {
protected:
    // Sorting is switched off before the window opens, so that its first fill is already in file
    // order. The widget pointers belong to Window and are good for as long as that window lives.
    void SetUp() override {
        Settings.SortList = false;
        WriteDatendatei("Liste.txt", "Liste", Entries);
        Window = Open("Liste.txt");
        Edit = Child<QLineEdit>(*Window, "LE_Text");
        List = Child<QTableView>(*Window, "LB_Liste");
        Status = Child<QLabel>(*Window, "ST_Status");
    }

    // Reads the model and not the painted rows, so entries scrolled out of view count too.
    QStringList Lines() const {
        QStringList lines;
        for (int row = 0; row < List->model()->rowCount(); ++row)
            lines << List->model()->index(row, 0).data().toString();
        return lines;
    }
    // Empty unless exactly one cell is selected; a multiple selection therefore fails a comparison
    // with an entry.
    QString Selected() const {
        const QModelIndexList selected = List->selectionModel()->selectedIndexes();
        return selected.size() == 1 ? selected.first().data().toString() : QString();
    }
    // QWidget::focusWidget names the child that last took the focus, even if the window itself is
    // not the active one.
    QString Focus() const {
        return Window->focusWidget() ? Window->focusWidget()->objectName() : QString();
    }
    // F3 goes to whichever widget has the focus, as it would for a user, and moves the focus to
    // the search field; the text is then sent to the field itself.
    void Type(const QString& text) {
        QTest::keyClick(Window->focusWidget(), Qt::Key_F3);
        QTest::keyClicks(Edit, text);
    }
    // The key is sent to the field even when the focus has moved to the list, so a test can repeat
    // a search by calling this again.
    void Enter(Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(Edit, Qt::Key_Return, modifiers);
        Settle(*Window);
    }

    std::unique_ptr<TForm1_LF> Window;
    QLineEdit* Edit = nullptr;
    QTableView* List = nullptr;
    QLabel* Status = nullptr;
};

} // namespace

TEST_F(LiveSearch, FirstShowingListsEveryEntryQuietly) {
    EXPECT_EQ(Lines(), Entries);
    EXPECT_EQ(Selected(), "Haus am See");
    EXPECT_EQ(Status->text(), "Datensätze insgesamt: 6");
    EXPECT_TRUE(Player.Played.isEmpty());
    EXPECT_EQ(Focus(), "ST_Titel");
}

TEST_F(LiveSearch, EnterShowsTheHitsWithCueFocusAndCounts) {
    // Lower-case "haus" ignores case and finds three entries; with Shift the case must match,
    // which leaves "Gartenhaus". A capital has that effect without Shift: "Haus" finds just "Haus
    // am See". Several words may stand in any order but must all occur, so "see haus" has a hit
    // and "haus zebra" has none. Blanks around the text do not count.
    const struct {
        QString typed;
        Qt::KeyboardModifiers modifiers;
        QStringList lines;
    } cases[] = {
        {"haus", Qt::NoModifier, {"Haus am See", "Gartenhaus", "HAUS Nummer"}},
        {"haus", Qt::ShiftModifier, {"Gartenhaus"}},
        {"Haus", Qt::NoModifier, {"Haus am See"}},
        {"Haus", Qt::ShiftModifier, {"Haus am See"}},
        {"see haus", Qt::NoModifier, {"Haus am See"}},
        {"  ba  ", Qt::NoModifier, {"Baum", "Bahnhof"}},
        {"zebra", Qt::NoModifier, {}},
        {"haus zebra", Qt::NoModifier, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + (c.modifiers ? " with Shift" : ""));
        // Emptying the field brings the whole list back, so no case can pass on the lines left by
        // the one before.
        Edit->clear();
        Settle(*Window);
        Type(c.typed);
        // Cleared after typing, because F3 moves the focus and that may be announced as well.
        Player.Played.clear();
        Said.clear();
        Enter(c.modifiers);

        EXPECT_EQ(Lines(), c.lines);
        EXPECT_EQ(Window->IsShiftPressed(), c.modifiers == Qt::ShiftModifier);
        EXPECT_EQ(Status->text(),
                  QString("Gefunden: %1  |  Datensätze insgesamt: 6").arg(c.lines.size()));
        if (c.lines.isEmpty()) {
            EXPECT_EQ(Player.Played, QStringList{"NotFound.wav"});
            EXPECT_EQ(Focus(), "LE_Text");
            // The text stays selected after a miss, so that the next typing replaces it.
            EXPECT_EQ(Edit->selectedText(), c.typed);
            // The field had the focus already; only the answer is new.
            EXPECT_EQ(Said, QStringList{"Nichts gefunden"});
        } else {
            EXPECT_EQ(Player.Played, QStringList{"Found.wav"});
            EXPECT_EQ(Focus(), "LB_Liste");
            EXPECT_EQ(Selected(), c.lines.first());
            EXPECT_EQ(Said, QStringList{"Ergebnisse"});
        }
    }
}

TEST_F(LiveSearch, SearchButtonDoesWhatEnterDoes) {
    Type("haus");
    QTest::mouseClick(Child<QPushButton>(*Window, "Btn_Suche"), Qt::LeftButton);
    Settle(*Window);
    EXPECT_EQ(Lines(), QStringList({"Haus am See", "Gartenhaus", "HAUS Nummer"}));
    EXPECT_EQ(Player.Played, QStringList{"Found.wav"});
}

TEST_F(LiveSearch, TypingAfterASearchLeavesTheListUntilEnter) {
    Type("haus");
    Enter();
    // Kept to show that neither the list nor the count of 3 follows the typing before Enter.
    const QStringList hits = Lines();
    Type(" am");
    Settle(*Window);
    EXPECT_EQ(Lines(), hits);
    EXPECT_EQ(Status->text(), "Gefunden: 3  |  Datensätze insgesamt: 6");
    Enter();
    EXPECT_EQ(Lines(), QStringList{"Haus am See"});
}

TEST_F(LiveSearch, EmptyingTheFieldShowsAllAtOnceWithoutCue) {
    Type("haus");
    Enter();
    QTest::keyClick(Window->focusWidget(), Qt::Key_F3);
    Player.Played.clear();
    // One Backspace for each letter of "haus"; the list must be full again without Enter.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(Edit, Qt::Key_Backspace);
    Settle(*Window);
    EXPECT_EQ(Lines(), Entries);
    EXPECT_EQ(Selected(), "Haus am See");
    EXPECT_TRUE(Player.Played.isEmpty());
    EXPECT_EQ(Focus(), "LE_Text");
    EXPECT_EQ(Status->text(), "Datensätze insgesamt: 6");
}

TEST_F(LiveSearch, BlanksOnlyKeepTheButtonOffAndEnterBeeps) {
    Type("   ");
    // The field is not empty here, but blanks hold no word to search for.
    EXPECT_FALSE(Child<QPushButton>(*Window, "Btn_Suche")->isEnabled());
    Enter();
    EXPECT_EQ(Boxes.Beeps, 1);
    EXPECT_TRUE(Player.Played.isEmpty());

    // A fill asked for by the sort toggle shows every entry, counted as found.
    Window->findChild<QAction*>("MM_E_SortList")->trigger();
    Settle(*Window);
    EXPECT_TRUE(Settings.SortList);
    // Just the number is compared, since the toggle has changed the order.
    EXPECT_EQ(Lines().size(), 6);
    // The blanks still in the field make this a search with six hits; an empty field would show
    // the total alone.
    EXPECT_EQ(Status->text(), "Gefunden: 6  |  Datensätze insgesamt: 6");
    EXPECT_TRUE(Player.Played.isEmpty());
}

TEST_F(LiveSearch, F9EmptiesTheFieldAndShowsEverythingInTheList) {
    Type("haus");
    Enter();
    QTest::keyClick(Window->focusWidget(), Qt::Key_F3);
    // Drops whatever F3 announced, so that just the answer to F9 is left.
    Said.clear();
    QTest::keyClick(Window->focusWidget(), Qt::Key_F9);
    Settle(*Window);
    EXPECT_EQ(Edit->text(), "");
    EXPECT_EQ(Focus(), "LB_Liste");
    EXPECT_EQ(Said, QStringList{"Ergebnisse"});
    EXPECT_EQ(Lines(), Entries);
    EXPECT_EQ(Status->text(), "Datensätze insgesamt: 6");

    // Ctrl+L with the field already empty must leave the full list as it is.
    QTest::keySequence(Window->focusWidget(), QKeySequence(Qt::CTRL | Qt::Key_L));
    Settle(*Window);
    EXPECT_EQ(Lines(), Entries);
}

TEST_F(LiveSearch, SortToggleReordersTheList) {
    Window->findChild<QAction*>("MM_E_SortList")->trigger();
    Settle(*Window);
    QStringList sorted;
    // The expected order comes from the data itself, so the test need not repeat the sorting rule.
    const TDatensatzDynArray entries = Window->Daten().Datendatei().GetList(true);
    for (std::int32_t i = 0; i < entries.size(); ++i)
        sorted << entries[i].TextCaseSensitive;
    // If the sorted order were the file order, the next check would prove nothing.
    ASSERT_NE(sorted, Entries);
    EXPECT_EQ(Lines(), sorted);
    EXPECT_EQ(Focus(), "LB_Liste");
}

TEST_F(LiveSearch, FoldedSpellingSwitchSearchesAgainAtOnce) {
    WriteDatendatei("Namen.txt", "Namen", {"Müller", "Mueller 2", "Straße"});
    // The first window is destroyed here together with its child widgets, so the field and the
    // list are fetched again from the new one.
    Window = Open("Namen.txt");
    Edit = Child<QLineEdit>(*Window, "LE_Text");
    List = Child<QTableView>(*Window, "LB_Liste");
    Type("mueller");
    Enter();
    EXPECT_EQ(Lines(), QStringList{"Mueller 2"});

    auto* fold = Window->findChild<QAction*>("MM_E_FoldSpelling");
    // No Enter follows: the switch itself repeats the search. With folding on, "ü" and "ue" are
    // equal, so "Müller" joins "Mueller 2".
    fold->trigger();
    Settle(*Window);
    EXPECT_TRUE(Settings.FoldSpelling);
    EXPECT_EQ(Lines(), QStringList({"Müller", "Mueller 2"}));
    EXPECT_EQ(Focus(), "LB_Liste");

    // An entry added meanwhile is found in its folded spelling too.
    Type("strasse");
    Enter();
    EXPECT_EQ(Lines(), QStringList{"Straße"});
    ASSERT_EQ(Window->Controller().AddEntry("Hauptstrasse 1", {}).Status, TChangeStatus::Done);
    // Adding an entry is followed by a new search, so that the list is asked for after the change.
    Enter();
    EXPECT_EQ(Lines(), QStringList({"Straße", "Hauptstrasse 1"}));

    fold->trigger();
    Settle(*Window);
    EXPECT_FALSE(Settings.FoldSpelling);
    // Without folding "ß" no longer equals "ss", so "Straße" drops out and the added entry stays.
    EXPECT_EQ(Lines(), QStringList{"Hauptstrasse 1"});
}

TEST_F(LiveSearch, SoundsSwitchedOffPlayNoCue) {
    Window->findChild<QAction*>("MM_E_SoundsEnabled")->trigger();
    EXPECT_FALSE(Settings.SoundsEnabled);
    Type("haus");
    Enter();
    EXPECT_TRUE(Player.Played.isEmpty());
    EXPECT_EQ(Lines().size(), 3);
}

class SearchWithoutEntries : public ::testing::Test, public UiFixture {};

TEST_F(SearchWithoutEntries, ReadOnlyFieldBeepsAndCountsZero) {
    WriteDatendatei("Leer.txt", "Leer", {});
    // An empty data file and no data file at all must behave alike, except for the title.
    for (const QString& current : {QString("Leer.txt"), QString()}) {
        auto window = Open(current);
        Boxes.Beeps = 0;
        auto* edit = Child<QLineEdit>(*window, "LE_Text");
        QTest::keyClick(window->focusWidget(), Qt::Key_F3);
        QTest::keyClicks(edit, "ab");
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(edit->text(), "");
        // One beep each for "a", "b" and Enter.
        EXPECT_EQ(Boxes.Beeps, 3);
        EXPECT_EQ(Child<QLabel>(*window, "ST_Status")->text(), "Datensätze insgesamt: 0");
        EXPECT_EQ(Child<QLabel>(*window, "ST_Titel")->text(),
                  current.isEmpty() ? "(Kein Titel)" : "Leer");
    }
}

class LargeCounts : public ::testing::Test, public UiFixture {};

TEST_F(LargeCounts, TotalsAreWrittenWithThousandsDots) {
    // 999 is the last total without a dot; 1234 needs one.
    const std::pair<int, QString> cases[] = {{999, "999"}, {1234, "1.234"}};
    for (const auto& [count, shown] : cases) {
        QStringList entries;
        for (int i = 0; i < count; ++i)
            entries << QString("Eintrag %1").arg(i);
        WriteDatendatei("Gross.txt", "Gross", entries);
        auto window = Open("Gross.txt");
        EXPECT_EQ(Child<QLabel>(*window, "ST_Status")->text(), "Datensätze insgesamt: " + shown);
        EXPECT_EQ(Child<QTableView>(*window, "LB_Liste")->model()->rowCount(), count);
        auto* edit = Child<QLineEdit>(*window, "LE_Text");
        QTest::keyClick(window->focusWidget(), Qt::Key_F3);
        // Every entry contains "eintrag", so hits and total are the same number, and one arg call
        // fills both places of %1 below.
        QTest::keyClicks(edit, "eintrag");
        QTest::keyClick(edit, Qt::Key_Return);
        Settle(*window);
        EXPECT_EQ(Child<QLabel>(*window, "ST_Status")->text(),
                  QString("Gefunden: %1  |  Datensätze insgesamt: %1").arg(shown));
    }
}
