/*
 * Carries out the file menu's commands and the font and colour command. Serve connects the actions
 * and registers MM_DateiClick as the step that sets the file menu's states from the settings, the
 * controller and the disk. Delete and undo check their precondition again and ask the user before
 * they act. Changes to the loaded data go through the controller, while DeleteDatendateiFile works
 * on paths alone.
 */
#include "ui/DateiCommands.h"

#include "app/ZqUtils.h"
#include "data/DatenC.h"
#include "data/SettingsC.h"
#include "platform/DurableFile.h"
#include "ui/BackFontDlg.h"
#include "ui/DatenController.h"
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

// The question the undo command asks for each kind of step.
QString UndoQuestion(TUndoOptions AOption) {
    // uoNone falls through to the text at the end; MM_D_UndoClick returns before asking in that
    // case.
    switch (AOption) {
    case uoTitel:
        return QStringLiteral("Titeländerung zurücksetzen?");
    case uoTitelNew:
        return QStringLiteral("Titel- und Eintragsänderung zurücksetzen?");
    case uoDelete:
        return QStringLiteral("Eintragslöschung zurücksetzen?");
    case uoEdit:
        return QStringLiteral("Eintragsänderung zurücksetzen?");
    case uoNew:
        return QStringLiteral("Eintragserstellung zurücksetzen?");
    case uoEditor:
        return QStringLiteral("Editoränderung zurücksetzen?");
    case uoFile:
        return QStringLiteral("Dateiänderung zurücksetzen?");
    case uoNone:
        break;
    }
    return QStringLiteral("Unbekannt");
}

// A folder of that name does not count, nor does an empty path.
bool IsFile(const QString& APath) {
    return !APath.isEmpty() && QFileInfo(APath).isFile();
}

// Makes the file writable and removes it; false when it is still there.
bool RemoveFile(const QString& APath) {
    DurableFile::MakeWritable(APath);
    // Judged by the outcome: a file that was already gone counts as removed, although
    // QFile::remove reports failure for it.
    return QFile::remove(APath) || !DurableFile::Exists(APath);
}

} // namespace

// Moves the data file to a copy ending in .del and drops the .bak file. A data file that no longer
// exists skips the copy and still gives true, so the caller can forget it. False means that
// copying or removing failed and the user has been told.
bool DeleteDatendateiFile(const QString& APath, TMessageBoxes& ABoxes, QWidget* AOwner) {
    const QString delPath = DurableFile::ChangeExtension(APath, QStringLiteral(".del"));
    // A write-protected copy from an earlier deletion must not block the new one.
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
        // If this fails, the data file stays and so does the finished copy; the backup is not
        // touched either.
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

// The connections end with AContext, but the handlers also use this object, and the menu step
// keeps a reference to AMenus. Both must therefore outlive the actions' and AEnabling's use of
// them.
void TDateiCommands::Serve(const THauptMenus& AMenus, TMenuEnabling& AEnabling, QObject* AContext) {
    const std::pair<QAction*, void (TDateiCommands::*)()> served[] = {
        {AMenus.MM_D_Datenordner, &TDateiCommands::MM_D_DatenordnerClick},
        {AMenus.MM_D_Delete, &TDateiCommands::MM_D_DeleteClick},
        {AMenus.MM_D_Undo, &TDateiCommands::MM_D_UndoClick},
        {AMenus.MM_D_DesktopLink, &TDateiCommands::MM_D_DesktopLinkClick},
        {AMenus.MM_D_CloseFile, &TDateiCommands::MM_D_CloseFileClick},
        {AMenus.MM_A_BackFont, &TDateiCommands::MM_A_BackFontClick},
    };
    // The member pointer is copied into each lambda under its own name, since C++17 does not allow
    // capturing a structured binding directly.
    for (const auto& [action, command] : served)
        QObject::connect(action, &QAction::triggered, AContext,
                         [this, command = command] { (this->*command)(); });
    AEnabling.SetStep(AMenus.MM_Datei, [this, &AMenus] { MM_DateiClick(AMenus); });
    // Set once here, because MM_DateiClick does not touch this action.
    AMenus.MM_A_BackFont->setEnabled(true);
}

void TDateiCommands::MM_DateiClick(const THauptMenus& AMenus) const {
    // Opening the folder and creating a data file need an existing folder; editing, deleting and
    // closing need a current data file, shown by an index of 0 or more.
    const bool folder = !C.Settings.DatenPath.isEmpty() && QFileInfo(C.Settings.DatenPath).isDir();
    AMenus.MM_D_Datenordner->setEnabled(folder);
    AMenus.MM_D_Neu->setEnabled(folder);
    const bool current = C.Controller.Daten().DatendateiIndex >= 0;
    AMenus.MM_D_Bearbeiten->setEnabled(current);
    AMenus.MM_D_Delete->setEnabled(current);
    AMenus.MM_D_CloseFile->setEnabled(current);
    AMenus.MM_D_Undo->setEnabled(C.Controller.Daten().CanUndo());
    AMenus.MM_D_DesktopLink->setVisible(true);
    AMenus.MM_D_DesktopLink->setEnabled(true);
    // The check mark is read from the disk, so a link removed outside the program shows as
    // unchecked the next time this step runs.
    AMenus.MM_D_DesktopLink->setChecked(HasDesktopLink());
    AMenus.MM_D_Beenden->setEnabled(true);
}

void TDateiCommands::MM_D_DatenordnerClick() {
    C.Desktop.Open(C.Settings.DatenPath);
}

void TDateiCommands::MM_D_DeleteClick() {
    if (C.Controller.Daten().DatendateiIndex < 0)
        return;
    const TDatendatei& datei = C.Controller.Current();
    // Kept as an own string, since datei refers to an object of the controller and the path is
    // still needed for ForgetFile.
    const QString path = datei.Filename();
    if (!C.Services.Boxes.Confirm(
            C.Owner, QStringLiteral("Soll die Datendatei \"%1\" wirklich gelöscht werden?")
                         .arg(datei.TitelCheckString())))
        return;
    // The controller forgets the file only after it is gone from the disk; after a failure it
    // stays listed.
    if (DeleteDatendateiFile(path, C.Services.Boxes, C.Owner))
        C.Controller.ForgetFile(path);
}

void TDateiCommands::MM_D_UndoClick() {
    const TUndoOptions option = C.Controller.Daten().LastUndo().Option;
    // Without an undo step the question is not asked, because the first condition already decides.
    if (option == uoNone || !C.Services.Boxes.Confirm(C.Owner, UndoQuestion(option)))
        return;
    if (!C.Controller.Undo())
        C.Services.Boxes.Error(
            C.Owner, QStringLiteral("Es trat ein Fehler beim Zurücksetzen der Änderung auf!"));
}

void TDateiCommands::MM_D_DesktopLinkClick() {
    // Works as a switch: if either link exists, both places are cleared; otherwise a link is
    // created, at DesktopLinkPath only.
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
    // exec runs its own event loop, in which the owner window can be destroyed and take the dialog
    // with it. QPointer then turns null, and neither the results nor the delete below may touch
    // the dialog.
    QPointer<TBackFontDlg> dialog =
        new TBackFontDlg(C.DialogEnv(), C.View.BackColor(), C.View.MainFont(), C.View.FontColor());
    const bool ok = dialog->exec() == QDialog::Accepted;
    if (!dialog) // its window went away meanwhile
        return;
    // The choices are read from the dialog's controls, so this must come before the delete. After
    // a cancel the view keeps its font and colours.
    if (ok)
        C.View.SetFontAndColors(dialog->NewFont(), dialog->NewFontColor(), dialog->NewBackColor());
    delete dialog;
}

void TDateiCommands::MM_D_CloseFileClick() {
    C.Controller.CloseFile();
}

} // namespace Kelvaro
