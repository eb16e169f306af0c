#include "ui/ButtonKeys.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace Kelvaro {

void EnterPressesFocusedButton(QWidget& AWindow) {
    // An auto-default button clicks itself on Enter. In a dialog it also stands in for the
    // default button while it has the focus and hands that role back when the focus moves
    // on, so Enter in a text field still reaches the dialog's default button.
    for (QPushButton* button : AWindow.findChildren<QPushButton*>())
        button->setAutoDefault(true);
}

bool IsPopupMenuKey(const QKeyEvent& AKey) {
    return (AKey.key() == Qt::Key_Menu && AKey.modifiers() == Qt::NoModifier) ||
           (AKey.key() == Qt::Key_F10 && AKey.modifiers() == Qt::ShiftModifier);
}

void PopupFromKeyboard(QMenu& AMenu, const QWidget& AArea, QPoint AAt) {
    AMenu.popup(AArea.mapToGlobal(AAt));
    for (QAction* item : AMenu.actions()) {
        if (item->isEnabled() && !item->isSeparator()) {
            AMenu.setActiveAction(item);
            break;
        }
    }
}

void RetellFocusAfter(QMenu& AMenu) {
    QObject::connect(&AMenu, &QMenu::aboutToHide, &AMenu, [&AMenu] {
        QPointer<QWidget> focus = QApplication::focusWidget();
        // After the menu's own events, and after a chosen item that moved the focus.
        QTimer::singleShot(0, &AMenu, [focus] {
            if (focus && focus == QApplication::focusWidget() && QAccessible::isActive()) {
                QAccessibleEvent again(focus, QAccessible::Focus);
                QAccessible::updateAccessibility(&again);
            }
        });
    });
}

} // namespace Kelvaro
