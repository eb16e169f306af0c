/*
 * Hands QLineEdit a neutral focus reason, so tabbing in selects no text.
 */
#include "ui/PreviewEdit.h"

#include <QFocusEvent>

namespace Kelvaro {

void TPreviewEdit::focusInEvent(QFocusEvent* AEvent) {
    QFocusEvent plain(AEvent->type(), Qt::OtherFocusReason);
    QLineEdit::focusInEvent(&plain);
}

} // namespace Kelvaro
