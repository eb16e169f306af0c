#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QAction;
class QKeySequence;
class QMenu;
class QMenuBar;
class QWidget;

// The main window's menus and popup menus, built from one table of items (object name,
// caption, shortcut). Commands and tests reach the items through THauptMenus.
namespace Kelvaro {

struct THauptMenus {
    QMenu* MM_Datei = nullptr;
    QAction* MM_D_Datenordner = nullptr;
    QAction* MM_D_Bearbeiten = nullptr;
    QAction* MM_D_Neu = nullptr;
    QAction* MM_D_Delete = nullptr;
    QAction* MM_D_Undo = nullptr;
    QAction* MM_D_DesktopLink = nullptr;
    QAction* MM_D_CloseFile = nullptr;
    QAction* MM_D_Beenden = nullptr;

    QMenu* MM_Aktionen = nullptr;
    QAction* MM_K_GoTitel = nullptr;
    QAction* MM_K_GoSuchfeld = nullptr;
    QAction* MM_K_GoListe = nullptr;
    QAction* MM_K_Notizen = nullptr;
    QAction* MM_K_Datendatei = nullptr;
    QAction* MM_K_Alle = nullptr;

    QMenu* MM_Ansicht = nullptr;
    QAction* MM_A_BackFont = nullptr;

    QMenu* MM_Einstellungen = nullptr;
    QAction* MM_E_SortList = nullptr;
    QAction* MM_E_CloseCheck = nullptr;
    QAction* MM_E_SoundsEnabled = nullptr;
    QAction* MM_E_FoldSpelling = nullptr;

    QMenu* MM_Hilfe = nullptr;
    QAction* MM_H_Hilfe = nullptr;
    QAction* MM_H_Kurztasten = nullptr;
    QAction* MM_H_History = nullptr;
    QAction* MM_H_Mail = nullptr;
    QAction* MM_H_Homepage = nullptr;
    QAction* MM_H_Spenden = nullptr;
    QAction* MM_H_Update = nullptr;
    QAction* MM_H_Info = nullptr;

    QMenu* PopupMenu_LB_Liste = nullptr;
    QAction* PM_Liste_Detail = nullptr;
    QAction* PM_Liste_Bearbeiten = nullptr;
    QAction* PM_Liste_Neu = nullptr;
    QAction* PM_Liste_Delete = nullptr;

    QMenu* PopupMenu_ST_Titel = nullptr;
    QAction* PM_Titel_Bearbeiten = nullptr;
    QAction* PM_Titel_New = nullptr;
};

// Builds the main menu into ABar and the popup menus, owned by AOwner. Every item starts
// disabled until a command serves it.
THauptMenus CreateHauptMenus(QMenuBar* ABar, QWidget* AOwner);

// The German name of a shortcut as the key hints write it: "Strg+F", "Umsch+F10".
QString GermanShortcutText(const QKeySequence& AKeys);

// The key hints of the status bar, naming the shortcuts the menu items have now: where
// to search and where the results are when the data file has entries (the results only
// when the list shows lines), else where to choose a data file; the notes always.
QString KeyHintsText(const THauptMenus& AMenus, bool AHasEntries, bool AHasLines);

// The enabling steps of menus whose items' state is on disk (files and folders there or
// not), which no signal tells: a menu's step runs when the menu opens and before the
// shortcut of one of its items is dispatched, so a shortcut of an item the step disables
// does nothing. Items that follow the data controller need no step.
class TMenuEnabling : public QObject {
    Q_OBJECT

public:
    // Sees the keys that reach AWindow, the keys its controls left to the shortcuts.
    explicit TMenuEnabling(QWidget* AWindow);

    void SetStep(QMenu* AMenu, std::function<void()> AStep);

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    QWidget* FWindow;
    std::vector<std::pair<QMenu*, std::function<void()>>> FSteps;
};

} // namespace Kelvaro
