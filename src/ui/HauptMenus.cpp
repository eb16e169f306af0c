/*
 * Builds the menu bar, the popup menus and their actions from two tables, words the shortcuts in
 * German for a line of key hints, and keeps the enabled state of the items current.
 * CreateHauptMenus reads the menu table before the item table, because items are added to menus
 * that must already exist. The actions start disabled; TMenuEnabling runs the step registered for
 * a menu when that menu is about to open, or when a key matches one of its shortcuts, since Qt
 * does not trigger a disabled action.
 */
#include "ui/HauptMenus.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace Kelvaro {
namespace {

using K = QKeySequence;

// Menu is a pointer to member: it says which field of THauptMenus receives the created menu. With
// Popup set, the menu stays out of the bar and Caption is not used.
struct TMenuDef {
    QMenu* THauptMenus::*Menu;
    const char* Name;
    const char16_t* Caption;
    bool Popup;
};

// A row with a null Action becomes a separator; only its Menu and Name are used then, not Caption
// or Keys.
struct TItemDef {
    QMenu* THauptMenus::*Menu;
    QAction* THauptMenus::*Action; // null for a separator
    const char* Name;
    const char16_t* Caption;
    K Keys;
};

// The order of the rows is the order in the menu bar. A menu named in Items needs its row here, or
// there is nothing to add the items to.
const TMenuDef Menus[] = {
    {&THauptMenus::MM_Datei, "MM_Datei", u"&Datei", false},
    {&THauptMenus::MM_Aktionen, "MM_Aktionen", u"A&ktionen", false},
    {&THauptMenus::MM_Ansicht, "MM_Ansicht", u"&Ansicht", false},
    {&THauptMenus::MM_Einstellungen, "MM_Einstellungen", u"&Einstellungen", false},
    {&THauptMenus::MM_Hilfe, "MM_Hilfe", u"&Hilfe", false},
    {&THauptMenus::PopupMenu_LB_Liste, "PopupMenu_LB_Liste", u"", true},
    {&THauptMenus::PopupMenu_ST_Titel, "PopupMenu_ST_Titel", u"", true},
};

// The order of the rows is the order within each menu. An F key in brackets in a caption is only
// text: the row of "Gehe zu &Titel (F2)" registers Ctrl+T and not F2. A key combination should
// stand in one row only, as Qt triggers neither of two enabled actions that share one in the same
// context.
const TItemDef Items[] = {
    {&THauptMenus::MM_Datei, &THauptMenus::MM_D_Datenordner, "MM_D_Datenordner",
     u"Daten&ordner öffnen...", K(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
    {&THauptMenus::MM_Datei, &THauptMenus::MM_D_Bearbeiten, "MM_D_Bearbeiten",
     u"&Bearbeite aktuell geladene Datendatei...", K(Qt::CTRL | Qt::SHIFT | Qt::Key_B)},
    {&THauptMenus::MM_Datei, &THauptMenus::MM_D_Neu, "MM_D_Neu", u"&Neue Datendatei erstellen...",
     K(Qt::CTRL | Qt::SHIFT | Qt::Key_N)},
    {&THauptMenus::MM_Datei, &THauptMenus::MM_D_Delete, "MM_D_Delete",
     u"&Lösche aktuell geladene Datendatei", K()},
    {&THauptMenus::MM_Datei, &THauptMenus::MM_D_Undo, "MM_D_Undo", u"Letzte Änderung &zurücksetzen",
     K(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
    {&THauptMenus::MM_Datei, nullptr, "MM_D_N1", u"-", K()},
    {&THauptMenus::MM_Datei, &THauptMenus::MM_D_DesktopLink, "MM_D_DesktopLink",
     u"Programm&verknüpfung auf dem Desktop", K()},
    {&THauptMenus::MM_Datei, &THauptMenus::MM_D_CloseFile, "MM_D_CloseFile", u"S&chließen",
     K(Qt::CTRL | Qt::Key_F4)},
    {&THauptMenus::MM_Datei, &THauptMenus::MM_D_Beenden, "MM_D_Beenden", u"&Beenden",
     K(Qt::ALT | Qt::Key_F4)},

    {&THauptMenus::MM_Aktionen, &THauptMenus::MM_K_GoTitel, "MM_K_GoTitel", u"Gehe zu &Titel (F2)",
     K(Qt::CTRL | Qt::Key_T)},
    {&THauptMenus::MM_Aktionen, &THauptMenus::MM_K_GoSuchfeld, "MM_K_GoSuchfeld",
     u"Gehe zu Such&feld (F3)", K(Qt::CTRL | Qt::Key_F)},
    {&THauptMenus::MM_Aktionen, &THauptMenus::MM_K_GoListe, "MM_K_GoListe",
     u"Gehe zu E&rgebnisse (F4)", K(Qt::CTRL | Qt::Key_R)},
    {&THauptMenus::MM_Aktionen, nullptr, "MM_K_N1", u"-", K()},
    {&THauptMenus::MM_Aktionen, &THauptMenus::MM_K_Notizen, "MM_K_Notizen", u"&Notizen (F5)...",
     K(Qt::CTRL | Qt::Key_N)},
    {&THauptMenus::MM_Aktionen, &THauptMenus::MM_K_Datendatei, "MM_K_Datendatei",
     u"&Datendatei und -ordner wählen (F8)...", K(Qt::CTRL | Qt::Key_D)},
    {&THauptMenus::MM_Aktionen, &THauptMenus::MM_K_Alle, "MM_K_Alle",
     u"A&lle Einträge anzeigen (F9)", K(Qt::CTRL | Qt::Key_L)},

    {&THauptMenus::MM_Ansicht, &THauptMenus::MM_A_BackFont, "MM_A_BackFont",
     u"&Schrifteinstellungen...", K()},

    {&THauptMenus::MM_Einstellungen, &THauptMenus::MM_E_SortList, "MM_E_SortList",
     u"&Ergebnisse sortieren", K()},
    {&THauptMenus::MM_Einstellungen, &THauptMenus::MM_E_CloseCheck, "MM_E_CloseCheck",
     u"Sicherheitsabfrage beim &Beenden des Programms", K()},
    {&THauptMenus::MM_Einstellungen, &THauptMenus::MM_E_SoundsEnabled, "MM_E_SoundsEnabled",
     u"&Sounds wiedergeben", K()},
    {&THauptMenus::MM_Einstellungen, &THauptMenus::MM_E_FoldSpelling, "MM_E_FoldSpelling",
     u"Schreibweisen &gleichsetzen (ä = ae, ß = ss, é = e)", K()},

    {&THauptMenus::MM_Hilfe, &THauptMenus::MM_H_Hilfe, "MM_H_Hilfe", u"&Hilfe...", K(Qt::Key_F1)},
    {&THauptMenus::MM_Hilfe, &THauptMenus::MM_H_Kurztasten, "MM_H_Kurztasten", u"&Kurztasten...",
     K()},
    {&THauptMenus::MM_Hilfe, &THauptMenus::MM_H_History, "MM_H_History", u"&Änderungen...", K()},
    {&THauptMenus::MM_Hilfe, &THauptMenus::MM_H_Mail, "MM_H_Mail", u"&Mail an den Programmierer...",
     K()},
    {&THauptMenus::MM_Hilfe, &THauptMenus::MM_H_Homepage, "MM_H_Homepage", u"Home&page...", K()},
    {&THauptMenus::MM_Hilfe, &THauptMenus::MM_H_Spenden, "MM_H_Spenden", u"&Spenden...", K()},
    {&THauptMenus::MM_Hilfe, &THauptMenus::MM_H_Update, "MM_H_Update", u"&Aktualisierung...", K()},
    {&THauptMenus::MM_Hilfe, &THauptMenus::MM_H_Info, "MM_H_Info", u"&Info", K()},

    {&THauptMenus::PopupMenu_LB_Liste, &THauptMenus::PM_Liste_Detail, "PM_Liste_Detail",
     u"&Detailansicht des Eintrags", K(Qt::Key_Space)},
    {&THauptMenus::PopupMenu_LB_Liste, &THauptMenus::PM_Liste_Bearbeiten, "PM_Liste_Bearbeiten",
     u"&Bearbeite Eintrag...", K()},
    {&THauptMenus::PopupMenu_LB_Liste, &THauptMenus::PM_Liste_Neu, "PM_Liste_Neu",
     u"&Neuer Eintrag...", K()},
    {&THauptMenus::PopupMenu_LB_Liste, &THauptMenus::PM_Liste_Delete, "PM_Liste_Delete",
     u"&Lösche Eintrag", K()},

    {&THauptMenus::PopupMenu_ST_Titel, &THauptMenus::PM_Titel_Bearbeiten, "PM_Titel_Bearbeiten",
     u"&Bearbeite Titel...", K()},
    {&THauptMenus::PopupMenu_ST_Titel, &THauptMenus::PM_Titel_New, "PM_Titel_New",
     u"&Verschiebe Titeltext zu Einträge und erstelle neuen Titel...", K()},
};

} // namespace

THauptMenus CreateHauptMenus(QMenuBar* ABar, QWidget* AOwner) {
    THauptMenus m;
    for (const TMenuDef& def : Menus) {
        // Popup menus belong to AOwner and the others to the bar, so the pointers in THauptMenus
        // own nothing.
        QMenu* menu =
            def.Popup ? new QMenu(AOwner) : ABar->addMenu(QString::fromUtf16(def.Caption));
        menu->setObjectName(QLatin1String(def.Name));
        m.*def.Menu = menu;
    }
    for (const TItemDef& def : Items) {
        // Relies on the loop above having filled this field.
        QMenu* menu = m.*def.Menu;
        if (!def.Action) {
            menu->addSeparator()->setObjectName(QLatin1String(def.Name));
            continue;
        }
        QAction* action = menu->addAction(QString::fromUtf16(def.Caption));
        action->setObjectName(QLatin1String(def.Name));
        if (!def.Keys.isEmpty())
            action->setShortcut(def.Keys);
        // A disabled action ignores its shortcut too, so an item does nothing until its enabled
        // state has been set.
        action->setEnabled(false);
        m.*def.Action = action;
    }
    // Qt flips the tick of a checkable action itself before it emits triggered, so a handler finds
    // the new state already set.
    for (QAction* check : {m.MM_E_SortList, m.MM_E_CloseCheck, m.MM_E_SoundsEnabled,
                           m.MM_E_FoldSpelling, m.MM_D_DesktopLink})
        check->setCheckable(true);
    return m;
}

// PortableText gives the English key names whatever the system language, so the replacements find
// their text: Ctrl+Shift+O becomes Strg+Umsch+O. An empty sequence gives an empty text.
QString GermanShortcutText(const QKeySequence& AKeys) {
    QString text = AKeys.toString(QKeySequence::PortableText);
    text.replace(QLatin1String("Ctrl+"), QLatin1String("Strg+"));
    text.replace(QLatin1String("Shift+"), QLatin1String("Umsch+"));
    return text;
}

// With entries and lines the result is "F3/Strg+F=Suchfeld; F4/Strg+R=Ergebnisse;
// F5/Strg+N=Notizen". The F keys are fixed text, while the second key is read from the action and
// follows a change in Items. AHasLines counts only when AHasEntries is true.
QString KeyHintsText(const THauptMenus& AMenus, bool AHasEntries, bool AHasLines) {
    const auto keys = [](const QAction* action) { return GermanShortcutText(action->shortcut()); };
    QStringList pieces;
    if (AHasEntries) {
        pieces << QStringLiteral("F3/%1=Suchfeld").arg(keys(AMenus.MM_K_GoSuchfeld));
        if (AHasLines)
            pieces << QStringLiteral("F4/%1=Ergebnisse").arg(keys(AMenus.MM_K_GoListe));
    } else {
        // Without entries the hint leads to the choice of a data file:
        // "F8/Strg+D=Datendatei/-ordner; F5/Strg+N=Notizen".
        pieces << QStringLiteral("F8/%1=Datendatei/-ordner").arg(keys(AMenus.MM_K_Datendatei));
    }
    pieces << QStringLiteral("F5/%1=Notizen").arg(keys(AMenus.MM_K_Notizen));
    return pieces.join(QStringLiteral("; "));
}

// As a child of the window it is freed with it. AWindow must not be null.
TMenuEnabling::TMenuEnabling(QWidget* AWindow) : QObject(AWindow), FWindow(AWindow) {
    FWindow->installEventFilter(this);
}

void TMenuEnabling::SetStep(QMenu* AMenu, std::function<void()> AStep) {
    // Connect copies the step before the next line moves it away; in the other order the menu
    // would be connected to an emptied function. A second call for the same menu adds a step and
    // does not replace the first.
    connect(AMenu, &QMenu::aboutToShow, this, AStep);
    FSteps.emplace_back(AMenu, std::move(AStep));
}

bool TMenuEnabling::eventFilter(QObject* AWatched, QEvent* AEvent) {
    // A key is offered as a possible shortcut to the focused control and on to its
    // parents before the shortcuts are matched; the window sees it when no control took
    // it: the moment to bring the items' enabled state up to date, once.
    if (AWatched != FWindow || AEvent->type() != QEvent::ShortcutOverride)
        return false;
    // The cast relies on the type check above: a ShortcutOverride event is a QKeyEvent.
    const QKeySequence keys(static_cast<QKeyEvent*>(AEvent)->keyCombination());
    for (const auto& [menu, step] : FSteps) {
        for (const QAction* action : menu->actions()) {
            if (!action->shortcut().isEmpty() && action->shortcut() == keys) {
                step();
                // Leaves only the inner loop: a step runs once per key however many items of its
                // menu match, and the remaining menus are still searched. Ctrl+L, for example,
                // matches MM_K_Alle and so runs the step set for MM_Aktionen.
                break;
            }
        }
    }
    // The filter only looks on; returning true would keep the event from the window.
    return false;
}

} // namespace Kelvaro
