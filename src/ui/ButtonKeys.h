#pragma once

class QWidget;

namespace Kelvaro {

// Enter (and the keypad's Enter) presses the push button that has the focus, as users
// expect on every desktop; with the focus on any other control a dialog's default button
// takes the key as before. Applies to every push button AWindow holds when called.
void EnterPressesFocusedButton(QWidget& AWindow);

} // namespace Kelvaro
