#pragma once

#include <QPoint>

class QKeyEvent;
class QMenu;
class QWidget;

namespace Kelvaro {

// Enter (and the keypad's Enter) presses the push button that has the focus, as users
// expect on every desktop; with the focus on any other control a dialog's default button
// takes the key as before. Applies to every push button AWindow holds when called.
void EnterPressesFocusedButton(QWidget& AWindow);

// The keys that open a control's popup menu: the menu key, and Shift+F10 as on Windows.
bool IsPopupMenuKey(const QKeyEvent& AKey);

// Opens AMenu at AAt (in AArea's coordinates) as from the keyboard: on its first enabled
// item, which the screen reader reads.
void PopupFromKeyboard(QMenu& AMenu, const QWidget& AArea, QPoint AAt);

// When AMenu closes and the focus is where it was, the screen reader is told so again:
// the keyboard focus never left that control, so nothing else tells it, and it would
// stay on the menu item just chosen.
void RetellFocusAfter(QMenu& AMenu);

} // namespace Kelvaro
