#pragma once

#include "ui/EditorDlg.h"
#include "ui/HauptView.h"

// The commands that change data files behind the window's back: the data file chooser,
// the editor (notes, a new data file, the whole current data file), and the check for
// changes other programs made while the user was elsewhere. The data controller applies
// their results.
namespace Kelvaro {

// Why the data file chooser opens: the user asked for it, or the program started with no
// data file (the first-start questions come first then).
enum class TChooserStart { OnRequest, AtProgramStart };

class TChangeWatch {
public:
    explicit TChangeWatch(const TCommandContext& AContext);

    // The data file chooser: the chosen data file is shown, and the settings file written.
    void RunChooser(TChooserStart AStart);
    // Opens the editor for AOption and applies what it saved.
    void RunEditor(TEditorOptions AOption);
    // The user came back to the program: with the main window active (no dialog of the
    // program open), the current data file is read again when it changed on disk. The
    // first activation, at start, does nothing.
    void ApplicationActivate(bool AWindowActive);

private:
    // The text of the result list's selected line, empty when none is selected.
    QString SelectedText() const;

    TCommandContext C;
    bool FIsRunning = false;
};

} // namespace Kelvaro
