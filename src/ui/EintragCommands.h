#pragma once

#include "ui/HauptView.h"

#include <QString>

// The commands of the result list's and the title's popup menus: show an entry in full,
// edit it, add one, delete one, edit the title, and move the title into the entries under
// a new title. The data controller records each change for undo and saves it; the list
// shows it without a refill.
namespace Kelvaro {

struct TChangeResult;
struct THauptMenus;
class TMenuEnabling;

class TEintragCommands {
public:
    explicit TEintragCommands(const TCommandContext& AContext);

    // Connects the popup menus' items (AMenus and AEnabling are the window's and outlive
    // this object; AContext ends the connections).
    void Serve(const THauptMenus& AMenus, TMenuEnabling& AEnabling, QObject* AContext);

    // The result list's commands on the selected entry: show it in full, edit it, add
    // one, delete it.
    void Detail();
    void Edit();
    void New();
    void Delete();
    void PM_Titel_BearbeitenClick();
    void PM_Titel_NewClick();

    // Enter in the result list: shows the selected entry in full. Always consumed.
    void ListeEnter();

    // The enabling steps of the two popup menus.
    void PopupMenu_LB_ListePopup(const THauptMenus& AMenus) const;
    void PopupMenu_ST_TitelPopup(const THauptMenus& AMenus) const;

private:
    // The text of the result list's selected line, empty when none is selected.
    QString SelectedText() const;
    // Tells the user when the change could not be saved.
    void Report(const TChangeResult& AResult);

    TCommandContext C;
};

} // namespace Kelvaro
