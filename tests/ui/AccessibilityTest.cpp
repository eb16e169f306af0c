// What the program tells a screen reader, seen from the accessibility layer on the
// offscreen platform: the order of focus and current line that decides whether Orca reads
// the found entry, and the text Orca reads on entering the search field. The whole way to Orca's
// words is tested under the real screen reader in tests/a11y.
#include "UiTestSupport.h"

#include "data/SettingsC.h"
#include "support/QtPrinters.h"
#include "ui/ErgebnisListe.h"
#include "ui/ErgebnisListeAccessible.h"

#include <QAccessible>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace Kelvaro;

namespace {

// The order in which the result list takes the focus and gets its current line.
class FocusOrder : public QObject {
public:
    explicit FocusOrder(QAbstractItemView* AList) : FList(AList) {
        AList->installEventFilter(this);
        connect(
            AList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { Seen << QString("row %1").arg(current.row()); });
    }
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
        if (AWatched == FList && AEvent->type() == QEvent::FocusIn)
            Seen << QString("focus, %1 lines").arg(FList->model()->rowCount());
        return false;
    }
    QStringList Seen;

private:
    QAbstractItemView* FList;
};

class ScreenReader : public ::testing::Test, public UiFixture {
protected:
    void SetUp() override {
        Settings.SortList = false;
        WriteDatendatei("Liste.txt", "Liste", {"Müller Hans", "Meier Anna", "Müller Eva"});
        Window = Open("Liste.txt");
        Edit = Child<QLineEdit>(*Window, "LE_Text");
        List = Child<QTableView>(*Window, "LB_Liste");
    }

    void Key(Qt::Key AKey) {
        QTest::keyClick(Window->focusWidget(), AKey);
        Settle(*Window);
    }

    std::unique_ptr<TForm1_LF> Window;
    QLineEdit* Edit = nullptr;
    QTableView* List = nullptr;
};

} // namespace

TEST_F(ScreenReader, FoundEntryBecomesCurrentAfterTheListHasTheFocus) {
    Key(Qt::Key_F3);
    QTest::keyClicks(Edit, "meier");
    FocusOrder order(List);
    Key(Qt::Key_Return);
    // The list takes the focus before it is filled, then gets its first line: the other
    // way round Qt reports the line while the focus moves and Orca drops it.
    EXPECT_EQ(order.Seen, QStringList({"focus, 0 lines", "row 0"}));
}

TEST_F(ScreenReader, SearchFieldTellsItsWholeTextAsOneRun) {
    Key(Qt::Key_F3);
    Edit->setText("müller");
    Key(Qt::Key_F2);
    Key(Qt::Key_F3);
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(Edit);
    ASSERT_NE(field, nullptr);
    QAccessibleTextInterface* text = field->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(field->text(QAccessible::Name), "Finde:");
    EXPECT_EQ(field->text(QAccessible::Value), "müller");
    EXPECT_EQ(text->characterCount(), 6);
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 6));
    EXPECT_EQ(text->text(start, end), "müller");
    for (int offset : {0, 5, 6}) {
        text->attributes(offset, &start, &end);
        EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 6)) << offset;
    }
    EXPECT_TRUE(field->state().editable);

    // Editing through the interface edits the field; a read-only field stays as it is.
    field->editableTextInterface()->replaceText(1, 2, "u");
    EXPECT_EQ(Edit->text(), "muller");
    Edit->setReadOnly(true);
    field->editableTextInterface()->deleteText(0, 6);
    EXPECT_EQ(Edit->text(), "muller");
    EXPECT_FALSE(field->state().editable);
}

#ifndef _WIN32
// Orca reads the result list as a one-column table (on Windows it is a list, below).
TEST_F(ScreenReader, AnEntrysCellNamesNoHeader) {
    Key(Qt::Key_F4);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(List);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->tableInterface(), nullptr);
    EXPECT_EQ(table->tableInterface()->rowCount(), 3);
    EXPECT_EQ(table->tableInterface()->columnCount(), 1);
    QAccessibleInterface* cell = table->tableInterface()->cellAt(1, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), "Meier Anna");
    // Braille shows a header's name beside the entry; the hidden headers have none.
    QAccessibleTableCellInterface* cellInfo = cell->tableCellInterface();
    ASSERT_NE(cellInfo, nullptr);
    for (QAccessibleInterface* header :
         cellInfo->rowHeaderCells() + cellInfo->columnHeaderCells()) {
        // Qt makes the header cells anew for each call and keeps none: registered, they
        // go with the list (the reader's bridge does the same).
        QAccessible::registerAccessibleInterface(header);
        EXPECT_EQ(header->text(QAccessible::Name), "");
        EXPECT_TRUE(header->state().invisible);
    }
    EXPECT_EQ(table->tableInterface()->columnDescription(0), "");
    EXPECT_EQ(table->tableInterface()->rowDescription(1), "");
}
#endif

// Through UI Automation (Windows) the result list is the list box it looks like: list
// items named with their entries alone, which NVDA and JAWS read without a row and column.
TEST_F(ScreenReader, TheListAsAListBoxNamesEachLineWithItsEntryAndTellsFocusAndSelection) {
    QAccessibleInterface* own = QAccessible::queryAccessibleInterface(List);
#ifdef _WIN32
    EXPECT_EQ(own->role(), QAccessible::List);
#else
    EXPECT_EQ(own->role(), QAccessible::Table);
#endif
    Key(Qt::Key_F4);
    // Registered, so that Qt's cache deletes it at the end, with the lines it made.
    struct Registered {
        const QAccessible::Id Id;
        ~Registered() { QAccessible::deleteAccessibleInterface(Id); }
    } registered{QAccessible::registerAccessibleInterface(
        NewErgebnisListeAccessible(static_cast<TErgebnisListe*>(List)))};
    QAccessibleInterface* list = QAccessible::accessibleInterface(registered.Id);
    EXPECT_EQ(list->role(), QAccessible::List);
    // The lines, in the places by which the view names them (see the interface).
    QStringList lines;
    for (int i = 0; i < list->childCount(); ++i)
        if (QAccessibleInterface* line = list->child(i))
            lines << line->text(QAccessible::Name);
    EXPECT_EQ(lines, QStringList({"Müller Hans", "Meier Anna", "Müller Eva"}));
    EXPECT_EQ(list->child(list->childCount()), nullptr);
    EXPECT_EQ(list->child(-1), nullptr);
#ifndef _WIN32
    // The view tells of its current line (focus, selection) by the line's place in Qt's
    // table: the list's line is at the same place.
    for (int row = 0; row < 3; ++row) {
        QAccessibleInterface* cell = own->tableInterface()->cellAt(row, 0);
        QAccessibleInterface* line = list->child(own->indexOfChild(cell));
        ASSERT_NE(line, nullptr) << row;
        EXPECT_EQ(line->text(QAccessible::Name), cell->text(QAccessible::Name));
    }
#endif

    QAccessibleInterface* first = list->focusChild();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->role(), QAccessible::ListItem);
    EXPECT_EQ(first->text(QAccessible::Name), "Müller Hans");
    EXPECT_TRUE(first->state().focused);
    EXPECT_TRUE(first->state().selected);
    EXPECT_EQ(first->childCount(), 0);
    EXPECT_EQ(first->tableCellInterface(), nullptr) << "no row and column to announce";

    Key(Qt::Key_Down);
    QAccessibleInterface* second = list->focusChild();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second, list->child(list->indexOfChild(second))) << "one interface per line, kept";
    EXPECT_EQ(list->indexOfChild(second), list->indexOfChild(first) + 2);
    EXPECT_EQ(second->text(QAccessible::Name), "Meier Anna");
    EXPECT_FALSE(first->state().focused);
    EXPECT_FALSE(first->state().selected);
    const QRect place = second->rect();
    EXPECT_FALSE(place.isEmpty());
    EXPECT_EQ(list->childAt(place.center().x(), place.center().y()), second);

    // A new fill: the lines read the new result; those beyond it are gone.
    Key(Qt::Key_F3);
    QTest::keyClicks(Edit, "eva");
    Key(Qt::Key_Return);
    ASSERT_NE(list->focusChild(), nullptr);
    EXPECT_EQ(list->focusChild(), first) << "the first line, kept";
    EXPECT_EQ(first->text(QAccessible::Name), "Müller Eva");
    EXPECT_FALSE(second->isValid());
    EXPECT_EQ(list->child(list->indexOfChild(second)), nullptr);
}
