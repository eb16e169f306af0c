#include "ui/EintragCommands.h"

#include "data/DatenC.h"
#include "data/SettingsC.h"
#include "ui/DetailDlg.h"
#include "ui/HauptMenus.h"
#include "ui/MessageBoxes.h"

#include <QAction>

namespace Kelvaro {

TEintragCommands::TEintragCommands(const TCommandContext& AContext) : C(AContext) {}

bool TEintragCommands::HasDatendatei() const {
    return C.Daten.DatendateiIndex >= 0 && C.Daten.DatendateiIndex < C.Daten.Count();
}

void TEintragCommands::PopupMenu_LB_ListePopup(const THauptMenus& AMenus) const {
    const bool selected = C.View.SelectedRow() >= 0;
    AMenus.PM_Liste_Detail->setEnabled(selected);
    AMenus.PM_Liste_Bearbeiten->setEnabled(selected);
    AMenus.PM_Liste_Delete->setEnabled(selected);
    AMenus.PM_Liste_Neu->setEnabled(HasDatendatei());
}

void TEintragCommands::PopupMenu_ST_TitelPopup(const THauptMenus& AMenus) const {
    AMenus.PM_Titel_Bearbeiten->setEnabled(HasDatendatei());
    AMenus.PM_Titel_New->setEnabled(HasDatendatei());
}

void TEintragCommands::PM_Liste_Clicks(int ATag) {
    switch (ATag) {
    case 0:
        Detail();
        C.View.UpdateKeyHints();
        break;
    case 1:
        Edit();
        break;
    case 2:
        New();
        break;
    case 3:
        Delete();
        break;
    default:
        break;
    }
}

void TEintragCommands::ListeEnter() {
    Detail();
}

void TEintragCommands::Detail() {
    const int row = C.View.SelectedRow();
    if (row >= 0)
        ShowDetail(C.DialogEnv(), C.View.RowText(row));
}

void TEintragCommands::Save(TDatendatei& ADatendatei) {
    if (!ADatendatei.SaveFile())
        C.Services.Boxes.Error(C.Owner, ADatendatei.LastErrorString);
}

void TEintragCommands::SortDaten() {
    // Sorting keeps the current data file current by its file name, which is the name
    // the settings know it by.
    C.Daten.Sort();
}

void TEintragCommands::ShowAddedEntry(const QString& AText) {
    C.View.UpdateSearchField();
    C.View.StartSearch();
    C.View.AppendRow(AText);
    C.View.SelectRow(C.View.RowCount() - 1);
    C.View.UpdateStatus();
}

void TEintragCommands::Edit() {
    TDatendatei snapshot;
    snapshot.Assign(&C.Daten.Datendatei());
    const int row = C.View.SelectedRow();
    if (!HasDatendatei() || row < 0)
        return;
    TDatendatei& datei = C.Daten.Datendatei();
    const QString oldText = C.View.RowText(row);
    QString shown = oldText;
    QString newText;
    for (;;) {
        if (ExecuteDetailDlg(C.DialogEnv(), doEdit, shown, newText) != mrOk || newText == shown)
            return;
        if (datei.Change(oldText, newText))
            break;
        C.Services.Boxes.Error(C.Owner,
                               QStringLiteral("Der bearbeitete Eintrag ist bereits vorhanden!"));
        shown = newText;
    }
    C.Daten.UndoSet(uoEdit, snapshot);
    C.View.StartSearch();
    C.View.PatchRow(row, newText);
    C.View.SelectRow(row);
    Save(datei);
    C.View.UpdateKeyHints();
}

void TEintragCommands::New() {
    TDatendatei snapshot;
    snapshot.Assign(&C.Daten.Datendatei());
    if (!HasDatendatei())
        return;
    TDatendatei& datei = C.Daten.Datendatei();
    QString shown;
    QString newText;
    for (;;) {
        if (ExecuteDetailDlg(C.DialogEnv(), doNew, shown, newText) != mrOk)
            return;
        if (datei.New(newText))
            break;
        C.Services.Boxes.Error(C.Owner, QStringLiteral("Der neue Eintrag ist bereits vorhanden!"));
        shown = newText;
    }
    C.Daten.UndoSet(uoNew, snapshot);
    ShowAddedEntry(newText);
    Save(datei);
    C.View.UpdateKeyHints();
}

void TEintragCommands::Delete() {
    TDatendatei snapshot;
    snapshot.Assign(&C.Daten.Datendatei());
    const int row = C.View.SelectedRow();
    if (!C.Services.Boxes.Confirm(C.Owner,
                                  QStringLiteral("Soll der Eintrag wirklich gelöscht werden?")) ||
        !HasDatendatei() || row < 0)
        return;
    TDatendatei& datei = C.Daten.Datendatei();
    if (!datei.Delete(C.View.RowText(row))) {
        C.Services.Boxes.Error(C.Owner, QStringLiteral("Eintrag konnte nicht gelöscht werden!"));
        return;
    }
    C.Daten.UndoSet(uoDelete, snapshot);
    C.View.UpdateSearchField();
    C.View.StartSearch();
    C.View.RemoveRow(row);
    C.View.SelectRow(std::min(row, C.View.RowCount() - 1));
    C.View.UpdateStatus();
    Save(datei);
    C.View.UpdateKeyHints();
}

void TEintragCommands::PM_Titel_BearbeitenClick() {
    const QString titel = C.Daten.Datendatei().Titel();
    QString newText;
    if (ExecuteDetailDlg(C.DialogEnv(), doTitel, titel, newText) != mrOk || newText == titel ||
        !HasDatendatei())
        return;
    TDatendatei& datei = C.Daten.Datendatei();
    C.Daten.UndoSet(uoTitel, datei);
    datei.SetTitel(newText, false);
    SortDaten();
    C.View.SetTitelText(newText);
    Save(datei);
}

void TEintragCommands::PM_Titel_NewClick() {
    QString newText;
    if (ExecuteDetailDlg(C.DialogEnv(), doTitelNew, QString(), newText) != mrOk || !HasDatendatei())
        return;
    TDatendatei& datei = C.Daten.Datendatei();
    const QString oldTitel = TrimText(datei.Titel());
    TDatendatei snapshot;
    snapshot.Assign(&datei);
    if (datei.SetTitel(newText, true)) {
        C.Daten.UndoSet(uoTitelNew, snapshot);
        ShowAddedEntry(oldTitel);
        C.View.UpdateKeyHints();
    } else {
        C.Daten.UndoSet(uoTitel, snapshot);
    }
    C.View.SetTitelText(newText);
    SortDaten();
    Save(datei);
}

} // namespace Kelvaro
