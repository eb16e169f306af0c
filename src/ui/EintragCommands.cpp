/*
 * Wires menu actions to commands that share one pattern: read the selected row from the view, ask
 * the user through a dialog, hand the change to the controller, then look at the returned result.
 * Serve sets up both the actions and the steps that enable them. An entry change the controller
 * refuses gets its own message, while a change that could not be saved goes through Report. The
 * object keeps no state between commands besides its context, so each one reads the selection
 * afresh.
 */
#include "ui/EintragCommands.h"

#include "ui/DatenController.h"
#include "ui/DetailDlg.h"
#include "ui/HauptMenus.h"
#include "ui/MessageBoxes.h"

#include <QAction>

namespace Kelvaro {

TEintragCommands::TEintragCommands(const TCommandContext& AContext) : C(AContext) {}

// Row 0 counts as selected; a negative row means none. Adding needs only a current data file,
// since New also works without a selected line.
void TEintragCommands::PopupMenu_LB_ListePopup(const THauptMenus& AMenus) const {
    const bool selected = C.View.SelectedRow() >= 0;
    AMenus.PM_Liste_Detail->setEnabled(selected);
    AMenus.PM_Liste_Bearbeiten->setEnabled(selected);
    AMenus.PM_Liste_Delete->setEnabled(selected);
    AMenus.PM_Liste_Neu->setEnabled(C.Controller.HasCurrent());
}

void TEintragCommands::PopupMenu_ST_TitelPopup(const THauptMenus& AMenus) const {
    AMenus.PM_Titel_Bearbeiten->setEnabled(C.Controller.HasCurrent());
    AMenus.PM_Titel_New->setEnabled(C.Controller.HasCurrent());
}

void TEintragCommands::Serve(const THauptMenus& AMenus, TMenuEnabling& AEnabling,
                             QObject* AContext) {
    const std::pair<QAction*, void (TEintragCommands::*)()> served[] = {
        {AMenus.PM_Liste_Detail, &TEintragCommands::Detail},
        {AMenus.PM_Liste_Bearbeiten, &TEintragCommands::Edit},
        {AMenus.PM_Liste_Neu, &TEintragCommands::New},
        {AMenus.PM_Liste_Delete, &TEintragCommands::Delete},
        {AMenus.PM_Titel_Bearbeiten, &TEintragCommands::PM_Titel_BearbeitenClick},
        {AMenus.PM_Titel_New, &TEintragCommands::PM_Titel_NewClick},
    };
    // The member pointer is copied into each lambda because the table is local to this call,
    // whereas this object must still exist when an action fires.
    for (const auto& [action, command] : served)
        QObject::connect(action, &QAction::triggered, AContext,
                         [this, command = command] { (this->*command)(); });
    AEnabling.SetStep(AMenus.PopupMenu_LB_Liste,
                      [this, &AMenus] { PopupMenu_LB_ListePopup(AMenus); });
    AEnabling.SetStep(AMenus.PopupMenu_ST_Titel,
                      [this, &AMenus] { PopupMenu_ST_TitelPopup(AMenus); });
}

void TEintragCommands::ListeEnter() {
    Detail();
}

QString TEintragCommands::SelectedText() const {
    const int row = C.View.SelectedRow();
    return row < 0 ? QString() : C.View.RowText(row);
}

void TEintragCommands::Detail() {
    const int row = C.View.SelectedRow();
    if (row >= 0)
        ShowDetail(C.DialogEnv(), C.View.RowText(row));
}

// Looks only at the save, so the entry commands must test for Refused before they call it.
void TEintragCommands::Report(const TChangeResult& AResult) {
    if (AResult.SaveFailed)
        C.Services.Boxes.Error(C.Owner, AResult.SaveError);
}

void TEintragCommands::Edit() {
    const int row = C.View.SelectedRow();
    if (!C.Controller.HasCurrent() || row < 0)
        return;
    const QString oldText = C.View.RowText(row);
    QString shown = oldText;
    QString newText;
    for (;;) {
        if (ExecuteDetailDlg(C.DialogEnv(), doEdit, shown, newText) != TModalResult::Ok ||
            newText == shown)
            return;
        // After a refusal the row still holds oldText, so that is passed each time, not the
        // rejected text. With "A" changed to a refused "B" and then to "C", the second call asks
        // for "A" to "C".
        const TChangeResult result = C.Controller.EditEntry(row, oldText, newText);
        if (result.Status != TChangeStatus::Refused)
            return Report(result);
        C.Services.Boxes.Error(C.Owner,
                               QStringLiteral("Der bearbeitete Eintrag ist bereits vorhanden!"));
        // Reopens the dialog with the rejected text so that the typing isn't lost; confirming it
        // unchanged then ends the command.
        shown = newText;
    }
}

void TEintragCommands::New() {
    if (!C.Controller.HasCurrent())
        return;
    QString shown;
    QString newText;
    // Unlike Edit, there is no check for unchanged text: the loop ends when the dialog isn't
    // confirmed or the entry isn't refused.
    for (;;) {
        if (ExecuteDetailDlg(C.DialogEnv(), doNew, shown, newText) != TModalResult::Ok)
            return;
        const TChangeResult result = C.Controller.AddEntry(newText, SelectedText());
        if (result.Status != TChangeStatus::Refused)
            return Report(result);
        C.Services.Boxes.Error(C.Owner, QStringLiteral("Der neue Eintrag ist bereits vorhanden!"));
        shown = newText;
    }
}

void TEintragCommands::Delete() {
    const int row = C.View.SelectedRow();
    if (!C.Services.Boxes.Confirm(C.Owner,
                                  QStringLiteral("Soll der Eintrag wirklich gelöscht werden?")) ||
        !C.Controller.HasCurrent() || row < 0)
        return;
    const TChangeResult result = C.Controller.DeleteEntry(row, C.View.RowText(row));
    if (result.Status == TChangeStatus::Refused)
        C.Services.Boxes.Error(C.Owner, QStringLiteral("Eintrag konnte nicht gelöscht werden!"));
    else
        Report(result);
}

// Doesn't ask HasCurrent() itself; the title menu's enabling step disables the item when there is
// no current file.
void TEintragCommands::PM_Titel_BearbeitenClick() {
    const QString titel = C.Controller.Current().Titel();
    QString newText;
    if (ExecuteDetailDlg(C.DialogEnv(), doTitel, titel, newText) != TModalResult::Ok ||
        newText == titel)
        return;
    Report(C.Controller.SetTitel(newText, SelectedText()));
}

void TEintragCommands::PM_Titel_NewClick() {
    QString newText;
    if (ExecuteDetailDlg(C.DialogEnv(), doTitelNew, QString(), newText) != TModalResult::Ok)
        return;
    Report(C.Controller.NewTitel(newText, SelectedText()));
}

} // namespace Kelvaro
