#pragma once

#include <QModelIndex>
#include <QTableView>

// The result list: one column of entry texts without headers or grid, so that it looks
// and behaves like a list box. It is a table underneath for the screen reader's sake:
// Orca counts a list's items by asking every item for its role, one call each, which
// takes minutes for a large result, while a table tells its row count in one call.
namespace Kelvaro {

class TErgebnisListe : public QTableView {
    Q_OBJECT

public:
    explicit TErgebnisListe(QWidget* AParent = nullptr);

protected:
    void focusInEvent(QFocusEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;

private:
    void fitRowHeight();
    void announceCurrentRow(const QPersistentModelIndex& ACurrent);
};

} // namespace Kelvaro
