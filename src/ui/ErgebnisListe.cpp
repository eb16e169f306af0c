#include "ui/ErgebnisListe.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QTimer>

namespace Kelvaro {

TErgebnisListe::TErgebnisListe(QWidget* AParent) : QTableView(AParent) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    // Equal line heights let the view place a million lines without measuring them.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fitRowHeight();
}

void TErgebnisListe::changeEvent(QEvent* AEvent) {
    QTableView::changeEvent(AEvent);
    if (AEvent->type() == QEvent::FontChange)
        fitRowHeight();
}

void TErgebnisListe::fitRowHeight() {
    const int height = fontMetrics().height() + 4;
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(height);
}

void TErgebnisListe::focusInEvent(QFocusEvent* AEvent) {
    QTableView::focusInEvent(AEvent);
    // While the view takes the focus, Qt reports its current line as focused and then as
    // not focused before the view itself; Orca then drops the line's event as stale and
    // says only the list's name. Telling it about the current line once more, after the
    // focus change has settled, makes it read the entry the user comes back to.
    QTimer::singleShot(0, this, [this, current = QPersistentModelIndex(currentIndex())] {
        announceCurrentRow(current);
    });
}

void TErgebnisListe::announceCurrentRow(const QPersistentModelIndex& ACurrent) {
    // A line made current since then (a fill) has been announced by the view itself.
    if (!hasFocus() || !ACurrent.isValid() || ACurrent != currentIndex())
        return;
    currentChanged(ACurrent, ACurrent);
}

} // namespace Kelvaro
