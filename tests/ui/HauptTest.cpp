/*
 * Tests the main window, from its layout arithmetic up to its behaviour under keys, mouse and
 * closing. The first tests call ComputeHauptLayout and FormatThousands directly with plain
 * numbers. The HauptWindow tests work on a real window, usually opened on a data file written
 * beforehand, and read results back from child widgets found by object name. Message boxes are
 * answered and recorded by the fixture, and the window shares the fixture's Settings, so a test
 * can change them while the window is open.
 */
#include "UiTestSupport.h"

#include "app/ZqUtils.h"
#include "app/gui/ZqUtilsGui.h"
#include "data/PathsC.h"
#include "data/SettingsC.h"
#include "support/QtPrinters.h"
#include "ui/HauptLayout.h"

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace Kelvaro;

namespace {

// Several tests lean on this set: the status shows 6 records, the patched list must still have six
// rows, and the search word "nirgends" must occur in no entry.
const QStringList SixEntries = {"Haus am See", "Gartenhaus", "HAUS Nummer",
                                "Baum",        "Bahnhof",    "Zaun"};

// Asks the window for the focus widget it remembers, not the application, so the answer does not
// depend on the window being active. The name is empty when there is no such widget.
QString FocusName(QWidget& window) {
    QWidget* focus = window.focusWidget();
    return focus ? focus->objectName() : QString();
}

QString KeyHints(QWidget& window) {
    return Child<QLabel>(window, "StatusBar1_Panel")->text();
}

} // namespace

// The width left over by three buttons is split into four gaps by integer division. For 1000:
// (1000 - 450) / 4 = 137, so the lefts are 137, 2 * 137 + 150 = 424 and 3 * 137 + 300 = 711; the
// remainder of 2 ends up right of the last button.
TEST(HauptLayout, ThreeButtonsShareTheRowWithEqualGaps) {
    struct Case {
        int width, buttonWidth;
        int lefts[3];
    };
    const Case cases[] = {
        {1000, 150, {137, 424, 711}},
        {1003, 150, {138, 426, 714}},
        {400, 100, {25, 150, 275}},
    };
    for (const Case& c : cases) {
        THauptMetrics m;
        m.ClientWidth = c.width;
        m.StatusBarTop = 700;
        m.ButtonWidth = c.buttonWidth;
        m.ButtonHeight = 30;
        const THauptLayout l = ComputeHauptLayout(m);
        EXPECT_EQ(l.Btn_Notizen.left(), c.lefts[0]) << c.width;
        EXPECT_EQ(l.Btn_Datendatei.left(), c.lefts[1]) << c.width;
        EXPECT_EQ(l.Btn_Close.left(), c.lefts[2]) << c.width;
        EXPECT_EQ(l.Btn_Close.top(), 700 - 30 - 20);
    }
}

// Each row starts where the one above ends, plus a gap: status at 20 + 18 + 10 = 48, search row at
// 48 + 18 + 20 = 86, list label at 86 + 31 + 20 = 137, list at 137 + 20 + 5 = 162.
TEST(HauptLayout, StacksTitleStatusSearchAndList) {
    THauptMetrics m;
    m.ClientWidth = 1000;
    m.StatusBarTop = 700;
    m.TitelHeight = 18;
    m.StatusHeight = 18;
    m.EditHeight = 26;
    m.EditLabelWidth = 40;
    m.EditLabelHeight = 18;
    m.ButtonWidth = 150;
    m.ButtonHeight = 31;
    m.ListeLabelHeight = 20;
    const THauptLayout l = ComputeHauptLayout(m);
    EXPECT_EQ(l.ST_Titel, QRect(10, 20, 600, 18));
    EXPECT_EQ(l.ST_Status, QRect(10, 48, 600, 18));
    EXPECT_EQ(l.Btn_Suche, QRect(1000 - 150 - 10, 86, 150, 31));
    // The left edge is 10 + 40 for the label + 5 = 55. The button is 5 taller than the field, and
    // half of that, rounded down, moves the field 2 down to centre it. The width is what remains
    // up to the button at 840, less a gap of 10.
    EXPECT_EQ(l.LE_Text, QRect(55, 86 + 2, 840 - 55 - 10, 26));
    EXPECT_EQ(l.Lbl_Liste, QRect(10, 137, 980, 20));
    // The list takes the remaining height: the lower button row starts at 700 - 31 - 20 = 649, and
    // with 20 kept free above it 649 - 162 - 20 = 467 are left.
    EXPECT_EQ(l.LB_Liste, QRect(10, 162, 980, 649 - 162 - 20));
}

TEST(FormatThousands, PutsDotsBetweenGroupsOfThree) {
    // The cases sit on the group borders: 999 has no dot, 1000 has the first, and 1000000000 must
    // keep the zeros of its groups.
    const std::pair<std::int64_t, QString> cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1.000"},
        {1234, "1.234"},
        {123456, "123.456"},
        {1234567, "1.234.567"},
        {1000000000, "1.000.000.000"},
    };
    for (const auto& [n, text] : cases)
        EXPECT_EQ(FormatThousands(n), text) << n;
}

// gtest makes a new fixture object for each test, so changed Settings and recorded boxes do not
// reach the next one. Inheriting from UiFixture lets the test bodies use its members directly.
class HauptWindow : public ::testing::Test, public UiFixture {};

TEST_F(HauptWindow, CaptionFollowsTheCurrentDataFile) {
    WriteDatendatei("Liste.txt", "Meine Liste", SixEntries);
    auto created = Create();
    // Create alone makes no data file current, so the program name stands by itself, without even
    // the placeholder for a missing name.
    EXPECT_EQ(created->windowTitle(), "Kelvaro V1.0");
    // The first window has to go before the loop, since the title search below should meet only
    // the window of its case.
    created.reset();

    // The stored name is matched without regard to case, and the caption takes the spelling of the
    // file itself. A missing file and an empty setting both lead to the placeholder.
    const struct {
        QString stored;
        QString caption;
    } cases[] = {
        {"Liste.txt", "Liste.txt - Kelvaro V1.0"},
        {"LISTE.TXT", "Liste.txt - Kelvaro V1.0"},
        {"Fehlt.txt", "(Kein Name) - Kelvaro V1.0"},
        {"", "(Kein Name) - Kelvaro V1.0"},
    };
    for (const auto& c : cases) {
        auto window = Open(c.stored);
        EXPECT_EQ(window->windowTitle(), c.caption) << c.stored;
#ifndef _WIN32 // Windows finds system windows only, which the offscreen platform has none of
        // Searching for the program name alone must find the window whatever stands before it in
        // the caption. The default TFoundWindow makes the comparison fail when nothing is found,
        // instead of reading an empty optional.
        EXPECT_EQ(FindWindowByTitle("Kelvaro V1.0").value_or(TFoundWindow{}).Caption, c.caption);
#endif
    }
    auto window = Open("Liste.txt");
    // Index -1 means no current data file, so an open window goes back to the placeholder.
    window->Controller().Show(-1, true);
    EXPECT_EQ(window->windowTitle(), "(Kein Name) - Kelvaro V1.0");
}

TEST_F(HauptWindow, ShowsTheTitleOrItsPlaceholder) {
    WriteDatendatei("Liste.txt", "Telefonbuch", SixEntries);
    WriteDatendatei("Ohne.txt", "   ", SixEntries);
    for (const auto& [file, shown] : {std::pair<QString, QString>{"Liste.txt", "Telefonbuch"},
                                      {"Ohne.txt", "(Kein Titel)"},
                                      {"", "(Kein Titel)"}}) {
        auto window = Open(file);
        EXPECT_EQ(Child<QLabel>(*window, "ST_Titel")->text(), shown) << file;
    }
    auto window = Open("Liste.txt");
    // Blanks matter only for the decision whether there is a title: those before a real title are
    // kept, while a tab and a blank alone give the placeholder.
    const std::pair<QString, QString> titles[] = {
        {"  Eingerückt", "  Eingerückt"}, {"\t ", "(Kein Titel)"}, {"", "(Kein Titel)"}};
    for (const auto& [titel, shown] : titles) {
        window->SetTitelText(titel);
        auto* label = Child<QLabel>(*window, "ST_Titel");
        EXPECT_EQ(label->text(), shown) << titel;
        // The accessible name must change with the text, or a screen reader would go on reading
        // the old title.
        EXPECT_EQ(label->accessibleName(), shown) << titel;
    }
}

// The hints follow what can be reached. Without a file or without entries the choice of a data
// file is offered, with entries the search field and the results, and after a search without hits
// the results drop out again.
TEST_F(HauptWindow, KeyHintsNameTheGermanShortcuts) {
    WriteDatendatei("Liste.txt", "Liste", SixEntries);
    WriteDatendatei("Leer.txt", "Leer", {});

    auto none = Open("");
    EXPECT_EQ(KeyHints(*none), "F8/Strg+D=Datendatei/-ordner; F5/Strg+N=Notizen");
    auto empty = Open("Leer.txt");
    EXPECT_EQ(KeyHints(*empty), "F8/Strg+D=Datendatei/-ordner; F5/Strg+N=Notizen");

    auto window = Open("Liste.txt");
    EXPECT_EQ(KeyHints(*window), "F3/Strg+F=Suchfeld; F4/Strg+R=Ergebnisse; F5/Strg+N=Notizen");
    QTest::keyClicks(Child<QLineEdit>(*window, "LE_Text"), "nirgends");
    QTest::keyClick(Child<QLineEdit>(*window, "LE_Text"), Qt::Key_Return);
    Settle(*window);
    EXPECT_EQ(KeyHints(*window), "F3/Strg+F=Suchfeld; F5/Strg+N=Notizen");

    // Only the modifiers that have German names change; Alt and the function keys stay as they
    // are.
    const std::pair<QKeySequence, QString> names[] = {
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), "Strg+Umsch+O"},
        {QKeySequence(Qt::ALT | Qt::Key_F4), "Alt+F4"},
        {QKeySequence(Qt::Key_F1), "F1"},
    };
    for (const auto& [keys, text] : names)
        EXPECT_EQ(GermanShortcutText(keys), text);
}

TEST_F(HauptWindow, FocusKeysActOnlyWithoutModifiers) {
    WriteDatendatei("Liste.txt", "Liste", SixEntries);
    auto window = Open("Liste.txt");
    EXPECT_EQ(FocusName(*window), "ST_Titel") << "the first showing focuses the title";

    // The rows form one sequence, each starting from the focus the row before left. F2 returns to
    // the title first, so that Ctrl+F3, Shift+F4 and Alt+F3 can be seen to change nothing; then F4
    // moves to the list for the same check with Shift+F2. F5 and F8 must leave the focus in the
    // list. Reordering rows changes what they prove.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString focus;
    } cases[] = {
        {Qt::Key_F3, Qt::NoModifier, "LE_Text"},     {Qt::Key_F4, Qt::NoModifier, "LB_Liste"},
        {Qt::Key_F2, Qt::NoModifier, "ST_Titel"},    {Qt::Key_F3, Qt::ControlModifier, "ST_Titel"},
        {Qt::Key_F4, Qt::ShiftModifier, "ST_Titel"}, {Qt::Key_F3, Qt::AltModifier, "ST_Titel"},
        {Qt::Key_F4, Qt::NoModifier, "LB_Liste"},    {Qt::Key_F2, Qt::ShiftModifier, "LB_Liste"},
        {Qt::Key_F5, Qt::NoModifier, "LB_Liste"},    {Qt::Key_F8, Qt::NoModifier, "LB_Liste"},
    };
    for (const auto& c : cases) {
        QTest::keyClick(window->focusWidget(), c.key, c.modifiers);
        EXPECT_EQ(FocusName(*window), c.focus) << c.key << " " << c.modifiers.toInt();
    }
    // The menu shortcuts do the same as F2, F3 and F4.
    const std::pair<QKeySequence, QString> menuKeys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_F), "LE_Text"},
        {QKeySequence(Qt::CTRL | Qt::Key_R), "LB_Liste"},
        {QKeySequence(Qt::CTRL | Qt::Key_T), "ST_Titel"},
    };
    for (const auto& [keys, focus] : menuKeys) {
        QTest::keySequence(window->focusWidget(), keys);
        EXPECT_EQ(FocusName(*window), focus) << keys.toString();
    }
}

TEST_F(HauptWindow, MnemonicsAndLabelClicksReachTheirControls) {
    WriteDatendatei("Liste.txt", "Liste", SixEntries);
    auto window = Open("Liste.txt");
    auto* edit = Child<QLineEdit>(*window, "LE_Text");
    // The field needs text here so that the click on its label can be seen to select it.
    edit->setText("haus");
    Settle(*window);

    QTest::mouseClick(Child<QLabel>(*window, "Lbl_Liste"), Qt::LeftButton);
    EXPECT_EQ(FocusName(*window), "LB_Liste");
    QTest::mouseClick(Child<QLabel>(*window, "LE_TextLabel"), Qt::LeftButton);
    EXPECT_EQ(FocusName(*window), "LE_Text");
    EXPECT_EQ(edit->selectedText(), "haus");

    // The menu titles use D, K, A, E and H, so Alt+R and Alt+F are free for the two labels. A new
    // menu on one of these letters would make the mnemonic ambiguous.
    QTest::keyClick(window->focusWidget(), Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(FocusName(*window), "LB_Liste");
    QTest::keyClick(window->focusWidget(), Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(FocusName(*window), "LE_Text");
}

TEST_F(HauptWindow, EveryFocusableControlHasANameAndAFittingRole) {
    WriteDatendatei("Liste.txt", "Telefonbuch", SixEntries);
    auto window = Open("Liste.txt");

    // The names of the title and the status are their shown texts, so they depend on the data file
    // written above; the others are fixed captions.
    const struct {
        const char* name;
        QString accessibleName;
        QAccessible::Role role;
    } expected[] = {
        {"ST_Titel", "Telefonbuch", QAccessible::StaticText},
        {"ST_Status", "Datensätze insgesamt: 6", QAccessible::StaticText},
        {"LE_Text", "Finde:", QAccessible::EditableText},
        {"Btn_Suche", "Suche", QAccessible::Button},
#ifdef _WIN32
        {"LB_Liste", "Ergebnisse", QAccessible::List}, // the list box it looks like
#else
        {"LB_Liste", "Ergebnisse", QAccessible::Table}, // for Orca's sake: see ErgebnisListe.h
#endif
        {"Btn_Notizen", "Notizen", QAccessible::Button},
        {"Btn_Datendatei", "Daten", QAccessible::Button},
        {"Btn_Close", "Beenden", QAccessible::Button},
    };
    for (const auto& e : expected) {
        auto* widget = Child<QWidget>(*window, e.name);
        ASSERT_NE(widget, nullptr) << e.name;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(a, nullptr) << e.name;
        EXPECT_EQ(a->text(QAccessible::Name), e.accessibleName) << e.name;
        EXPECT_EQ(a->role(), e.role) << e.name;
    }

    // Every widget a user can tab to, whatever it is, must say what it is.
    EXPECT_EQ(ExpectAccessibleNames(*window), 8);

    // Tab walks the controls in their order.
    QStringList order;
    window->findChild<QWidget*>("ST_Titel")->setFocus();
    // Tab skips disabled widgets, and the search button must take part although the search field
    // is empty.
    Child<QPushButton>(*window, "Btn_Suche")->setEnabled(true);
    // The name is noted before Tab is pressed, so the eighth Tab only leaves the last control and
    // where it leads is not compared.
    for (int i = 0; i < 8; ++i) {
        order << FocusName(*window);
        QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(order, QStringList({"ST_Titel", "ST_Status", "LE_Text", "Btn_Suche", "LB_Liste",
                                  "Btn_Notizen", "Btn_Datendatei", "Btn_Close"}));
}

TEST_F(HauptWindow, SearchFieldAndResultListAnnounceThemselves) {
    WriteDatendatei("Liste.txt", "Liste", SixEntries);
    auto window = Open("Liste.txt");
    QTest::keyClick(window->focusWidget(), Qt::Key_F3);
    QTest::keyClick(window->focusWidget(), Qt::Key_F4);
    QTest::keyClick(window->focusWidget(), Qt::Key_F2);
    QTest::keyClick(window->focusWidget(), Qt::Key_F3);
    // F2 adds nothing here, and the second visit to the search field is announced like the first.
    EXPECT_EQ(Said, QStringList({"Finde:", "Ergebnisse", "Finde:"}));
}

TEST_F(HauptWindow, MenusCarryEveryItemAndOnlyServedOnesAreEnabled) {
    // The test opens neither a data file nor a menu, so the enabled column holds the state right
    // after creation. The help links are disabled here, though HilfeCommandsTest finds them usable
    // when they are chosen through their menu.
    auto window = Create();
    const struct {
        const char* name;
        QString caption;
        QString shortcut;
        bool enabled;
    } items[] = {
        {"MM_D_Datenordner", "Daten&ordner öffnen...", "Ctrl+Shift+O", false},
        {"MM_D_Bearbeiten", "&Bearbeite aktuell geladene Datendatei...", "Ctrl+Shift+B", false},
        {"MM_D_Neu", "&Neue Datendatei erstellen...", "Ctrl+Shift+N", false},
        {"MM_D_Delete", "&Lösche aktuell geladene Datendatei", "", false},
        {"MM_D_Undo", "Letzte Änderung &zurücksetzen", "Ctrl+Shift+Z", false},
        {"MM_D_DesktopLink", "Programm&verknüpfung auf dem Desktop", "", false},
        {"MM_D_CloseFile", "S&chließen", "Ctrl+F4", false},
        {"MM_D_Beenden", "&Beenden", "Alt+F4", true},
        {"MM_K_GoTitel", "Gehe zu &Titel (F2)", "Ctrl+T", true},
        {"MM_K_GoSuchfeld", "Gehe zu Such&feld (F3)", "Ctrl+F", true},
        {"MM_K_GoListe", "Gehe zu E&rgebnisse (F4)", "Ctrl+R", true},
        {"MM_K_Notizen", "&Notizen (F5)...", "Ctrl+N", true},
        {"MM_K_Datendatei", "&Datendatei und -ordner wählen (F8)...", "Ctrl+D", true},
        {"MM_K_Alle", "A&lle Einträge anzeigen (F9)", "Ctrl+L", true},
        {"MM_A_BackFont", "&Schrifteinstellungen...", "", true},
        {"MM_E_SortList", "&Ergebnisse sortieren", "", true},
        {"MM_E_CloseCheck", "Sicherheitsabfrage beim &Beenden des Programms", "", true},
        {"MM_E_SoundsEnabled", "&Sounds wiedergeben", "", true},
        {"MM_E_FoldSpelling", "Schreibweisen &gleichsetzen (ä = ae, ß = ss, é = e)", "", true},
        {"MM_H_Hilfe", "&Hilfe...", "F1", false},
        {"MM_H_Kurztasten", "&Kurztasten...", "", false},
        {"MM_H_History", "&Änderungen...", "", false},
        {"MM_H_Mail", "&Mail an den Programmierer...", "", false},
        {"MM_H_Homepage", "Home&page...", "", false},
        {"MM_H_Spenden", "&Spenden...", "", false},
        {"MM_H_Update", "&Aktualisierung...", "", false},
        {"MM_H_Info", "&Info", "", false},
        {"PM_Liste_Detail", "&Detailansicht des Eintrags", "Space", false},
        {"PM_Liste_Bearbeiten", "&Bearbeite Eintrag...", "", false},
        {"PM_Liste_Neu", "&Neuer Eintrag...", "", false},
        {"PM_Liste_Delete", "&Lösche Eintrag", "", false},
        {"PM_Titel_Bearbeiten", "&Bearbeite Titel...", "", false},
        {"PM_Titel_New", "&Verschiebe Titeltext zu Einträge und erstelle neuen Titel...", "",
         false},
    };
    for (const auto& item : items) {
        auto* action = window->findChild<QAction*>(item.name);
        ASSERT_NE(action, nullptr) << item.name;
        EXPECT_EQ(action->text(), item.caption) << item.name;
        // The portable form writes Ctrl and Shift in every language, so the table does not depend
        // on the locale.
        EXPECT_EQ(action->shortcut().toString(QKeySequence::PortableText), item.shortcut)
            << item.name;
        EXPECT_EQ(action->isEnabled(), item.enabled) << item.name;
    }
    const std::pair<const char*, QString> menus[] = {
        {"MM_Datei", "&Datei"},     {"MM_Aktionen", "A&ktionen"},
        {"MM_Ansicht", "&Ansicht"}, {"MM_Einstellungen", "&Einstellungen"},
        {"MM_Hilfe", "&Hilfe"},
    };
    for (const auto& [name, title] : menus)
        EXPECT_EQ(Child<QMenu>(*window, name)->title(), title) << name;
}

TEST_F(HauptWindow, ButtonsShareOneWidthAndStandInOneRow) {
    WriteDatendatei("Liste.txt", "Liste", SixEntries);
    auto window = Open("Liste.txt");
    // The width comes from the main font and one fixed text, not from each button's own caption,
    // which is why all four agree.
    const int width = TextWidth(window->MainFont(), "NotizenMM");
    auto* notizen = Child<QPushButton>(*window, "Btn_Notizen");
    auto* daten = Child<QPushButton>(*window, "Btn_Datendatei");
    auto* close = Child<QPushButton>(*window, "Btn_Close");
    for (auto* button : {Child<QPushButton>(*window, "Btn_Suche"), notizen, daten, close})
        EXPECT_EQ(button->width(), width) << button->objectName().toStdString();
    const int client = window->centralWidget()->width();
    const int gap = (client - 3 * width) / 4;
    EXPECT_EQ(notizen->x(), gap);
    EXPECT_EQ(daten->x(), 2 * gap + width);
    EXPECT_EQ(close->x(), 3 * gap + 2 * width);
    // QRect::bottom() is top + height - 1, so 1 is added before the 20 kept free below the row.
    EXPECT_EQ(notizen->geometry().bottom() + 1 + 20, window->centralWidget()->height());
}

// Closing can ask twice, in this order: the confirmation if CloseCheck is on, then the warning if
// saving fails. A no to either keeps the window open; in the last case the answers yes and no show
// both boxes and the window stays.
TEST_F(HauptWindow, CloseAsksAndWarnsWhenTheSettingsCannotBeSaved) {
    WriteDatendatei("Liste.txt", "Liste", SixEntries);
    const QString question = "Confirm: Soll das Programm geschlossen werden?";
    const QString warning = "Warning: Die Einstellungen konnten nicht gespeichert werden!\r"
                            "Soll das Programm trotzdem geschlossen werden?";
    const struct {
        bool closeCheck;
        bool savable;
        std::deque<bool> answers;
        QStringList shown;
        bool closed;
    } cases[] = {
        {true, true, {false}, {question}, false},
        {true, true, {true}, {question}, true},
        {false, true, {}, {}, true},
        {false, false, {false}, {warning}, false},
        {false, false, {true}, {warning}, true},
        {true, false, {true, false}, {question, warning}, false},
    };
    for (const auto& c : cases) {
        Settings.SettingsPath = Temp.folder() + "settings/";
        auto window = Open("Liste.txt");
        // Changed only after the window is open, so the window has to read the setting at the
        // moment it closes.
        Settings.CloseCheck = c.closeCheck;
        if (!c.savable) // a file where the settings folder should be
            Settings.SettingsPath = Temp.write("blocker", "x") + "/";
        Boxes.Shown.clear();
        Boxes.Answers = c.answers;
        window->close();
        EXPECT_EQ(Boxes.Shown, c.shown);
        EXPECT_EQ(window->isVisible(), !c.closed);
        EXPECT_EQ(window->IsClosing(), c.closed);
        // The settings may be written only by a close that goes through: after a refused
        // confirmation there must be no file, even though saving would have worked.
        EXPECT_EQ(QFileInfo::exists(Temp.folder() + "settings/Kelvaro.ini"), c.closed && c.savable);
        // A file left by this round would make the existence check of the next one meaningless.
        QFile::remove(Temp.folder() + "settings/Kelvaro.ini");
        QFile::remove(Temp.folder() + "blocker");
        Settings.CloseCheck = false;
        Settings.SettingsPath = Temp.folder() + "settings/";
    }
}

TEST_F(HauptWindow, CloseRequestClosesWithoutTheQuestionAndSaves) {
    WriteDatendatei("Liste.txt", "Liste", SixEntries);
    auto window = Open("Liste.txt");
    Settings.CloseCheck = true;
    // The request skips the confirmation although CloseCheck is on, but still saves as a normal
    // close does.
    EXPECT_TRUE(window->Send(WM_PROGRAMCLOSE));
    EXPECT_TRUE(Boxes.Shown.isEmpty());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(QFileInfo::exists(Temp.folder() + "settings/Kelvaro.ini"));
}

TEST_F(HauptWindow, NormalWindowFillsTheWorkAreaAndTheUserMaySizeIt) {
    WriteDatendatei("Liste.txt", "Liste", SixEntries);
    auto window = Open("Liste.txt");
    ASSERT_EQ(window->windowState(), Qt::WindowNoState);
    const QRect work = window->screen()->availableGeometry();
    EXPECT_EQ(window->frameGeometry(), work);

    window->resize(600, 400);
    // The offset starts at the work area and not at 0,0, which keeps the position valid on a
    // screen with a panel at its top or left.
    window->move(work.topLeft() + QPoint(30, 20));
    Settle(*window);
    EXPECT_EQ(window->size(), QSize(600, 400));
    EXPECT_EQ(window->pos(), work.topLeft() + QPoint(30, 20)) << "no jump back to the centre";
}

TEST_F(HauptWindow, FocusIsVisibleOnTheTitleAndInTheList) {
    WriteDatendatei("Liste.txt", "Liste", SixEntries);
    auto window = Open("Liste.txt");
    auto* titel = Child<QWidget>(*window, "ST_Titel");
    auto* list = Child<QTableView>(*window, "LB_Liste");
    const QPoint firstLine = list->visualRect(list->model()->index(0, 0)).center();
    // Takes the whole title as an image but only one point of the list, the middle of its first
    // line, because the marking of the selected line is what should change.
    const auto look = [&] {
        return std::make_pair(titel->grab().toImage(),
                              list->viewport()->grab().toImage().pixelColor(firstLine));
    };
    ASSERT_TRUE(titel->hasFocus());
    const auto titleFocused = look();
    QTest::keyClick(window->focusWidget(), Qt::Key_F4);
    const auto listFocused = look();
    QTest::keyClick(window->focusWidget(), Qt::Key_F3);
    // With the focus in the search field neither control has it, which gives the picture both
    // others are compared with.
    const auto neither = look();

    EXPECT_NE(titleFocused.first, neither.first) << "the focused title is marked";
    EXPECT_NE(listFocused.second, neither.second)
        << "the selected line looks different without the focus";
}

TEST_F(HauptWindow, CommandsSeeTheSelectedLineAndPatchItInPlace) {
    WriteDatendatei("Liste.txt", "Liste", SixEntries);
    auto window = Open("Liste.txt");
    // The context is taken once, before the selection changes. Later changes must show through it,
    // so it may not hold a copy of the row.
    TCommandContext context = window->Context();
    auto* list = Child<QTableView>(*window, "LB_Liste");
    EXPECT_EQ(context.View.SelectedRow(), 0);
    list->setCurrentIndex(list->model()->index(2, 0));
    EXPECT_EQ(context.View.SelectedRow(), 2);

    // Read from the list and not from SixEntries, so the check of the neighbouring line does not
    // depend on the order of the entries.
    const QString next = list->model()->index(3, 0).data().toString();
    window->PatchRow(2, "Haus Nummer 3");
    EXPECT_EQ(list->model()->rowCount(), 6);
    EXPECT_EQ(list->model()->index(2, 0).data().toString(), "Haus Nummer 3");
    EXPECT_EQ(list->model()->index(3, 0).data().toString(), next);

    // Clearing the selection leaves Qt's current index where it was, so -1 shows that the row is
    // taken from the selection.
    list->selectionModel()->clearSelection();
    EXPECT_EQ(context.View.SelectedRow(), -1);
    // Compares addresses: commands and window must work on the same data object, not on equal
    // ones.
    EXPECT_EQ(&context.Controller.Daten(), &window->Daten());
}
