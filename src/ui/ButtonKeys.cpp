#include "ui/ButtonKeys.h"

#include <QPushButton>
#include <QWidget>

namespace Kelvaro {

void EnterPressesFocusedButton(QWidget& AWindow) {
    // An auto-default button clicks itself on Enter. In a dialog it also stands in for the
    // default button while it has the focus and hands that role back when the focus moves
    // on, so Enter in a text field still reaches the dialog's default button.
    for (QPushButton* button : AWindow.findChildren<QPushButton*>())
        button->setAutoDefault(true);
}

} // namespace Kelvaro
