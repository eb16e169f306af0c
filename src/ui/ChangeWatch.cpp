/*
 * Runs the data file chooser and the editor and passes their outcome to the data controller, which
 * does the adding, opening and reloading. The text of the selected result line travels along to
 * the chooser and to both kinds of reload. The only state kept here is whether the first
 * activation has passed.
 */
#include "ui/ChangeWatch.h"

#include "app/SettingsIni.h"
#include "app/ZqUtils.h"
#include "data/DatenC.h"
#include "data/NotizenC.h"
#include "data/SettingsC.h"
#include "ui/DatenController.h"
#include "ui/MessageBoxes.h"
#include "ui/TxtFilesDlg.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace Kelvaro {

TChangeWatch::TChangeWatch(const TCommandContext& AContext) : C(AContext) {}

// SelectedRow is negative without a selection, so RowText is not asked for such a row.
QString TChangeWatch::SelectedText() const {
    const int row = C.View.SelectedRow();
    return row < 0 ? QString() : C.View.RowText(row);
}

void TChangeWatch::RunChooser(TChooserStart AStart) {
    TSettings& s = C.Settings;
    if (AStart == TChooserStart::AtProgramStart) {
        // The shortcut is offered only while neither the settings file nor either desktop link
        // exists; one of them is enough to suppress the question.
        if (!QFileInfo::exists(IniFilePath(s)) && !QFileInfo::exists(s.DesktopLinkPath) &&
            !QFileInfo::exists(s.CommonDesktopLinkPath) &&
            C.Services.Boxes.Confirm(
                C.Owner,
                QStringLiteral("Soll eine Programmverknüpfung auf dem Desktop erstellt werden?")))
            CreateShellLink(s.DesktopLinkPath, QCoreApplication::applicationFilePath(), {},
                            QStringLiteral("Kelvaro"), QString());
        // With a data file already current the start ends here without a question, and a refusal
        // ends it too; in both cases SaveIni below is not reached.
        if (C.Controller.HasCurrent() ||
            !C.Services.Boxes.Confirm(
                C.Owner,
                QStringLiteral("Willst du jetzt eine Datendatei und einen -ordner wählen?")))
            return;
    }
    // Copied before the dialog runs, because it is handed the settings and ChooserClosed needs the
    // values from before. ChooserClosed and SaveIni run after a cancel as well.
    const QString oldName = s.DatendateiName;
    const QString oldPath = s.DatenPath;
    const TModalResult result = ExecuteTxtFilesDlg(
        C.DialogEnv(), TTxtFilesData{C.Controller.Daten(), s, C.Places, C.Browser, SelectedText()});
    C.Controller.ChooserClosed(result == TModalResult::Ok, oldPath, oldName);
    C.View.SaveIni();
}

void TChangeWatch::RunEditor(TEditorOptions AOption) {
    if (AOption == eoEdit && !C.Controller.HasCurrent())
        return;
    TNotizen& notizen = C.Settings.Notizen;
    // The notes are loaded before the editor opens; if that fails, the user sees NotizenError and
    // no editor.
    if (AOption == eoNotizen && !LoadNotizen(notizen, C.Settings.DatenPath)) {
        C.Services.Boxes.Error(C.Owner, notizen.NotizenError);
        return;
    }
    TDatendatei& current = C.Controller.Current();
    const TEditorData data{C.Settings.DatenPath, AOption == eoEdit ? &current : nullptr, &notizen,
                           current.RetryPolicy()};
    // Saved notes need no further step here, so they leave together with a cancelled dialog; only
    // eoNew and eoEdit go on.
    QString newFilename;
    if (ExecuteEditorDlg(C.DialogEnv(), AOption, data, newFilename) != TModalResult::Ok ||
        AOption == eoNotizen)
        return;

    QString error;
    // The new file is added first and loaded only on request; declining leaves the current data
    // file in place.
    if (AOption == eoNew) {
        QString titel;
        if (!C.Controller.AddFile(newFilename, titel, error))
            C.Services.Boxes.Error(C.Owner, error);
        else if (C.Services.Boxes.Confirm(
                     C.Owner, QStringLiteral("Soll die neue Datendatei \"%1\" geladen werden?")
                                  .arg(ShownTitel(titel))))
            C.Controller.OpenFile(newFilename);
        return;
    }
    // Only an unchanged file moves the focus to the title here.
    switch (C.Controller.ReloadCurrent(SelectedText(), error)) {
    case TReloadStatus::Failed:
        C.Services.Boxes.Error(C.Owner, error);
        break;
    case TReloadStatus::Unchanged:
        C.View.FocusTitel();
        break;
    case TReloadStatus::Changed:
        break;
    }
}

void TChangeWatch::ApplicationActivate(bool AWindowActive) {
    // The first call only sets the flag, whatever AWindowActive says; the check for outside
    // changes starts with the second.
    if (!FIsRunning) {
        FIsRunning = true;
        return;
    }
    if (AWindowActive)
        C.Controller.CheckOutsideChange(SelectedText());
}

} // namespace Kelvaro
