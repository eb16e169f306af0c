#pragma once

#include "app/SettingsIni.h"
#include "ui/DialogLook.h"
#include "ui/LiveSearch.h"
#include "ui/UiServices.h"

#include <QFont>
#include <QString>

#include <cstdint>

class QWidget;

// What the main window's command groups may ask of the window, and what they are given
// to work with. Command groups own no widgets: they work on the data folder, the settings
// and the services, and show their results through this narrow view.
namespace Kelvaro {

class TDaten;
class TDesktopOpener;
class TFolderBrowser;
struct TSettings;

class THauptView {
public:
    virtual ~THauptView() = default;

    // Makes data file AIndex of the data folder current (-1: none) and brings caption,
    // search field, title and status up to date.
    virtual void ShowDatendatei(int AIndex, bool AClearUndo) = 0;
    // Refills the result list once the current event has returned.
    virtual void RequestFill(TFillFocus AFocus) = 0;
    // The selected line of the result list, -1 when none is selected.
    virtual int SelectedRow() const = 0;
    // The number of lines of the result list, and the text of line ARow.
    virtual int RowCount() const = 0;
    virtual QString RowText(int ARow) const = 0;
    // Makes line ARow the selected and current line (-1: none) and shows it.
    virtual void SelectRow(int ARow) = 0;
    // Shows AText in line ARow of the result list without refilling it.
    virtual void PatchRow(int ARow, const QString& AText) = 0;
    // Adds a line at the end of the result list; removes line ARow.
    virtual void AppendRow(const QString& AText) = 0;
    virtual void RemoveRow(int ARow) = 0;
    // Empties the result list.
    virtual void ClearRows() = 0;
    // Lists every entry of the current data file at once, without a search, and selects
    // the one whose text is ASelect (case ignored), or else the first.
    virtual void ListAllEntries(const QString& ASelect) = 0;
    // The focus goes to the title or to the result list.
    virtual void FocusTitel() = 0;
    virtual void FocusListe() = 0;
    // Shows a title in the title line.
    virtual void SetTitelText(const QString& ATitel) = 0;
    // The search field takes text exactly when the current data file has entries; the
    // search button follows.
    virtual void UpdateSearchField() = 0;
    // Restarts the search over the current data file's entries.
    virtual void StartSearch() = 0;
    // The found and total counts, and the key hints, brought up to date.
    virtual void UpdateStatus() = 0;
    virtual void UpdateKeyHints() = 0;
    // True when the search field holds a text.
    virtual bool HasSearchText() const = 0;
    // Writes the settings file; false when that failed.
    virtual bool SaveIni() = 0;
    // The font and colours the dialogs take over.
    virtual TDialogLook DialogLook() const = 0;
    // The window's font and colours as the settings file keeps them ($00BBGGRR, negative
    // for a system colour), and giving it new ones, which every control shows at once.
    virtual QFont MainFont() const = 0;
    virtual std::int32_t FontColor() const = 0;
    virtual std::int32_t BackColor() const = 0;
    virtual void SetFontAndColors(const QFont& AFont, std::int32_t AFontColor,
                                  std::int32_t ABackColor) = 0;
};

struct TCommandContext {
    TDaten& Daten;        // the data folder with the current data file and the undo history
    TSettings& Settings;  // the program-wide settings and paths
    TUiServices Services; // speech, sound, message boxes
    QWidget* Owner;       // the window that owns the dialogs and message boxes
    THauptView& View;
    TDesktopOpener& Desktop;  // folders, addresses and text files shown by the desktop
    TFolderBrowser& Browser;  // the folder dialog
    TDataFolderPlaces Places; // the program folder and the home folder

    // What a dialog opened now needs.
    TDialogEnv DialogEnv() const { return TDialogEnv{Owner, View.DialogLook(), Services}; }
};

} // namespace Kelvaro
