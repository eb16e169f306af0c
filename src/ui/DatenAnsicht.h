#pragma once

#include "data/UndoC.h"
#include "ui/HauptControls.h"

#include <QObject>
#include <QString>

class QMainWindow;

// What the main window shows of the data controller: the caption, the title line, the
// search field, the result list, the status line and the key hints follow its signals.
namespace Kelvaro {

class TDatenController;
class TLiveSearch;
struct THauptMenus;

class TDatenAnsicht : public QObject {
    Q_OBJECT

public:
    // AControls and AMenus are the window's; all of them must outlive this object.
    TDatenAnsicht(QMainWindow& AWindow, const THauptControls& AControls, const THauptMenus& AMenus,
                  TDatenController& AController, TLiveSearch& ALiveSearch);

    // Shows ATitel in the title line ("(Kein Titel)" for a blank one).
    void SetTitelText(const QString& ATitel);
    // The search field takes text exactly when the current data file has entries; the
    // search button follows.
    void UpdateSearchField();
    void UpdateKeyHints();

    // The result list: the selected line (-1: none), the number of lines, the text of
    // line ARow; selecting line ARow (-1: none) and showing it; showing AText in line ARow
    // without a refill.
    int SelectedRow() const;
    int RowCount() const;
    QString RowText(int ARow) const;
    void SelectRow(int ARow);
    void PatchRow(int ARow, const QString& AText);

    void FocusTitel();
    void FocusSuchfeld();
    void FocusListe();
    bool HasSearchText() const;

private:
    void CurrentFileChanged();
    void EntryChanged(int ARow, const QString& AText);
    void EntryAdded(const QString& AText);
    void EntryRemoved(int ARow);
    void Undone(TUndoOptions AOption, const QString& ASelected);

    QMainWindow& FWindow;
    const THauptControls& C;
    const THauptMenus& FMenus;
    TDatenController& FController;
    TLiveSearch& FLiveSearch;
};

} // namespace Kelvaro
