#pragma once

#include <QListView>
#include <QPersistentModelIndex>

// The chooser's list of data files. Like the result list it tells the screen reader about
// its current line once the focus has settled: while the view takes the focus, Qt reports
// the line as focused and then as not focused, and Orca drops it as stale.
namespace Kelvaro {

class TDateiListe : public QListView {
    Q_OBJECT

public:
    using QListView::QListView;

protected:
    void focusInEvent(QFocusEvent* AEvent) override;

private:
    void announceCurrentRow(const QPersistentModelIndex& ACurrent);
};

} // namespace Kelvaro
