#include "ui/DateiCommands.h"

#include "app/ZqUtils.h"
#include "data/DatenC.h"
#include "data/SettingsC.h"
#include "platform/DurableFile.h"
#include "ui/BackFontDlg.h"
#include "ui/DesktopOpener.h"
#include "ui/HauptMenus.h"
#include "ui/MessageBoxes.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace Kelvaro {
namespace {

bool IsFile(const QString& APath) {
    return !APath.isEmpty() && QFileInfo(APath).isFile();
}

// Makes the file writable and removes it; false when it is still there.
bool RemoveFile(const QString& APath) {
    DurableFile::MakeWritable(APath);
    return QFile::remove(APath) || !DurableFile::Exists(APath);
}

} // namespace

bool DeleteDatendateiFile(const QString& APath, TMessageBoxes& ABoxes, QWidget* AOwner) {
    const QString delPath = DurableFile::ChangeExtension(APath, QStringLiteral(".del"));
    if (DurableFile::Exists(delPath))
        DurableFile::MakeWritable(delPath);
    if (DurableFile::Exists(APath)) {
        DurableFile::MakeWritable(APath);
        // The copy is on disk before the file goes: a crash in between loses nothing.
        if (!DurableFile::CopyFile(APath, delPath)) {
            ABoxes.Error(AOwner, QStringLiteral(
                                     "Die Datendatei \"%1\" konnte nicht in \"%2\" kopiert werden!")
                                     .arg(APath, FileNamePart(delPath)));
            return false;
        }
        if (!QFile::remove(APath)) {
            ABoxes.Error(
                AOwner,
                QStringLiteral("Die Datendatei \"%1\" konnte nicht gelöscht werden!").arg(APath));
            return false;
        }
    }
    const QString bakPath = DurableFile::ChangeExtension(APath, QStringLiteral(".bak"));
    if (DurableFile::Exists(bakPath))
        RemoveFile(bakPath); // a backup left behind does no harm
    return true;
}

TDateiCommands::TDateiCommands(const TCommandContext& AContext) : C(AContext) {}

bool TDateiCommands::HasDesktopLink() const {
    return IsFile(C.Settings.DesktopLinkPath) || IsFile(C.Settings.CommonDesktopLinkPath);
}

void TDateiCommands::MM_DateiClick(const THauptMenus& AMenus) const {
    const bool folder = !C.Settings.DatenPath.isEmpty() && QFileInfo(C.Settings.DatenPath).isDir();
    AMenus.MM_D_Datenordner->setEnabled(folder);
    AMenus.MM_D_Neu->setEnabled(folder);
    const bool current = C.Daten.DatendateiIndex >= 0;
    AMenus.MM_D_Bearbeiten->setEnabled(current);
    AMenus.MM_D_Delete->setEnabled(current);
    AMenus.MM_D_CloseFile->setEnabled(current);
    AMenus.MM_D_Undo->setEnabled(C.Daten.CanUndo());
    AMenus.MM_D_DesktopLink->setVisible(true);
    AMenus.MM_D_DesktopLink->setEnabled(true);
    AMenus.MM_D_DesktopLink->setChecked(HasDesktopLink());
    AMenus.MM_D_Beenden->setEnabled(true);
}

void TDateiCommands::MM_D_DatenordnerClick() {
    C.Desktop.Open(C.Settings.DatenPath);
}

void TDateiCommands::MM_D_DeleteClick() {
    if (C.Daten.DatendateiIndex < 0)
        return;
    const TDatendatei& datei = C.Daten.Datendatei();
    const QString titel =
        TrimText(datei.Titel()).isEmpty() ? QStringLiteral("(Kein Titel)") : datei.Titel();
    const QString path = datei.Filename();
    if (!C.Services.Boxes.Confirm(
            C.Owner,
            QStringLiteral("Soll die Datendatei \"%1\" wirklich gelöscht werden?").arg(titel)))
        return;
    if (!DeleteDatendateiFile(path, C.Services.Boxes, C.Owner))
        return;
    const int index = C.Daten.FindDatendateiIndex(path);
    if (index >= 0)
        C.Daten.Delete(index);
    MM_D_CloseFileClick();
}

void TDateiCommands::MM_D_UndoClick() {
    const TUndoDaten step = C.Daten.LastUndo();
    if (step.Option == uoNone)
        return;
    const TUndoOptions option = step.Option;
    const QString selected = step.LB_Text; // the step is gone after the undo
    if (!C.Services.Boxes.Confirm(C.Owner, UndoQuestionTexts[option]))
        return;
    if (!C.Daten.UndoGet()) {
        C.Services.Boxes.Error(
            C.Owner, QStringLiteral("Es trat ein Fehler beim Zurücksetzen der Änderung auf!"));
        return;
    }
    const bool wholeFile =
        option == uoTitel || option == uoTitelNew || option == uoEditor || option == uoFile;
    if (wholeFile) {
        // Sorting keeps the current data file current by its file name.
        C.Daten.Sort();
        C.View.SetTitelText(C.Daten.Datendatei().Titel());
        C.View.FocusTitel();
    } else {
        C.View.FocusListe();
    }
    C.View.ListAllEntries(selected);
    C.View.UpdateSearchField();
    C.View.StartSearch();
    C.View.UpdateStatus();
    C.View.UpdateKeyHints();
}

void TDateiCommands::MM_D_DesktopLinkClick() {
    if (HasDesktopLink()) {
        for (const QString& link : {C.Settings.DesktopLinkPath, C.Settings.CommonDesktopLinkPath})
            if (IsFile(link))
                RemoveFile(link);
        return;
    }
    CreateShellLink(C.Settings.DesktopLinkPath, QCoreApplication::applicationFilePath(), {},
                    QStringLiteral("Kelvaro"), QString());
}

void TDateiCommands::MM_A_BackFontClick() {
    QPointer<TBackFontDlg> dialog =
        new TBackFontDlg(C.DialogEnv(), C.View.BackColor(), C.View.MainFont(), C.View.FontColor());
    const bool ok = dialog->exec() == QDialog::Accepted;
    if (!dialog) // its window went away meanwhile
        return;
    if (ok)
        C.View.SetFontAndColors(dialog->NewFont(), dialog->NewFontColor(), dialog->NewBackColor());
    delete dialog;
}

void TDateiCommands::MM_D_CloseFileClick() {
    C.Settings.DatendateiName.clear();
    C.View.ShowDatendatei(-1, true);
    C.View.FocusTitel();
    C.View.ClearRows();
    C.View.RequestFill(TFillFocus::Leave);
}

} // namespace Kelvaro
