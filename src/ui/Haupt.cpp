/*
 * Runs the main window: it builds controls, menus and shortcuts and passes the work on to helper
 * objects for data, live search, view and commands. Menu items, function keys, buttons and one
 * event filter lead to the same few handlers, or to a queued request that opens the chooser or the
 * editor. The helpers share the window's settings, controller and services, so the constructor
 * makes them in order of need and the destructor starts with those that lean on others. Data is
 * first loaded when the window is first shown, and closing passes through one query that also
 * saves the settings.
 */
#include "ui/Haupt.h"

#include "app/SettingsIni.h"
#include "app/ZqUtils.h"
#include "app/gui/ZqUtilsGui.h"
#include "data/PathsC.h"
#include "speech/PlayerHelperC.h"
#include "speech/TolkSRD.h"
#include "ui/ButtonKeys.h"
#include "ui/ChangeWatch.h"
#include "ui/DateiCommands.h"
#include "ui/DatenAnsicht.h"
#include "ui/DatenController.h"
#include "ui/DesktopOpener.h"
#include "ui/EintragCommands.h"
#include "ui/ErgebnisListe.h"
#include "ui/ErgebnisListeAccessible.h"
#include "ui/ErgebnisModel.h"
#include "ui/FolderBrowser.h"
#include "ui/HauptControls.h"
#include "ui/HauptMenus.h"
#include "ui/HilfeCommands.h"
#include "ui/LineEditAccessible.h"
#include "ui/MessageBoxes.h"
#include "ui/StaticText.h"
#include "ui/WorkAreaPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>

#include <utility>

namespace Kelvaro {
namespace {

const QString Caption = QString::fromUtf16(ProgramCaption);

} // namespace

// ---- Creation ----

TForm1_LF::TForm1_LF(TSettings& ASettings, TTolkSRD* ATolk, TSoundPlayer* APlayer,
                     TMessageBoxes* ABoxes, TDesktopOpener* ADesktop, TFolderBrowser* ABrowser,
                     QWidget* AParent)
    : QMainWindow(AParent), FSettings(ASettings),
      FPlayer(APlayer ? APlayer : &DefaultSoundPlayer()),
      FBoxes(ABoxes ? ABoxes : &DefaultMessageBoxes()),
      FDesktop(ADesktop ? ADesktop : &DefaultDesktopOpener()),
      FBrowser(ABrowser ? ABrowser : &DefaultFolderBrowser()) {
    setObjectName(QStringLiteral("Form1_LF"));
    InstallLineEditAccessible();
#ifdef _WIN32
    InstallErgebnisListeAccessible();
#endif
    FMainFont = QFont();
    FController = std::make_unique<TDatenController>(FSettings);
    // Without a speech object handed in, the window makes one and owns it. Only that one is
    // unloaded in the destructor; one from outside is left to its owner.
    if (!ATolk) {
        FOwnTolk = std::make_unique<TTolkSRD>();
        ATolk = FOwnTolk.get();
    }
    FTolk = ATolk;
    FTolk->Load();

    // The order counts: CreateMenus() connects to the controls in C, and the event filter that
    // CreateControls() installs speaks through FTolk, which is therefore set above.
    CreateControls();
    CreateMenus();
    CreateShortcuts();
    setWindowTitle(Caption);
    SetHauptCaptions(C);

    FPlacement = new TWorkAreaPlacement(this);
    FLiveSearch = std::make_unique<TLiveSearch>(
        FSettings, FController->Daten(),
        TLiveSearchControls{C.LE_Text, C.Btn_Suche, C.LB_Liste, C.Model, C.ST_Status},
        TUiServices{*FTolk, *FPlayer, *FBoxes}, this);
    // Is given the live search and the controller, so both have to exist by now.
    FAnsicht = std::make_unique<TDatenAnsicht>(*this, C, FMenus, *FController, *FLiveSearch);
    FEintrag = std::make_unique<TEintragCommands>(Context());
    FEintrag->Serve(FMenus, *FMenuEnabling, this);
    // Space opens the detail view only where the list has the focus (see the list's keys).
    FMenus.PM_Liste_Detail->setShortcutContext(Qt::WidgetShortcut);
    // A widget shortcut is matched only on widgets the action was added to; its place in the menu
    // does not tie it to the list.
    C.LB_Liste->addAction(FMenus.PM_Liste_Detail);
    FDatei = std::make_unique<TDateiCommands>(Context());
    FDatei->Serve(FMenus, *FMenuEnabling, this);
    // The look is fetched through a function, so it is read at the time of the call. Values passed
    // here would freeze the font and colours of the program start.
    FHilfe = std::make_unique<THilfeCommands>(Context(), [this] {
        return TUpdateLook{FMainFont, FFontColor, FBackColor};
    });
    FHilfe->Serve(FMenus, *FMenuEnabling, this);
    FChangeWatch = std::make_unique<TChangeWatch>(Context());
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                // Once the activation has settled: which window is active is known then.
                if (state == Qt::ApplicationActive)
                    QTimer::singleShot(0, this, [this] { ApplicationActivated(); });
            });

    PublishWindowCaption(this);
    ApplyFontAndColors();
}

TForm1_LF::~TForm1_LF() {
    // With the requests emptied, a queued call that still ran would find nothing to open.
    FChooserRequest.reset();
    FEditorRequest.reset();
    // The view was built on the live search and both on the controller, so they go in this order,
    // with the controller after them.
    FAnsicht.reset();
    FLiveSearch.reset();
    // The list model refers to entry arrays of Daten: take them away first.
    C.Model->Clear();
    if (FOwnTolk)
        FOwnTolk->Unload();
    FController.reset();
}

void TForm1_LF::CreateControls() {
    C = CreateHauptControls(this);
    // eventFilter() tells these widgets apart by pointer, and a case there works only for a widget
    // listed here. The casts give the list the one element type it needs.
    for (QWidget* watched :
         {C.Client, static_cast<QWidget*>(C.ST_Titel), static_cast<QWidget*>(C.LE_TextLabel),
          static_cast<QWidget*>(C.LE_Text), static_cast<QWidget*>(C.Lbl_Liste),
          static_cast<QWidget*>(C.LB_Liste)})
        watched->installEventFilter(this);
    connect(C.Btn_Notizen, &QPushButton::clicked, this, [this] { RequestEditor(eoNotizen); });
    connect(C.Btn_Datendatei, &QPushButton::clicked, this, [this] { RequestChooser(); });
    connect(C.Btn_Close, &QPushButton::clicked, this, [this] { close(); });
}

void TForm1_LF::CreateMenus() {
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    FMenus = CreateHauptMenus(menuBar(), this);
    FMenuEnabling = new TMenuEnabling(this);
    const THauptMenus& m = FMenus;
    // The close question and the sounds are plain switches that only flip their setting. Sorting
    // and spelling have handlers of their own, because they change what the list shows and need a
    // new search.
    const std::pair<QAction*, std::function<void()>> served[] = {
        {m.MM_D_Beenden, [this] { close(); }},
        {m.MM_K_GoTitel, [this] { MM_K_GoTitelClick(); }},
        {m.MM_K_GoSuchfeld, [this] { MM_K_GoSuchfeldClick(); }},
        {m.MM_K_GoListe, [this] { MM_K_GoListeClick(); }},
        {m.MM_K_Alle, [this] { MM_K_AlleClick(); }},
        {m.MM_K_Notizen, [this] { RequestEditor(eoNotizen); }},
        {m.MM_K_Datendatei, [this] { RequestChooser(); }},
        {m.MM_E_SortList, [this] { MM_E_SortListClick(); }},
        {m.MM_E_CloseCheck, [this] { FSettings.CloseCheck = !FSettings.CloseCheck; }},
        {m.MM_E_SoundsEnabled, [this] { FSettings.SoundsEnabled = !FSettings.SoundsEnabled; }},
        {m.MM_E_FoldSpelling, [this] { MM_E_FoldSpellingClick(); }},
    };
    // connect() copies each handler, so the table may end with this method.
    for (const auto& [action, handler] : served) {
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, handler);
    }
    FMenuEnabling->SetStep(m.MM_Einstellungen, [this] { MM_EinstellungenClick(); });
    // The editor's items of the "Datei" menu; the file commands serve the others.
    connect(m.MM_D_Bearbeiten, &QAction::triggered, this, [this] { RequestEditor(eoEdit); });
    connect(m.MM_D_Neu, &QAction::triggered, this, [this] { RequestEditor(eoNew); });

    // A scroll area reports this position in the coordinates of its viewport, so the viewport has
    // to map it. The title has no viewport and maps its own.
    connect(C.LB_Liste, &QWidget::customContextMenuRequested, this, [this](QPoint pos) {
        FMenus.PopupMenu_LB_Liste->popup(C.LB_Liste->viewport()->mapToGlobal(pos));
    });
    connect(C.ST_Titel, &QWidget::customContextMenuRequested, this,
            [this](QPoint pos) { FMenus.PopupMenu_ST_Titel->popup(C.ST_Titel->mapToGlobal(pos)); });
}

void TForm1_LF::CreateShortcuts() {
    // The focus keys act only without Ctrl, Alt and Shift: a shortcut of the bare key
    // does not match a key pressed with a modifier, so Ctrl+F3 goes on to the menus.
    const std::pair<Qt::Key, std::function<void()>> keys[] = {
        {Qt::Key_F2, [this] { MM_K_GoTitelClick(); }},
        {Qt::Key_F3, [this] { MM_K_GoSuchfeldClick(); }},
        {Qt::Key_F4, [this] { MM_K_GoListeClick(); }},
        {Qt::Key_F5, [this] { RequestEditor(eoNotizen); }},
        {Qt::Key_F8, [this] { RequestChooser(); }},
        {Qt::Key_F9, [this] { MM_K_AlleClick(); }},
    };
    for (const auto& [key, handler] : keys) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        // The keys work from whichever control of this window has the focus, but not while a
        // dialog is the active window.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, handler);
    }
}

// ---- Fonts, colours, layout ----

void TForm1_LF::SetMainFont(const QFont& AFont, std::int32_t AFontColor) {
    FMainFont = AFont;
    FFontColor = AFontColor;
}

void TForm1_LF::SetBackColor(std::int32_t ABackColor) {
    FBackColor = ABackColor;
}

void TForm1_LF::SetFontAndColors(const QFont& AFont, std::int32_t AFontColor,
                                 std::int32_t ABackColor) {
    SetMainFont(AFont, AFontColor);
    SetBackColor(ABackColor);
    ApplyFontAndColors();
}

void TForm1_LF::ApplyFontAndColors() {
    // The colours stay as the settings file has them (a negative value names a system
    // colour) and become the platform's colours only here.
    ApplyHauptFontAndColors(C, FMainFont,
                            ColorFromBgr(FFontColor, QPalette().color(QPalette::Text)),
                            ColorFromBgr(FBackColor, QPalette().color(QPalette::Base)));
}

// ---- Showing a data file ----

void TForm1_LF::showEvent(QShowEvent* AEvent) {
    QMainWindow::showEvent(AEvent);
    // Show events come again, for instance when a minimised window is restored, but the start work
    // below must run once.
    if (FShown)
        return;
    // Set before the work, so that a show event arriving during it does not start it again.
    FShown = true;
    FPlacement->Start();
    // The event filter ignores size changes while the window is hidden, so the look is applied
    // once more now that it is visible.
    ApplyFontAndColors();

    // If the settings lead to no data file, the chooser is requested; it opens only after this
    // event has ended.
    FController->ShowFromSettings();
    if (!FController->HasCurrent())
        RequestChooser(TChooserStart::AtProgramStart);
}

// ---- What the window shows of the data ----

void TForm1_LF::SetTitelText(const QString& ATitel) {
    FAnsicht->SetTitelText(ATitel);
}

int TForm1_LF::SelectedRow() const {
    return FAnsicht->SelectedRow();
}

int TForm1_LF::RowCount() const {
    return FAnsicht->RowCount();
}

QString TForm1_LF::RowText(int ARow) const {
    return FAnsicht->RowText(ARow);
}

void TForm1_LF::SelectRow(int ARow) {
    FAnsicht->SelectRow(ARow);
}

void TForm1_LF::PatchRow(int ARow, const QString& AText) {
    FAnsicht->PatchRow(ARow, AText);
}

void TForm1_LF::FocusTitel() {
    FAnsicht->FocusTitel();
}

// ---- Live search ----

void TForm1_LF::RequestFill(TFillFocus AFocus) {
    FLiveSearch->RequestFill(AFocus);
}

bool TForm1_LF::IsShiftPressed() const {
    return FLiveSearch->IsShiftPressed();
}

// Converts the stored values just as ApplyFontAndColors() does, so dialogs match the window. The
// result is a snapshot: a dialog opened after a font change needs a new call.
TDialogLook TForm1_LF::DialogLook() const {
    return TDialogLook{FMainFont, ColorFromBgr(FFontColor, QPalette().color(QPalette::Text)),
                       ColorFromBgr(FBackColor, QPalette().color(QPalette::Base))};
}

// Dereferences the controller and the speech object, so both must be set before the first call, as
// the constructor sees to.
TCommandContext TForm1_LF::Context() {
    return TCommandContext{*FController, FSettings, TUiServices{*FTolk, *FPlayer, *FBoxes},
                           this,         *this,     *FDesktop,
                           *FBrowser,    Places()};
}

void TForm1_LF::PopupForKeyboard(QMenu* AMenu, QWidget* AControl) {
    QPoint at(0, 0);
    QWidget* area = AControl;
    // A menu opened by key has no mouse position, so it goes below the current row: a row at y 40
    // with a height of 20 gives y 59 and stays readable. visualRect() counts in viewport
    // coordinates, hence the change of area. Without a visible current row the menu opens at the
    // top left corner.
    if (AControl == C.LB_Liste) {
        area = C.LB_Liste->viewport();
        const QRect current = C.LB_Liste->visualRect(C.LB_Liste->currentIndex());
        if (current.isValid())
            at = current.bottomLeft();
    }
    PopupFromKeyboard(*AMenu, *area, at);
}

// ---- Commands and requests ----

void TForm1_LF::MM_K_GoTitelClick() {
    FAnsicht->FocusTitel();
}

void TForm1_LF::MM_K_GoSuchfeldClick() {
    FAnsicht->FocusSuchfeld();
}

void TForm1_LF::MM_K_GoListeClick() {
    FAnsicht->FocusListe();
}

void TForm1_LF::MM_K_AlleClick() {
    FLiveSearch->ShowAll();
}

void TForm1_LF::MM_EinstellungenClick() {
    // The settings decide and the check marks only show them. The handlers flip the setting
    // without looking at the mark, so this step brings the marks in line again.
    FMenus.MM_E_SortList->setChecked(FSettings.SortList);
    FMenus.MM_E_CloseCheck->setChecked(FSettings.CloseCheck);
    FMenus.MM_E_SoundsEnabled->setChecked(FSettings.SoundsEnabled);
    FMenus.MM_E_FoldSpelling->setChecked(FSettings.FoldSpelling);
}

void TForm1_LF::MM_E_SortListClick() {
    // Flipped before the search starts, so that the new search runs under the new setting; the
    // fill is requested after it.
    FSettings.SortList = !FSettings.SortList;
    FLiveSearch->StartSearch();
    FLiveSearch->RequestFill(TFillFocus::Move);
}

void TForm1_LF::MM_E_FoldSpellingClick() {
    // The current search text is searched again at once, now by the other rule.
    FSettings.FoldSpelling = !FSettings.FoldSpelling;
    FLiveSearch->StartSearch();
    FLiveSearch->RequestFill(TFillFocus::Move);
}

// A dialog opens only once the event that asked for it has ended: run inside a key or menu
// event, its own event loop would run within that event. Requests made before then come
// to one, the last.

void TForm1_LF::RequestChooser(TChooserStart AStart) {
    // A value still waiting means a call is already in the event queue. A second request then only
    // replaces the value: two requests in a row post one call, which runs with the later start.
    const bool queued = FChooserRequest.has_value();
    FChooserRequest = AStart;
    if (!queued)
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The request is emptied before the dialog runs. Were it left set, a request made
                // during the dialog would see a call as still queued, post none and be lost. An
                // empty request, as closeEvent() leaves it, makes the call do nothing.
                if (const auto start = std::exchange(FChooserRequest, std::nullopt))
                    FChangeWatch->RunChooser(*start);
            },
            Qt::QueuedConnection);
}

void TForm1_LF::RequestEditor(TEditorOptions AOption) {
    // Works like RequestChooser(), but with a request of its own, so an editor request and a
    // chooser request do not overwrite each other.
    const bool queued = FEditorRequest.has_value();
    FEditorRequest = AOption;
    if (!queued)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (const auto option = std::exchange(FEditorRequest, std::nullopt))
                    FChangeWatch->RunEditor(*option);
            },
            Qt::QueuedConnection);
}

bool TForm1_LF::RequestPending() const {
    // True from the request until the queued call takes it, thus already false while the dialog is
    // open.
    return FChooserRequest || FEditorRequest;
}

void TForm1_LF::ApplicationActivated() {
    // Tells an activation of this window itself from one that lands in a dialog: the argument is
    // true only when this window is the active one and no modal dialog is open.
    FChangeWatch->ApplicationActivate(!QApplication::activeModalWidget() &&
                                      QApplication::activeWindow() == this);
}

// ---- Events ----

bool TForm1_LF::eventFilter(QObject* AWatched, QEvent* AEvent) {
    switch (AEvent->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(AEvent);
        // The live search sees each key press of the search field first, and its result decides:
        // true ends the event here, false lets the field handle the key.
        if (AWatched == C.LE_Text)
            return FLiveSearch->KeyPress(key);
        // Returning true keeps the key from the widget, which could otherwise act on it a second
        // time.
        if (IsPopupMenuKey(*key) && (AWatched == C.LB_Liste || AWatched == C.ST_Titel)) {
            PopupForKeyboard(AWatched == C.LB_Liste ? FMenus.PopupMenu_LB_Liste
                                                    : FMenus.PopupMenu_ST_Titel,
                             static_cast<QWidget*>(AWatched));
            return true;
        }
        // Qt calls the main key Return and the one on the number pad Enter; both count here.
        // Unlike Space below, they count with modifiers too.
        if (AWatched == C.LB_Liste &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            FEintrag->ListeEnter();
            return true;
        }
        // The list view takes Space for its selection before the detail item's shortcut
        // is matched: the key runs the item's command.
        if (AWatched == C.LB_Liste && key->key() == Qt::Key_Space &&
            key->modifiers() == Qt::NoModifier) {
            FEintrag->Detail();
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
        // The announcements are the controls' accessible names as well: a reader that
        // speaks those on its own (Orca) is not told a second time.
        if (AWatched == C.LB_Liste)
            FTolk->AnnounceFocus(QStringLiteral("Ergebnisse"));
        else if (AWatched == C.LE_Text)
            FTolk->AnnounceFocus(StripAmpersands(C.LE_TextLabel->text()));
        break;
    // Labels have no click signal, so the release of the left button stands for it. The event is
    // not consumed and still reaches the widget.
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(AEvent)->button() != Qt::LeftButton)
            break;
        if (AWatched == C.LE_TextLabel)
            MM_K_GoSuchfeldClick();
        else if (AWatched == C.Lbl_Liste)
            MM_K_GoListeClick();
        else if (AWatched == C.ST_Titel)
            RequestChooser();
        break;
    case QEvent::Resize:
        // Only the client area's size matters. Before the first show, showEvent() takes care of
        // the look, and once closing is agreed there is no point in a new layout.
        if (AWatched == C.Client && !FIsClosing && isVisible())
            ApplyFontAndColors();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(AWatched, AEvent);
}

// ---- Closing ----

void TForm1_LF::closeEvent(QCloseEvent* AEvent) {
    // On a refusal nothing has been stopped yet, so the window goes on as before.
    if (!FormCloseQuery()) {
        AEvent->ignore();
        return;
    }
    FIsClosing = true;
    // A call that is still queued then finds no request and opens no dialog for a window that is
    // closing; the editor's request is dropped below for the same reason.
    FChooserRequest.reset();
    FLiveSearch->StopFill();
    FEditorRequest.reset();
    AEvent->accept();
}

bool TForm1_LF::FormCloseQuery() {
    // The question is the last operand, so it appears only if this is no automatic close and the
    // setting asks for it.
    bool canClose = FAutoClose || !FSettings.CloseCheck ||
                    FBoxes->Confirm(this, QStringLiteral("Soll das Programm geschlossen werden?"));
    // An automatic close counts for one attempt. If the user stays after a failed save, the next
    // close asks again.
    FAutoClose = false;
    // The settings are saved only once closing is agreed. A failed save is put to the user even in
    // an automatic close, and the answer then replaces the earlier one.
    if (canClose && !SaveIni())
        canClose = FBoxes->WarningQuestion(
            this, QStringLiteral("Die Einstellungen konnten nicht gespeichert werden!\r"
                                 "Soll das Programm trotzdem geschlossen werden?"));
    return canClose;
}

void TForm1_LF::WMProgramClose() {
    // close() runs closeEvent() directly, where FormCloseQuery() reads this flag and clears it.
    FAutoClose = true;
    close();
}

void TForm1_LF::WMProgramSetFocus() {
    ForceForegroundWindow(this);
    // Open dialogs come to the front after their owner, so the one in use stays on top.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Leaves out menus and other top-level widgets, and dialogs that exist but are hidden.
        if (widget != this && widget->isVisible() && qobject_cast<QDialog*>(widget)) {
            widget->raise();
            widget->activateWindow();
        }
    }
}

} // namespace Kelvaro
