#pragma once

#include "app/SettingsIni.h"
#include "ui/DialogLook.h"
#include "ui/UiServices.h"

#include <QFont>
#include <QString>

#include <cstdint>

class QWidget;

// What the main window's command groups may ask of the window, and what they are given
// to work with. Command groups own no widgets: they ask the user, have the data controller
// make the change (the window follows its signals) and report a failure.
namespace Kelvaro {

class TDatenController;
class TDesktopOpener;
class TFolderBrowser;
struct TSettings;

class THauptView {
public:
    virtual ~THauptView() = default;

    // The selected line of the result list, -1 when none is selected, and the text of
    // line ARow.
    virtual int SelectedRow() const = 0;
    virtual QString RowText(int ARow) const = 0;
    // The focus goes to the title.
    virtual void FocusTitel() = 0;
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
    TDatenController& Controller; // the data folder, the current data file, the undo history
    TSettings& Settings;          // the program-wide settings and paths
    TUiServices Services;         // speech, sound, message boxes
    QWidget* Owner;               // the window that owns the dialogs and message boxes
    THauptView& View;
    TDesktopOpener& Desktop;  // folders, addresses and text files shown by the desktop
    TFolderBrowser& Browser;  // the folder dialog
    TDataFolderPlaces Places; // the program folder and the home folder

    // What a dialog opened now needs.
    TDialogEnv DialogEnv() const { return TDialogEnv{Owner, View.DialogLook(), Services}; }
};

} // namespace Kelvaro
