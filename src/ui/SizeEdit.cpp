/*
 * Narrows a line edit to digits and turns off the paste key, the context menu, dropping and the
 * middle button. The paste key and plain Up and Down end in signals; other keys go on to
 * QLineEdit.
 */
#include "ui/SizeEdit.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpressionValidator>

namespace Kelvaro {

TSizeEdit::TSizeEdit(QWidget* AParent) : QLineEdit(AParent) {
    setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    setAcceptDrops(false);
    setContextMenuPolicy(Qt::NoContextMenu);
}

void TSizeEdit::keyPressEvent(QKeyEvent* AEvent) {
    if (AEvent->matches(QKeySequence::Paste)) {
        emit PasteRefused();
        return;
    }
    // Arrows of the numeric keypad carry KeypadModifier, so they step too; with Shift or Ctrl the
    // key goes to QLineEdit.
    if (AEvent->modifiers() == Qt::NoModifier || AEvent->modifiers() == Qt::KeypadModifier) {
        if (AEvent->key() == Qt::Key_Up || AEvent->key() == Qt::Key_Down) {
            emit Stepped(AEvent->key() == Qt::Key_Up ? 1 : -1);
            return;
        }
    }
    QLineEdit::keyPressEvent(AEvent);
}

void TSizeEdit::mouseReleaseEvent(QMouseEvent* AEvent) {
    // The middle button would paste the selection of another program.
    if (AEvent->button() == Qt::MiddleButton)
        return;
    QLineEdit::mouseReleaseEvent(AEvent);
}

} // namespace Kelvaro
