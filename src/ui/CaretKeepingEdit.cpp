/*
 * Hides the Tab reason from QLineEdit, whose own focus handling would select all text.
 */
#include "ui/CaretKeepingEdit.h"

#include <QFocusEvent>

namespace Kelvaro {

void TCaretKeepingEdit::focusInEvent(QFocusEvent* AEvent) {
    QFocusEvent plain(AEvent->type(), Qt::OtherFocusReason);
    QLineEdit::focusInEvent(&plain);
}

} // namespace Kelvaro
