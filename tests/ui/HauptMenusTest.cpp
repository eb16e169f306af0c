/*
 * Checks the menus on bare widgets, without the program's main window. One test builds the full
 * set with CreateHauptMenus and inspects the untouched actions. The other ties a small menu to
 * TMenuEnabling and counts how often its step runs for a shortcut, a foreign key and an opened
 * menu.
 */
#include "UiTestSupport.h"

#include "ui/HauptMenus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace Kelvaro;

TEST(HauptMenus, EveryItemHasItsNameAndShortcutAndStartsDisabled) {
    QWidget owner;
    QMenuBar bar(&owner);
    const THauptMenus m = CreateHauptMenus(&bar, &owner);
    // An empty QKeySequence stands for an item without a shortcut.
    const struct {
        QAction* action;
        const char* name;
        QKeySequence keys;
    } cases[] = {
        {m.MM_D_Bearbeiten, "MM_D_Bearbeiten", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B)},
        {m.MM_D_Undo, "MM_D_Undo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        {m.MM_H_Spenden, "MM_H_Spenden", QKeySequence()},
        {m.PM_Liste_Detail, "PM_Liste_Detail", QKeySequence(Qt::Key_Space)},
        {m.PM_Liste_Delete, "PM_Liste_Delete", QKeySequence()},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.action, nullptr) << c.name;
        EXPECT_EQ(c.action->objectName(), c.name);
        EXPECT_EQ(c.action->shortcut(), c.keys) << c.name;
        EXPECT_FALSE(c.action->isEnabled()) << c.name;
    }
    EXPECT_EQ(bar.actions().size(), 5) << "Datei, Aktionen, Ansicht, Einstellungen, Hilfe";
    EXPECT_EQ(m.MM_Datei->actions().size(), 9) << "eight items and a separator";
    EXPECT_EQ(m.PopupMenu_ST_Titel->actions().size(), 2);
}

TEST(HauptMenus, EnablingStepRunsBeforeAShortcutAndCanStopIt) {
    // The item begins enabled in both runs, so only the step can decide whether Ctrl+K triggers
    // it: true gives one trigger, false gives none, with one step either way.
    for (const bool allowed : {true, false}) {
        SCOPED_TRACE(allowed ? "step enables the item" : "step disables the item");
        QWidget window;
        auto* field = new QWidget(&window);
        field->setFocusPolicy(Qt::StrongFocus);
        QMenu menu(&window);
        QAction* item = menu.addAction("&Eintrag");
        item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
        item->setEnabled(true);
        // The menu hangs on no menu bar, so the shortcut reaches the item only because the window
        // itself carries the action.
        window.addAction(item);
        int steps = 0, triggered = 0;
        QObject::connect(item, &QAction::triggered, [&] { ++triggered; });
        TMenuEnabling enabling(&window);
        enabling.SetStep(&menu, [&] {
            ++steps;
            item->setEnabled(allowed);
        });
        window.show();
        window.activateWindow();
        // Qt matches a window shortcut only in the active window; without this wait the key could
        // go nowhere.
        ASSERT_TRUE(WaitFor([&] { return window.isActiveWindow(); }));
        field->setFocus();

        QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier);
        EXPECT_EQ(steps, 1);
        EXPECT_EQ(triggered, allowed ? 1 : 0);
        QTest::keyClick(field, Qt::Key_J, Qt::ControlModifier);
        EXPECT_EQ(steps, 1) << "other keys leave the step alone";

        menu.popup(QPoint(0, 0));
        EXPECT_EQ(steps, 2) << "opening the menu runs the step";
        menu.hide();
    }
}
