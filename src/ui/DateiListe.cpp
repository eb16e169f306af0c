#include "ui/DateiListe.h"

#include <QTimer>

namespace Kelvaro {

void TDateiListe::focusInEvent(QFocusEvent* AEvent) {
    QListView::focusInEvent(AEvent);
    QTimer::singleShot(0, this, [this, current = QPersistentModelIndex(currentIndex())] {
        announceCurrentRow(current);
    });
}

void TDateiListe::announceCurrentRow(const QPersistentModelIndex& ACurrent) {
    // A line made current since then has been announced by the view itself.
    if (!hasFocus() || !ACurrent.isValid() || ACurrent != currentIndex())
        return;
    currentChanged(ACurrent, ACurrent);
}

} // namespace Kelvaro
