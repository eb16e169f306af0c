/*
 * Carries out changes to the data files in memory, records them for undo, emits the matching
 * signal and then writes the file. An entry change takes a snapshot first and records it only once
 * the data file has accepted the change. Signals go out before the write, so a failed write leaves
 * both memory and window with the new state and is reported through the result. Changes of the
 * current file as a whole end in Show, the one place that emits currentFileChanged.
 */
#include "ui/DatenController.h"

#include "app/ZqUtils.h"
#include "data/SettingsC.h"

namespace Kelvaro {
namespace {

TChangeResult Refusal() {
    TChangeResult result;
    result.Status = TChangeStatus::Refused;
    return result;
}

} // namespace

TDatenController::TDatenController(TSettings& ASettings, QObject* AParent)
    : QObject(AParent), FSettings(ASettings), FDaten(std::make_unique<TDaten>()) {}

TDatenController::~TDatenController() = default;

bool TDatenController::HasCurrent() const {
    return FDaten->DatendateiIndex >= 0 && FDaten->DatendateiIndex < FDaten->Count();
}

// A failed write still gives Done, since the change is not taken back; callers have to look at
// SaveFailed as well.
TChangeResult TDatenController::save(TDatendatei& ADatendatei) const {
    TChangeResult result;
    result.Status = TChangeStatus::Done;
    if (!ADatendatei.SaveFile()) {
        result.SaveFailed = true;
        result.SaveError = ADatendatei.LastErrorString;
    }
    return result;
}

// ---- Which data file is current

void TDatenController::Show(int AIndex, bool AClearUndo) {
    // Index and undo history are settled before the signal, because its receivers read them back
    // from this object.
    FDaten->DatendateiIndex = AIndex;
    if (AClearUndo)
        FDaten->ClearUndo();
    emit currentFileChanged();
}

void TDatenController::ShowFromSettings() {
    Show(FSettings.DatendateiName.isEmpty()
             ? -1
             : FDaten->FindDatendateiIndex(FileNamePart(FSettings.DatendateiName)),
         true);
}

void TDatenController::CloseFile() {
    FSettings.DatendateiName.clear();
    Show(-1, true);
}

// The entry is looked up before CloseFile, which makes no file current and clears the name in the
// settings.
void TDatenController::ForgetFile(const QString& APath) {
    const int index = FDaten->FindDatendateiIndex(APath);
    if (index >= 0)
        FDaten->Delete(index);
    CloseFile();
}

// ---- Entries and title

TChangeResult TDatenController::EditEntry(int ARow, const QString& AOldText,
                                          const QString& ANewText) {
    if (!HasCurrent())
        return {};
    TDatendatei& datei = Current();
    TDatendatei snapshot;
    // The state before the change has to be copied now, as Change alters datei in place. A refused
    // change returns before UndoSet and so leaves no undo step behind.
    snapshot.Assign(&datei);
    if (!datei.Change(AOldText, ANewText))
        return Refusal();
    FDaten->UndoSet(uoEdit, snapshot, AOldText);
    emit entryChanged(ARow, ANewText);
    return save(datei);
}

TChangeResult TDatenController::AddEntry(const QString& AText, const QString& ASelected) {
    if (!HasCurrent())
        return {};
    TDatendatei& datei = Current();
    TDatendatei snapshot;
    snapshot.Assign(&datei);
    if (!datei.New(AText))
        return Refusal();
    // The step keeps the line selected before, not AText: after the undo the new entry no longer
    // exists to be selected.
    FDaten->UndoSet(uoNew, snapshot, ASelected);
    emit entryAdded(AText);
    return save(datei);
}

TChangeResult TDatenController::DeleteEntry(int ARow, const QString& AText) {
    if (!HasCurrent())
        return {};
    TDatendatei& datei = Current();
    TDatendatei snapshot;
    snapshot.Assign(&datei);
    if (!datei.Delete(AText))
        return Refusal();
    FDaten->UndoSet(uoDelete, snapshot, AText);
    emit entryRemoved(ARow);
    return save(datei);
}

TChangeResult TDatenController::SetTitel(const QString& ATitel, const QString& ASelected) {
    if (!HasCurrent())
        return {};
    TDatendatei& datei = Current();
    // The step is recorded before the title changes, because datei itself is handed over here and
    // not a snapshot.
    FDaten->UndoSet(uoTitel, datei, ASelected);
    datei.SetTitel(ATitel, false);
    // The data files stay sorted by title; sorting keeps the current one current by its
    // file name, which is the name the settings know it by.
    FDaten->Sort();
    emit titelChanged(ATitel);
    return save(datei);
}

TChangeResult TDatenController::NewTitel(const QString& ATitel, const QString& ASelected) {
    if (!HasCurrent())
        return {};
    TDatendatei& datei = Current();
    // Taken before SetTitel replaces the title; it is the text announced as a new entry below.
    const QString oldTitel = TrimText(datei.Titel());
    TDatendatei snapshot;
    snapshot.Assign(&datei);
    // True means the old title became an entry. Going from "Alt" to "Neu" then emits
    // entryAdded("Alt") before titelChanged("Neu"); when "Alt" is already an entry, only the title
    // changes and the step is a plain uoTitel.
    if (datei.SetTitel(ATitel, true)) {
        FDaten->UndoSet(uoTitelNew, snapshot, ASelected);
        emit entryAdded(oldTitel);
    } else {
        FDaten->UndoSet(uoTitel, snapshot, ASelected);
    }
    emit titelChanged(ATitel);
    FDaten->Sort();
    return save(datei);
}

// ---- Undo

bool TDatenController::Undo() {
    const TUndoDaten step = FDaten->LastUndo();
    const TUndoOptions option = step.Option;
    const QString selected = step.SelectedText; // the step is gone after the undo
    // With an empty history UndoGet is not called at all.
    if (option == uoNone || !FDaten->UndoGet())
        return false;
    const bool wholeFile =
        option == uoTitel || option == uoTitelNew || option == uoEditor || option == uoFile;
    if (wholeFile)
        FDaten->Sort(); // keeps the current data file current by its file name
    emit undone(option, selected);
    return true;
}

// ---- Changes made outside

TReloadStatus TDatenController::ReloadCurrent(const QString& ASelected, QString& AError) {
    TDatendatei& current = Current();
    // Read into a separate object, so that a failed read leaves the data file in memory untouched.
    TDatendatei loaded;
    if (!loaded.LoadFile(current.Filename())) {
        AError = loaded.LastErrorString;
        return TReloadStatus::Failed;
    }
    // Without this check, closing the editor with nothing changed would add an undo step that does
    // nothing.
    if (loaded.Ident(current))
        return TReloadStatus::Unchanged;
    FDaten->UndoSet(uoEditor, current, ASelected);
    current.Assign(&loaded);
    FDaten->Sort();
    // The index is read after Sort, which may have moved the file. The undo history stays, as it
    // holds the step just recorded.
    Show(FDaten->DatendateiIndex, false);
    return TReloadStatus::Changed;
}

// Emits no signal; OpenFile is the call that makes a data file current.
bool TDatenController::AddFile(const QString& AFilename, QString& ATitel, QString& AError) {
    TDatendatei loaded;
    if (!loaded.LoadFile(AFilename)) {
        AError = loaded.LastErrorString;
        return false;
    }
    FDaten->Add(loaded);
    ATitel = loaded.Titel();
    return true;
}

void TDatenController::OpenFile(const QString& AName) {
    // The name alone: the data folder is known, and the chooser puts both together.
    FSettings.DatendateiName = FileNamePart(AName);
    Show(FDaten->FindDatendateiIndex(FSettings.DatendateiName), true);
}

void TDatenController::ChooserClosed(bool AChosen, const QString& AOldPath,
                                     const QString& AOldName) {
    TSettings& s = FSettings;
    if (AChosen) {
        const int index = FDaten->FindDatendateiIndex(s.DatendateiName);
        // The settings must not go on naming a file that is not in the data folder.
        if (index < 0)
            s.DatendateiName.clear();
        // Folder and name are compared together, so a file of the same name in another folder
        // counts as another one. Choosing the same file again keeps its undo history.
        const bool another = !SameFileName(AOldPath + AOldName, s.DatenPath + s.DatendateiName);
        Show(index, another || s.DatendateiName.isEmpty());
    } else if (!SameFileName(s.DatenPath, AOldPath) ||
               (s.DatendateiName != AOldName && s.DatendateiName.isEmpty())) {
        // Cancelled, but the folder is another one or the file's name was cleared meanwhile: the
        // file shown before no longer applies.
        Show(-1, true);
    } else if (!s.DatendateiName.isEmpty()) {
        const int index = FDaten->FindDatendateiIndex(s.DatendateiName);
        if (index < 0)
            CloseFile();
        else if (FDaten->Items(index).IsUpdated)
            Show(index, false);
    }
    // The marks have been acted on, so the next closing of the chooser does not show the file
    // again for the same change.
    FDaten->ClearIsUpdated();
}

void TDatenController::CheckOutsideChange(const QString& ASelected) {
    if (FDaten->DatendateiIndex < 0)
        return;
    TDatendatei& current = Current();
    TDatendatei snapshot;
    // Update replaces the contents in place, so the state for the undo step has to be copied
    // beforehand.
    snapshot.Assign(&current);
    if (current.Update()) {
        // An empty file name after Update means that the file is gone: it leaves the list and none
        // is current.
        if (current.Filename().isEmpty()) {
            FDaten->Delete(FDaten->DatendateiIndex);
            CloseFile();
        } else {
            FDaten->Sort();
            const int index = FDaten->DatendateiIndex;
            if (index < 0) {
                CloseFile();
            } else {
                FDaten->UndoSet(uoFile, snapshot, ASelected);
                Show(index, false);
            }
        }
    }
    // Fetched anew, because Delete and Sort may have changed which object is the current one;
    // after CloseFile it is the placeholder.
    Current().ClearIsUpdated();
}

} // namespace Kelvaro
