#pragma once

#include "ui/HauptView.h"

#include <QString>

// The commands of the result list's and the title's popup menus: show an entry in full,
// edit it, add one, delete one, edit the title, and move the title into the entries under
// a new title. Each change is recorded for undo, shown in the list without a refill and
// saved at once.
namespace Kelvaro {

class TDatendatei;
struct THauptMenus;

class TEintragCommands {
public:
    explicit TEintragCommands(const TCommandContext& AContext);

    // The result list's commands by the tag of their menu item: 0 detail, 1 edit, 2 new,
    // 3 delete.
    void PM_Liste_Clicks(int ATag);
    void PM_Titel_BearbeitenClick();
    void PM_Titel_NewClick();

    // Enter in the result list: shows the selected entry in full. Always consumed.
    void ListeEnter();

    // The enabling steps of the two popup menus.
    void PopupMenu_LB_ListePopup(const THauptMenus& AMenus) const;
    void PopupMenu_ST_TitelPopup(const THauptMenus& AMenus) const;

private:
    void Detail();
    void Edit();
    void New();
    void Delete();
    bool HasDatendatei() const;
    void Save(TDatendatei& ADatendatei);
    // The data files stay sorted by title; the current one stays current.
    void SortDaten();
    // A line just added at the end of the list becomes the selected one, and the search
    // field, the search and the counts follow the new entry.
    void ShowAddedEntry(const QString& AText);

    TCommandContext C;
};

} // namespace Kelvaro
