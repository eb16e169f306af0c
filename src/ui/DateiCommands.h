#pragma once

#include "ui/HauptView.h"

// The commands of the "Datei" menu that work on the data folder and the current data
// file: open the data folder, delete the current data file (keeping a ".del" copy),
// undo the last change, the desktop shortcut, close the data file; and the window's font.
namespace Kelvaro {

struct THauptMenus;
class TMenuEnabling;

class TMessageBoxes;

// Deletes a data file's file after copying it to its ".del" copy (on disk before the file
// goes), and its ".bak" copy; a file already gone counts as deleted. False, after the
// message in AOwner, when the file is still there.
bool DeleteDatendateiFile(const QString& APath, TMessageBoxes& ABoxes, QWidget* AOwner);

class TDateiCommands {
public:
    explicit TDateiCommands(const TCommandContext& AContext);

    // Connects the menu's items that work here (AMenus and AEnabling are the window's and
    // outlive this object; AContext ends the connections).
    void Serve(const THauptMenus& AMenus, TMenuEnabling& AEnabling, QObject* AContext);

    // The enabling step of the menu.
    void MM_DateiClick(const THauptMenus& AMenus) const;

    void MM_D_DatenordnerClick();
    void MM_D_DeleteClick();
    void MM_D_UndoClick();
    void MM_D_DesktopLinkClick();
    void MM_D_CloseFileClick();
    // The font and colours of the window, chosen in the font dialog.
    void MM_A_BackFontClick();

    // True when the user's or the all-users desktop shortcut exists.
    bool HasDesktopLink() const;

private:
    TCommandContext C;
};

} // namespace Kelvaro
