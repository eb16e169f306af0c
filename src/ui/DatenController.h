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
    // The data file chooser closed, AChosen when with a data file chosen; the data folder
    // and data file name it started with were AOldPath and AOldName.
    void ChooserClosed(bool AChosen, const QString& AOldPath, const QString& AOldName);
    // The user came back to the program: the current data file is read again when
    // another program changed it.
    void CheckOutsideChange(const QString& ASelected);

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
    // An undo step of kind AOption was taken back; ASelected was selected when it was
    // recorded.
    void undone(TUndoOptions AOption, const QString& ASelected);

private:
    TChangeResult save(TDatendatei& ADatendatei) const;

    TSettings& FSettings;
    std::unique_ptr<TDaten> FDaten;
};

} // namespace Kelvaro
