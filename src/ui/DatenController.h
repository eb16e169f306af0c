#pragma once

#include "data/DatenC.h"

#include <QObject>
#include <QString>

#include <memory>

// The one place that changes the data folder: it owns the data files in memory, the undo
// history and which data file is current, performs every change the user asks for
// (saving the data file at once) and tells what changed. The main window, the live
// search and the key hints follow its signals; the commands ask the user, call it and
// report a failure. It asks nothing and shows nothing.
namespace Kelvaro {

struct TSettings;

// What became of an entry or title change.
enum class TChangeStatus {
    Nothing, // there was nothing to change: no data file is current
    Refused, // the data file refused it: the text is already an entry, or the entry is gone
    Done     // changed, recorded for undo and saved (unless SaveFailed)
};

struct TChangeResult {
    TChangeStatus Status = TChangeStatus::Nothing;
    // The change stands in memory, but writing the data file failed with SaveError.
    bool SaveFailed = false;
    QString SaveError;
};

// What reading the current data file again after the editor found.
enum class TReloadStatus {
    Failed,    // the file could not be read (the error is in the result)
    Unchanged, // the file on disk is the one in memory
    Changed    // the file in memory was replaced by the file on disk (undo step recorded)
};

class TDatenController : public QObject {
    Q_OBJECT

public:
    explicit TDatenController(TSettings& ASettings, QObject* AParent = nullptr);
    ~TDatenController() override;

    TDaten& Daten() const { return *FDaten; }
    // The current data file, or an empty placeholder when there is none.
    TDatendatei& Current() const { return FDaten->Datendatei(); }
    bool HasCurrent() const;
    // Whether the undo history holds a change to take back.
    bool CanUndo() const;

    // ---- Which data file is current
    // Makes data file AIndex current (-1: none); AClearUndo empties the undo history.
    void Show(int AIndex, bool AClearUndo);
    // Makes the data file the settings name current, or none (at start).
    void ShowFromSettings();
    // The user closes the data file: none is current, and the settings forget its name.
    void CloseFile();
    // Data file APath is gone from disk: it leaves the data folder and is closed.
    void ForgetFile(const QString& APath);

    // ---- Entries and title of the current data file. ASelected is the text of the entry
    // the user had selected, kept with the undo step. ARow is the result list's line of
    // the entry, handed on with the signal.
    TChangeResult EditEntry(int ARow, const QString& AOldText, const QString& ANewText);
    TChangeResult AddEntry(const QString& AText, const QString& ASelected);
    TChangeResult DeleteEntry(int ARow, const QString& AText);
    TChangeResult SetTitel(const QString& ATitel, const QString& ASelected);
    // The title moves into the entries (unless it is blank or already one) and ATitel
    // becomes the title.
    TChangeResult NewTitel(const QString& ATitel, const QString& ASelected);

    // ---- Undo: takes the newest step back and saves; false when that failed (nothing
    // changed then).
    bool Undo();

    // ---- Changes made outside
    // After the editor saved the current data file: reads it again.
    TReloadStatus ReloadCurrent(const QString& ASelected, QString& AError);
    // A data file the editor created: it joins the data folder. False, with AError, when
    // it cannot be read; ATitel is its title.
    bool AddFile(const QString& AFilename, QString& ATitel, QString& AError);
    // Makes data file AName (a file name) current and keeps it in the settings.
    void OpenFile(const QString& AName);
    // The user came back to the program: the current data file is read again when
    // another program changed it.
    void CheckOutsideChange(const QString& ASelected);

    // ---- While the data file chooser is open. The main window shows none of it before
    // the chooser closes, so nothing here is told.
    // The data folder and the name of its data file the settings hold.
    const QString& DatenPath() const;
    const QString& DatendateiName() const;
    // The chooser opens: the data folder is read again; when the current data file
    // changed on disk meanwhile, the version the program knew becomes an undo step.
    void RefreshFolder(const QString& ASelected);
    // The user switched to data folder AFolder (with its trailing "/"): its data files are
    // read (an error is left in Daten().LastErrorString). The data file with full path
    // AKept stays the settings' data file when it lies in that folder.
    void SwitchFolder(const QString& AFolder, const QString& AKept);
    // The editor saved data file AIndex: it is read again and marked as updated; the
    // version before becomes an undo step when AUndoStep. AIndex is its place afterwards.
    TReloadStatus ReloadEdited(int& AIndex, bool AUndoStep, const QString& ASelected,
                               QString& AError);
    // Data file APath was deleted: it leaves the data folder, and the settings forget it
    // when it was theirs.
    void DropFile(const QString& APath);
    // The chooser closed, AChosen when with "O&K" and AName (a file name; empty: the
    // settings' one) chosen; the data folder and data file name it started with were
    // AOldPath and AOldName.
    void ChooserClosed(bool AChosen, const QString& AName, const QString& AOldPath,
                       const QString& AOldName);
signals:
    // Another data file became current, or the current one was replaced as a whole.
    void currentFileChanged();
    // Entry ARow of the result list now reads AText.
    void entryChanged(int ARow, const QString& AText);
    // AText joined the entries.
    void entryAdded(const QString& AText);
    // The entry of result list line ARow is gone.
    void entryRemoved(int ARow);
    // The current data file has a new title.
    void titelChanged(const QString& ATitel);
    // Whether a data file is current, and whether a change can be taken back, changed.
    // Told after the change that made the difference, whatever it was.
    void currentAvailableChanged(bool AAvailable);
    void undoAvailableChanged(bool AAvailable);
    // An undo step of kind AOption was taken back; ASelected was selected when it was
    // recorded.
    void undone(TUndoOptions AOption, const QString& ASelected);
    // The list of data files is about to change, and changed: the data folder was
    // switched or read again, or a data file joined, left or was read again. Told only for
    // what the data file chooser has done (the main window shows no list of them).
    void filesAboutToChange();
    void filesChanged();

private:
    // Tells currentAvailableChanged and undoAvailableChanged where they no longer hold;
    // the end of every change.
    void tellAvailability();
    TChangeResult save(TDatendatei& ADatendatei);
    TReloadStatus reload(int& AIndex, bool AUndoStep, const QString& ASelected, QString& AError);

    TSettings& FSettings;
    std::unique_ptr<TDaten> FDaten;
    bool FToldCurrent = false; // what was told last
    bool FToldUndo = false;
};

} // namespace Kelvaro
