#include "ui/ChangeWatch.h"

#include "app/SettingsIni.h"
#include "app/ZqUtils.h"
#include "data/DatenC.h"
#include "data/NotizenC.h"
#include "data/SettingsC.h"
#include "ui/MessageBoxes.h"
#include "ui/TxtFilesDlg.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>

namespace Kelvaro {

TChangeWatch::TChangeWatch(const TCommandContext& AContext) : C(AContext) {}

void TChangeWatch::ShowNone() {
    C.View.ShowDatendatei(-1, true);
    C.View.RequestFill(TFillFocus::Leave);
    C.View.FocusTitel();
}

void TChangeWatch::ShowFile(int AIndex, bool AClearUndo) {
    C.View.ShowDatendatei(AIndex, AClearUndo);
    if (C.Daten.Datendatei().Count() > 0 && C.View.HasSearchText()) {
        C.View.StartSearch();
        C.View.RequestFill(TFillFocus::Move);
    } else {
        C.View.FocusTitel();
        C.View.RequestFill(TFillFocus::Leave);
    }
}

void TChangeWatch::TimerDatendateiTimer(int ATag) {
    TSettings& s = C.Settings;
    if (ATag == 1) {
        if (!QFileInfo::exists(IniFilePath(s)) && !QFileInfo::exists(s.DesktopLinkPath) &&
            !QFileInfo::exists(s.CommonDesktopLinkPath) &&
            C.Services.Boxes.Confirm(
                C.Owner,
                QStringLiteral("Soll eine Programmverknüpfung auf dem Desktop erstellt werden?")))
            CreateShellLink(s.DesktopLinkPath, QCoreApplication::applicationFilePath(), {},
                            QStringLiteral("Kelvaro"), QString());
        if (C.Daten.DatendateiIndex >= 0 ||
            !C.Services.Boxes.Confirm(
                C.Owner,
                QStringLiteral("Willst du jetzt eine Datendatei und einen -ordner wählen?")))
            return;
    }
    const QString oldName = s.DatendateiName;
    const QString oldPath = s.DatenPath;
    // Whatever happens in between, the reload marks go and the settings are written.
    const auto finish = qScopeGuard([&] {
        C.Daten.ClearIsUpdated();
        C.View.SaveIni();
    });
    const int result =
        ExecuteTxtFilesDlg(C.DialogEnv(), TTxtFilesData{C.Daten, s, C.Places, C.Browser});
    if (result == 1) {
        const int index = C.Daten.FindDatendateiIndex(s.DatendateiName);
        if (index < 0)
            s.DatendateiName.clear();
        const bool another = !SameFileName(oldPath + oldName, s.DatenPath + s.DatendateiName);
        ShowFile(index, another || s.DatendateiName.isEmpty());
        return;
    }
    if (!SameFileName(s.DatenPath, oldPath) ||
        (s.DatendateiName != oldName && s.DatendateiName.isEmpty())) {
        ShowNone();
    } else if (!s.DatendateiName.isEmpty()) {
        const int index = C.Daten.FindDatendateiIndex(s.DatendateiName);
        if (index < 0) {
            s.DatendateiName.clear();
            ShowNone();
        } else if (C.Daten.Items(index).IsUpdated) {
            ShowFile(index, false);
        }
    }
}

void TChangeWatch::TimerEditorDlgTimer(TEditorOptions AOption) {
    if (AOption == eoEdit && C.Daten.DatendateiIndex < 0)
        return;
    TNotizen& notizen = C.Settings.Notizen;
    if (AOption == eoNotizen && !LoadNotizen(notizen, C.Settings.DatenPath)) {
        C.Services.Boxes.Error(C.Owner, notizen.NotizenError);
        return;
    }
    TDatendatei& current = C.Daten.Datendatei();
    const TEditorData data{C.Settings.DatenPath, AOption == eoEdit ? &current : nullptr, &notizen,
                           current.RetryPolicy()};
    QString newFilename;
    if (ExecuteEditorDlg(C.DialogEnv(), AOption, data, newFilename) != 1 || AOption == eoNotizen)
        return;

    TDatendatei loaded;
    if (AOption == eoNew) {
        if (!loaded.LoadFile(newFilename)) {
            C.Services.Boxes.Error(C.Owner, loaded.LastErrorString);
        } else {
            C.Daten.Add(loaded);
            const QString titel = TrimText(loaded.Titel()).isEmpty()
                                      ? QStringLiteral("(Kein Titel)")
                                      : loaded.Titel();
            if (C.Services.Boxes.Confirm(
                    C.Owner,
                    QStringLiteral("Soll die neue Datendatei \"%1\" geladen werden?").arg(titel))) {
                // The name alone: the data folder is known, and the chooser puts both together.
                C.Settings.DatendateiName = FileNamePart(newFilename);
                ShowFile(C.Daten.FindDatendateiIndex(C.Settings.DatendateiName), true);
            }
        }
    } else if (!loaded.LoadFile(current.Filename())) {
        C.Services.Boxes.Error(C.Owner, loaded.LastErrorString);
    } else if (loaded.Ident(current)) {
        C.View.FocusTitel();
    } else {
        C.Daten.UndoSet(uoEditor, current);
        current.Assign(&loaded);
        // Sorting keeps the current data file current by its file name.
        C.Daten.Sort();
        ShowFile(C.Daten.DatendateiIndex, false);
    }
    C.View.UpdateKeyHints();
}

void TChangeWatch::ApplicationActivate(bool AWindowActive) {
    if (!FIsRunning) {
        FIsRunning = true;
        return;
    }
    if (!AWindowActive || C.Daten.DatendateiIndex < 0)
        return;
    TDatendatei& current = C.Daten.Datendatei();
    TDatendatei snapshot;
    snapshot.Assign(&current);
    if (current.Update()) {
        int index = -1;
        if (!current.Filename().isEmpty()) {
            C.Daten.Sort();
            index = C.Daten.DatendateiIndex;
        } else {
            C.Daten.Delete(C.Daten.DatendateiIndex);
        }
        if (index < 0) {
            C.Settings.DatendateiName.clear();
            ShowNone();
        } else {
            C.Daten.UndoSet(uoFile, snapshot);
            ShowFile(index, false);
        }
    }
    C.Daten.Datendatei().ClearIsUpdated();
}

} // namespace Kelvaro
