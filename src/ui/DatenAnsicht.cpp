/*
 * Turns the data controller's signals into what the main window shows. The slots run inside the
 * controller's emit, so after an entry or title change the window is up to date before the file is
 * written. The entry slots alter single lines of the list model and restart the search without
 * requesting a fill, while a changed file has the live search fill the list anew. The controls,
 * the controller and the live search are held by reference; no copy of the entries is kept here.
 */
#include "ui/DatenAnsicht.h"

#include "app/ZqUtils.h"
#include "data/PathsC.h"
#include "ui/DatenController.h"
#include "ui/ErgebnisListe.h"
#include "ui/ErgebnisModel.h"
#include "ui/HauptMenus.h"
#include "ui/LiveSearch.h"
#include "ui/StaticText.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QStatusBar>

#include <algorithm>

namespace Kelvaro {

TDatenAnsicht::TDatenAnsicht(QMainWindow& AWindow, const THauptControls& AControls,
                             const THauptMenus& AMenus, TDatenController& AController,
                             TLiveSearch& ALiveSearch)
    : QObject(&AWindow), FWindow(AWindow), C(AControls), FMenus(AMenus), FController(AController),
      FLiveSearch(ALiveSearch) {
    TDatenController* d = &FController;
    connect(d, &TDatenController::currentFileChanged, this, &TDatenAnsicht::CurrentFileChanged);
    connect(d, &TDatenController::entryChanged, this, &TDatenAnsicht::EntryChanged);
    connect(d, &TDatenController::entryAdded, this, &TDatenAnsicht::EntryAdded);
    connect(d, &TDatenController::entryRemoved, this, &TDatenAnsicht::EntryRemoved);
    connect(d, &TDatenController::titelChanged, this, &TDatenAnsicht::SetTitelText);
    connect(d, &TDatenController::undone, this, &TDatenAnsicht::Undone);
    // The key hints name what the current data file and the list offer: they follow
    // the data file and the list's lines.
    connect(d, &TDatenController::currentFileChanged, this, &TDatenAnsicht::UpdateKeyHints);
    // Qt runs slots in the order of their connection, so the hints are worked out after Undone has
    // done its part.
    connect(d, &TDatenController::undone, this, &TDatenAnsicht::UpdateKeyHints);
    connect(C.Model, &QAbstractItemModel::modelReset, this, &TDatenAnsicht::UpdateKeyHints);
    connect(C.Model, &QAbstractItemModel::rowsInserted, this, &TDatenAnsicht::UpdateKeyHints);
    connect(C.Model, &QAbstractItemModel::rowsRemoved, this, &TDatenAnsicht::UpdateKeyHints);
}

// ---- Following the controller

void TDatenAnsicht::CurrentFileChanged() {
    // With no data file current, Current() still gives an empty placeholder, so its title and
    // count can be read below without a check.
    const bool none = FController.Daten().DatendateiIndex < 0;
    const TDatendatei& datei = FController.Current();
    const QString caption = QString::fromUtf16(ProgramCaption);
    const QString title = none ? QStringLiteral("(Kein Name) - ") + caption
                               : FileNamePart(datei.Filename()) + QStringLiteral(" - ") + caption;
    if (FWindow.windowTitle() != title)
        FWindow.setWindowTitle(title);
    UpdateSearchField();
    SetTitelText(datei.Titel());
    FLiveSearch.UpdateStatus();
    // With a search text the search runs again over the new entries and the list takes
    // the focus after its fill; else the title has it.
    if (datei.Count() > 0 && HasSearchText()) {
        FLiveSearch.StartSearch();
        FLiveSearch.RequestFill(TFillFocus::Move);
    } else {
        // Without a data file the old lines go at once instead of staying until the fill requested
        // below.
        if (none)
            C.Model->Clear();
        FocusTitel();
        FLiveSearch.RequestFill(TFillFocus::Leave);
    }
}

// No fill is requested, so the edited line keeps its place even when its new text no longer
// matches the search text.
void TDatenAnsicht::EntryChanged(int ARow, const QString& AText) {
    FLiveSearch.StartSearch();
    PatchRow(ARow, AText);
    SelectRow(ARow);
}

void TDatenAnsicht::EntryAdded(const QString& AText) {
    // The new line goes at the end of the list, whatever the search shows, and is
    // selected; the search field, the search and the counts follow the new entry.
    UpdateSearchField();
    FLiveSearch.StartSearch();
    C.Model->AppendText(AText);
    SelectRow(RowCount() - 1);
    FLiveSearch.UpdateStatus();
}

void TDatenAnsicht::EntryRemoved(int ARow) {
    UpdateSearchField();
    FLiveSearch.StartSearch();
    C.Model->RemoveLine(ARow);
    SelectRow(std::min(ARow, RowCount() - 1));
    FLiveSearch.UpdateStatus();
}

void TDatenAnsicht::Undone(TUndoOptions AOption, const QString& ASelected) {
    // The controller sorts its data files after the same four kinds of step; both lists of kinds
    // have to stay alike.
    const bool wholeFile =
        AOption == uoTitel || AOption == uoTitelNew || AOption == uoEditor || AOption == uoFile;
    if (wholeFile) {
        SetTitelText(FController.Current().Titel());
        FocusTitel();
    } else {
        FocusListe();
    }
    // Every entry is listed, the one selected when the step was recorded selected again.
    FLiveSearch.ListAll(ASelected);
    UpdateSearchField();
    FLiveSearch.StartSearch();
    FLiveSearch.UpdateStatus();
}

// ---- Title, search field, key hints

void TDatenAnsicht::SetTitelText(const QString& ATitel) {
    const QString text = ShownTitel(ATitel);
    if (C.ST_Titel->text() != text) {
        C.ST_Titel->setText(text);
        C.ST_Titel->setAccessibleName(text);
    }
}

void TDatenAnsicht::UpdateSearchField() {
    // Read-only rather than disabled: the field can still take the focus and be read.
    C.LE_Text->setReadOnly(FController.Current().Count() == 0);
    FLiveSearch.EnableSearchButton();
}

void TDatenAnsicht::UpdateKeyHints() {
    const QString hints =
        KeyHintsText(FMenus, FController.Current().Count() > 0, C.Model->Count() > 0);
    if (C.StatusPanel->text() != hints) {
        C.StatusPanel->setText(hints);
        FWindow.statusBar()->setAccessibleDescription(hints);
    }
}

// ---- The result list and the focus

int TDatenAnsicht::SelectedRow() const {
    const QModelIndex current = C.LB_Liste->currentIndex();
    // Qt keeps the current line and the selection apart, so a line that is current but not
    // selected counts as none.
    if (!current.isValid() || !C.LB_Liste->selectionModel()->isSelected(current))
        return -1;
    return current.row();
}

int TDatenAnsicht::RowCount() const {
    return C.Model->Count();
}

QString TDatenAnsicht::RowText(int ARow) const {
    return C.Model->Text(ARow);
}

void TDatenAnsicht::SelectRow(int ARow) {
    QItemSelectionModel* selection = C.LB_Liste->selectionModel();
    if (ARow < 0 || ARow >= C.Model->Count()) {
        // Unlike clearSelection(), clear() drops the current line as well.
        selection->clear();
        return;
    }
    const QModelIndex index = C.Model->index(ARow);
    selection->setCurrentIndex(index,
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    C.LB_Liste->scrollTo(index);
}

void TDatenAnsicht::PatchRow(int ARow, const QString& AText) {
    C.Model->SetText(ARow, AText);
}

void TDatenAnsicht::FocusTitel() {
    C.ST_Titel->setFocus(Qt::OtherFocusReason);
}

void TDatenAnsicht::FocusSuchfeld() {
    C.LE_Text->setFocus(Qt::OtherFocusReason);
    // With the old search text selected, typing replaces it.
    C.LE_Text->selectAll();
}

void TDatenAnsicht::FocusListe() {
    C.LB_Liste->setFocus(Qt::OtherFocusReason);
}

bool TDatenAnsicht::HasSearchText() const {
    // The text is not trimmed: blanks alone count as a search text.
    return !C.LE_Text->text().isEmpty();
}

} // namespace Kelvaro
