#pragma once

#include "ui/EditorDlg.h"
#include "ui/HauptView.h"

// Keeps the window in step with changes made behind its back: by the editor (notes, a
// new data file, the whole current data file), and by other programs while the user was
// elsewhere.
namespace Kelvaro {

class TChangeWatch {
public:
    explicit TChangeWatch(const TCommandContext& AContext);

    // The data file chooser: at start (ATag 1) the first-start questions come first; the
    // chosen data file is shown, and the settings file written.
    void TimerDatendateiTimer(int ATag);
    // Opens the editor for AOption and applies what it saved.
    void TimerEditorDlgTimer(TEditorOptions AOption);
    // The user came back to the program: with the main window active (no dialog of the
    // program open), the current data file is read again when it changed on disk. The
    // first activation, at start, does nothing.
    void ApplicationActivate(bool AWindowActive);

    // Shows no data file.
    void ShowNone();
    // Shows data file AIndex; with a search text the search runs again and the list takes
    // the focus after its fill, else the title has it.
    void ShowFile(int AIndex, bool AClearUndo);

private:
    TCommandContext C;
    bool FIsRunning = false;
};

} // namespace Kelvaro
