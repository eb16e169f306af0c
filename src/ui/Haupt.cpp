#include "ui/Haupt.h"

#include "app/SettingsIni.h"
#include "app/ZqUtils.h"
#include "app/gui/ZqUtilsGui.h"
#include "data/PathsC.h"
#include "speech/PlayerHelperC.h"
#include "speech/TolkSRD.h"
#include "ui/ChangeWatch.h"
#include "ui/DateiCommands.h"
#include "ui/DesktopOpener.h"
#include "ui/EintragCommands.h"
#include "ui/ErgebnisListe.h"
#include "ui/ErgebnisModel.h"
#include "ui/FolderBrowser.h"
#include "ui/HauptControls.h"
#include "ui/HauptMenus.h"
#include "ui/HilfeCommands.h"
#include "ui/LineEditAccessible.h"
#include "ui/MessageBoxes.h"
#include "ui/ModalEndWatch.h"
#include "ui/StaticText.h"
#include "ui/WorkAreaPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>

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
    FMainFont = QFont();
    FDaten = std::make_unique<TDaten>([this] { return SelectedText(); });
    if (!ATolk) {
        FOwnTolk = std::make_unique<TTolkSRD>();
        ATolk = FOwnTolk.get();
    }
    FTolk = ATolk;
    FTolk->Load();

    CreateControls();
    CreateMenus();
    CreateShortcuts();
    SetCaptions();

    FPlacement = new TWorkAreaPlacement(this);
    FLiveSearch = std::make_unique<TLiveSearch>(
        FSettings, *FDaten,
        TLiveSearchControls{C.LE_Text, C.Btn_Suche, C.LB_Liste, C.Model, C.ST_Status},
        TUiServices{*FTolk, *FPlayer, *FBoxes}, [this] { return FIsClosing; },
        [this] { UpdateKeyHints(); }, this);
    FEintrag = std::make_unique<TEintragCommands>(Context());
    ServeEintragCommands();
    FDatei = std::make_unique<TDateiCommands>(Context());
    ServeDateiCommands();
    FChangeWatch = std::make_unique<TChangeWatch>(Context());
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                // Once the activation has settled: which window is active is known then.
                if (state == Qt::ApplicationActive)
                    QTimer::singleShot(0, this, [this] { ApplicationActivated(); });
            });
    // The key hints follow whatever a dialog changed.
    new TModalEndWatch([this] { UpdateKeyHints(); }, this);
    ServeHilfeCommands();
    TimerDatendatei = new QTimer(this);
    TimerDatendatei->setObjectName(QStringLiteral("TimerDatendatei"));
    TimerDatendatei->setInterval(5);
    connect(TimerDatendatei, &QTimer::timeout, this, [this] { TimerDatendateiTimer(); });
    TimerEditorDlg = new QTimer(this);
    TimerEditorDlg->setObjectName(QStringLiteral("TimerEditorDlg"));
    TimerEditorDlg->setInterval(5);
    connect(TimerEditorDlg, &QTimer::timeout, this, [this] { TimerEditorDlgTimer(); });

    if (!FSettings.SettingsPath.isEmpty() && !QDir(FSettings.SettingsPath).exists())
        QDir().mkpath(FSettings.SettingsPath); // a failure shows up later, when saving the settings
    PublishWindowCaption(this);
    ApplyFontAndColors();
}

TForm1_LF::~TForm1_LF() {
    TimerDatendatei->stop();
    TimerEditorDlg->stop();
    FLiveSearch.reset();
    // The list model refers to entry arrays of Daten: take them away first.
    C.Model->Clear();
    if (FOwnTolk)
        FOwnTolk->Unload();
    FDaten.reset();
    if (!FSettings.SettingsPath.isEmpty())
        QDir().rmdir(FSettings.SettingsPath); // only an empty folder goes
}

void TForm1_LF::CreateControls() {
    C = CreateHauptControls(this);
    for (QWidget* watched :
         {C.Client, static_cast<QWidget*>(C.ST_Titel), static_cast<QWidget*>(C.LE_TextLabel),
          static_cast<QWidget*>(C.LE_Text), static_cast<QWidget*>(C.Lbl_Liste),
          static_cast<QWidget*>(C.LB_Liste)})
        watched->installEventFilter(this);
    connect(C.Btn_Notizen, &QPushButton::clicked, this, [this] { RequestEditor(0); });
    connect(C.Btn_Datendatei, &QPushButton::clicked, this, [this] { RequestDatendatei(0); });
    connect(C.Btn_Close, &QPushButton::clicked, this, [this] { close(); });
}

void TForm1_LF::CreateMenus() {
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    FMenus = CreateHauptMenus(menuBar(), this);
    FMenuEnabling = new TMenuEnabling(this);
    const THauptMenus& m = FMenus;
    const std::pair<QAction*, std::function<void()>> served[] = {
        {m.MM_D_Beenden, [this] { close(); }},
        {m.MM_K_GoTitel, [this] { MM_K_GoTitelClick(); }},
        {m.MM_K_GoSuchfeld, [this] { MM_K_GoSuchfeldClick(); }},
        {m.MM_K_GoListe, [this] { MM_K_GoListeClick(); }},
        {m.MM_K_Alle, [this] { MM_K_AlleClick(); }},
        {m.MM_K_Notizen, [this] { RequestEditor(FMenus.MM_K_Notizen->data().toInt()); }},
        {m.MM_K_Datendatei, [this] { RequestDatendatei(0); }},
        {m.MM_E_SortList, [this] { MM_E_SortListClick(); }},
        {m.MM_E_CloseCheck, [this] { FSettings.CloseCheck = !FSettings.CloseCheck; }},
        {m.MM_E_SoundsEnabled, [this] { FSettings.SoundsEnabled = !FSettings.SoundsEnabled; }},
        {m.MM_E_FoldSpelling, [this] { MM_E_FoldSpellingClick(); }},
    };
    for (const auto& [action, handler] : served) {
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, handler);
    }
    FMenuEnabling->SetStep(m.MM_Einstellungen, [this] { MM_EinstellungenClick(); });

    connect(C.LB_Liste, &QWidget::customContextMenuRequested, this, [this](QPoint pos) {
        FMenus.PopupMenu_LB_Liste->popup(C.LB_Liste->viewport()->mapToGlobal(pos));
    });
    connect(C.ST_Titel, &QWidget::customContextMenuRequested, this,
            [this](QPoint pos) { FMenus.PopupMenu_ST_Titel->popup(C.ST_Titel->mapToGlobal(pos)); });
}

void TForm1_LF::ServeDateiCommands() {
    const THauptMenus& m = FMenus;
    const std::pair<QAction*, std::function<void()>> served[] = {
        {m.MM_D_Datenordner, [this] { FDatei->MM_D_DatenordnerClick(); }},
        {m.MM_D_Delete, [this] { FDatei->MM_D_DeleteClick(); }},
        {m.MM_D_Undo, [this] { FDatei->MM_D_UndoClick(); }},
        {m.MM_D_DesktopLink, [this] { FDatei->MM_D_DesktopLinkClick(); }},
        {m.MM_D_CloseFile, [this] { FDatei->MM_D_CloseFileClick(); }},
        {m.MM_D_Bearbeiten, [this] { RequestEditor(FMenus.MM_D_Bearbeiten->data().toInt()); }},
        {m.MM_D_Neu, [this] { RequestEditor(FMenus.MM_D_Neu->data().toInt()); }},
        {m.MM_A_BackFont, [this] { FDatei->MM_A_BackFontClick(); }},
    };
    for (const auto& [action, handler] : served)
        connect(action, &QAction::triggered, this, handler);
    FMenuEnabling->SetStep(m.MM_Datei, [this] { FDatei->MM_DateiClick(FMenus); });
    m.MM_A_BackFont->setEnabled(true);
}

void TForm1_LF::ServeHilfeCommands() {
    FHilfe = std::make_unique<THilfeCommands>(Context(), [this] {
        return TUpdateLook{FMainFont, FFontColor, FBackColor};
    });
    const THauptMenus& m = FMenus;
    for (QAction* action : {m.MM_H_Hilfe, m.MM_H_Kurztasten, m.MM_H_History})
        connect(action, &QAction::triggered, this, [this, action] {
            FHilfe->MM_H_HilfeKurztastenHistoryClick(action->data().toInt());
        });
    for (QAction* action : {m.MM_H_Mail, m.MM_H_Homepage, m.MM_H_Spenden})
        connect(action, &QAction::triggered, this,
                [this, action] { FHilfe->MM_H_MailHomepageSpendenClick(action->data().toInt()); });
    connect(m.MM_H_Update, &QAction::triggered, this, [this] { FHilfe->MM_H_UpdateClick(); });
    connect(m.MM_H_Info, &QAction::triggered, this, [this] { FHilfe->MM_H_InfoClick(); });
    FMenuEnabling->SetStep(m.MM_Hilfe, [this] { FHilfe->MM_HilfeClick(FMenus); });
}

void TForm1_LF::ServeEintragCommands() {
    const THauptMenus& m = FMenus;
    for (QAction* action :
         {m.PM_Liste_Detail, m.PM_Liste_Bearbeiten, m.PM_Liste_Neu, m.PM_Liste_Delete}) {
        connect(action, &QAction::triggered, this,
                [this, action] { FEintrag->PM_Liste_Clicks(action->data().toInt()); });
    }
    connect(m.PM_Titel_Bearbeiten, &QAction::triggered, this,
            [this] { FEintrag->PM_Titel_BearbeitenClick(); });
    connect(m.PM_Titel_New, &QAction::triggered, this, [this] { FEintrag->PM_Titel_NewClick(); });
    FMenuEnabling->SetStep(m.PopupMenu_LB_Liste,
                           [this] { FEintrag->PopupMenu_LB_ListePopup(FMenus); });
    FMenuEnabling->SetStep(m.PopupMenu_ST_Titel,
                           [this] { FEintrag->PopupMenu_ST_TitelPopup(FMenus); });
    // Space opens the detail view only where the list has the focus (see the list's keys).
    m.PM_Liste_Detail->setShortcutContext(Qt::WidgetShortcut);
    C.LB_Liste->addAction(m.PM_Liste_Detail);
}

void TForm1_LF::CreateShortcuts() {
    // The focus keys act only without Ctrl, Alt and Shift: a shortcut of the bare key
    // does not match a key pressed with a modifier, so Ctrl+F3 goes on to the menus.
    const std::pair<Qt::Key, std::function<void()>> keys[] = {
        {Qt::Key_F2, [this] { MM_K_GoTitelClick(); }},
        {Qt::Key_F3, [this] { MM_K_GoSuchfeldClick(); }},
        {Qt::Key_F4, [this] { MM_K_GoListeClick(); }},
        {Qt::Key_F5, [this] { RequestEditor(0); }},
        {Qt::Key_F8, [this] { RequestDatendatei(0); }},
        {Qt::Key_F9, [this] { MM_K_AlleClick(); }},
    };
    for (const auto& [key, handler] : keys) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, handler);
    }
}

void TForm1_LF::SetCaptions() {
    SetCaption(Caption);
    C.ST_Titel->clear();
    C.ST_Status->clear();
    C.LE_TextLabel->setText(QStringLiteral("&Finde:"));
    C.LE_Text->clear();
    C.LE_Text->setAccessibleName(StripAmpersands(C.LE_TextLabel->text()));
    C.Btn_Suche->setText(QStringLiteral("&Suche"));
    C.Lbl_Liste->setText(QStringLiteral("E&RGEBNISSE"));
    C.LB_Liste->setAccessibleName(QStringLiteral("Ergebnisse"));
    C.Model->Clear();
    C.Btn_Notizen->setText(QStringLiteral("&Notizen"));
    C.Btn_Datendatei->setText(QStringLiteral("Da&ten"));
    C.Btn_Close->setText(QStringLiteral("&Beenden"));
    for (QPushButton* button : {C.Btn_Suche, C.Btn_Notizen, C.Btn_Datendatei, C.Btn_Close})
        button->setAccessibleName(StripAmpersands(button->text()));
    C.StatusPanel->clear();
}

void TForm1_LF::SetCaption(const QString& ACaption) {
    if (windowTitle() != ACaption)
        setWindowTitle(ACaption);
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

void TForm1_LF::ArrangeControls() {
    ArrangeHauptControls(C, FMainFont);
}

void TForm1_LF::CenterOnWorkArea() {
    FPlacement->CenterOnWorkArea();
}

// ---- Showing a data file ----

void TForm1_LF::showEvent(QShowEvent* AEvent) {
    QMainWindow::showEvent(AEvent);
    if (FShown)
        return;
    FShown = true;
    FPlacement->Start();
    ApplyFontAndColors();

    const int index = FSettings.DatendateiName.isEmpty()
                          ? -1
                          : FDaten->FindDatendateiIndex(FileNamePart(FSettings.DatendateiName));
    ShowDatendatei(index, true);
    UpdateKeyHints();
    C.ST_Titel->setFocus(Qt::OtherFocusReason);
    RequestFill(TFillFocus::Leave);
    if (FDaten->DatendateiIndex < 0)
        RequestDatendatei(1);
}

void TForm1_LF::ShowDatendatei(int AIndex, bool AClearUndo) {
    FDaten->DatendateiIndex = AIndex;
    const TDatendatei& datei = FDaten->Datendatei();
    SetCaption(AIndex < 0 ? QStringLiteral("(Kein Name) - ") + Caption
                          : FileNamePart(datei.Filename()) + QStringLiteral(" - ") + Caption);
    if (AClearUndo)
        FDaten->ClearUndo();
    UpdateSearchField();
    SetTitelText(datei.Titel());
    UpdateStatus();
}

void TForm1_LF::SetTitelText(const QString& ATitel) {
    const QString text = TrimText(ATitel).isEmpty() ? QStringLiteral("(Kein Titel)") : ATitel;
    if (C.ST_Titel->text() != text) {
        C.ST_Titel->setText(text);
        C.ST_Titel->setAccessibleName(text);
    }
}

void TForm1_LF::UpdateSearchField() {
    C.LE_Text->setReadOnly(FDaten->Datendatei().Count() == 0);
    FLiveSearch->EnableSearchButton();
}

void TForm1_LF::UpdateKeyHints() {
    const QString hints =
        KeyHintsText(FMenus, FDaten->Datendatei().Count() > 0, C.Model->Count() > 0);
    if (C.StatusPanel->text() != hints) {
        C.StatusPanel->setText(hints);
        statusBar()->setAccessibleDescription(hints);
    }
}

// ---- Live search ----

void TForm1_LF::StartSearch() {
    FLiveSearch->StartSearch();
}

void TForm1_LF::UpdateStatus() {
    FLiveSearch->UpdateStatus();
}

void TForm1_LF::RequestFill(TFillFocus AFocus) {
    FLiveSearch->RequestFill(AFocus);
}

bool TForm1_LF::IsShiftPressed() const {
    return FLiveSearch->IsShiftPressed();
}

int TForm1_LF::SelectedRow() const {
    const QModelIndex current = C.LB_Liste->currentIndex();
    if (!current.isValid() || !C.LB_Liste->selectionModel()->isSelected(current))
        return -1;
    return current.row();
}

int TForm1_LF::RowCount() const {
    return C.Model->Count();
}

QString TForm1_LF::RowText(int ARow) const {
    return C.Model->Text(ARow);
}

void TForm1_LF::SelectRow(int ARow) {
    QItemSelectionModel* selection = C.LB_Liste->selectionModel();
    if (ARow < 0 || ARow >= C.Model->Count()) {
        selection->clear();
        return;
    }
    const QModelIndex index = C.Model->index(ARow);
    selection->setCurrentIndex(index,
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    C.LB_Liste->scrollTo(index);
}

void TForm1_LF::PatchRow(int ARow, const QString& AText) {
    C.Model->SetText(ARow, AText);
}

void TForm1_LF::ClearRows() {
    C.Model->Clear();
}

void TForm1_LF::ListAllEntries(const QString& ASelect) {
    FLiveSearch->ListAll(ASelect);
}

void TForm1_LF::FocusTitel() {
    MM_K_GoTitelClick();
}

void TForm1_LF::FocusListe() {
    MM_K_GoListeClick();
}

void TForm1_LF::AppendRow(const QString& AText) {
    C.Model->AppendText(AText);
}

void TForm1_LF::RemoveRow(int ARow) {
    C.Model->RemoveLine(ARow);
}

TDialogLook TForm1_LF::DialogLook() const {
    return TDialogLook{FMainFont, ColorFromBgr(FFontColor, QPalette().color(QPalette::Text)),
                       ColorFromBgr(FBackColor, QPalette().color(QPalette::Base))};
}

TCommandContext TForm1_LF::Context() {
    return TCommandContext{*FDaten,   FSettings, TUiServices{*FTolk, *FPlayer, *FBoxes},
                           this,      *this,     *FDesktop,
                           *FBrowser, Places()};
}

QString TForm1_LF::SelectedText() const {
    const int row = SelectedRow();
    return row < 0 ? QString() : C.Model->Text(row);
}

void TForm1_LF::PopupForKeyboard(QMenu* AMenu, QWidget* AControl) {
    QPoint at(0, 0);
    QWidget* area = AControl;
    if (AControl == C.LB_Liste) {
        area = C.LB_Liste->viewport();
        const QRect current = C.LB_Liste->visualRect(C.LB_Liste->currentIndex());
        if (current.isValid())
            at = current.bottomLeft();
    }
    AMenu->popup(area->mapToGlobal(at));
    // Opened from the keyboard, the menu starts on its first item, which the screen
    // reader reads.
    for (QAction* item : AMenu->actions()) {
        if (item->isEnabled() && !item->isSeparator()) {
            AMenu->setActiveAction(item);
            break;
        }
    }
}

// ---- Commands and requests ----

void TForm1_LF::MM_K_GoTitelClick() {
    C.ST_Titel->setFocus(Qt::OtherFocusReason);
}

void TForm1_LF::MM_K_GoSuchfeldClick() {
    C.LE_Text->setFocus(Qt::OtherFocusReason);
    C.LE_Text->selectAll();
}

void TForm1_LF::MM_K_GoListeClick() {
    C.LB_Liste->setFocus(Qt::OtherFocusReason);
}

void TForm1_LF::MM_K_AlleClick() {
    FLiveSearch->ShowAll();
}

void TForm1_LF::MM_EinstellungenClick() {
    FMenus.MM_E_SortList->setChecked(FSettings.SortList);
    FMenus.MM_E_CloseCheck->setChecked(FSettings.CloseCheck);
    FMenus.MM_E_SoundsEnabled->setChecked(FSettings.SoundsEnabled);
    FMenus.MM_E_FoldSpelling->setChecked(FSettings.FoldSpelling);
}

void TForm1_LF::MM_E_SortListClick() {
    FSettings.SortList = !FSettings.SortList;
    StartSearch();
    RequestFill(TFillFocus::Move);
}

void TForm1_LF::MM_E_FoldSpellingClick() {
    // The current search text is searched again at once, now by the other rule.
    FSettings.FoldSpelling = !FSettings.FoldSpelling;
    StartSearch();
    RequestFill(TFillFocus::Move);
}

void TForm1_LF::RequestDatendatei(int ATag) {
    TimerDatendateiTag = ATag;
    TimerDatendatei->start();
}

void TForm1_LF::RequestEditor(int ATag) {
    TimerEditorDlgTag = ATag;
    TimerEditorDlg->start();
}

void TForm1_LF::TimerDatendateiTimer() {
    TimerDatendatei->stop();
    FChangeWatch->TimerDatendateiTimer(TimerDatendateiTag);
}

void TForm1_LF::TimerEditorDlgTimer() {
    TimerEditorDlg->stop();
    FChangeWatch->TimerEditorDlgTimer(static_cast<TEditorOptions>(TimerEditorDlgTag));
}

void TForm1_LF::ApplicationActivated() {
    FChangeWatch->ApplicationActivate(!QApplication::activeModalWidget() &&
                                      QApplication::activeWindow() == this);
}

bool TForm1_LF::HasSearchText() const {
    return !C.LE_Text->text().isEmpty();
}

// ---- Events ----

bool TForm1_LF::eventFilter(QObject* AWatched, QEvent* AEvent) {
    switch (AEvent->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(AEvent);
        if (AWatched == C.LE_Text)
            return FLiveSearch->KeyPress(key);
        const bool menuKey = (key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier) ||
                             (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
        if (menuKey && (AWatched == C.LB_Liste || AWatched == C.ST_Titel)) {
            PopupForKeyboard(AWatched == C.LB_Liste ? FMenus.PopupMenu_LB_Liste
                                                    : FMenus.PopupMenu_ST_Titel,
                             static_cast<QWidget*>(AWatched));
            return true;
        }
        if (AWatched == C.LB_Liste &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            FEintrag->ListeEnter();
            return true;
        }
        // The list view takes Space for its selection before the detail item's shortcut
        // is matched.
        if (AWatched == C.LB_Liste && key->key() == Qt::Key_Space &&
            key->modifiers() == Qt::NoModifier) {
            FEintrag->PopupMenu_LB_ListePopup(FMenus);
            FMenus.PM_Liste_Detail->trigger();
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
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(AEvent)->button() != Qt::LeftButton)
            break;
        if (AWatched == C.LE_TextLabel)
            MM_K_GoSuchfeldClick();
        else if (AWatched == C.Lbl_Liste)
            MM_K_GoListeClick();
        else if (AWatched == C.ST_Titel)
            RequestDatendatei(0);
        break;
    case QEvent::Resize:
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
    if (!FormCloseQuery()) {
        AEvent->ignore();
        return;
    }
    FIsClosing = true;
    TimerDatendatei->stop();
    FLiveSearch->StopFill();
    TimerEditorDlg->stop();
    AEvent->accept();
}

bool TForm1_LF::FormCloseQuery() {
    bool canClose = FAutoClose || !FSettings.CloseCheck ||
                    FBoxes->Confirm(this, QStringLiteral("Soll das Programm geschlossen werden?"));
    FAutoClose = false;
    if (canClose && !SaveIni())
        canClose = FBoxes->WarningQuestion(
            this, QStringLiteral("Die Einstellungen konnten nicht gespeichert werden!\r"
                                 "Soll das Programm trotzdem geschlossen werden?"));
    return canClose;
}

void TForm1_LF::WMProgramClose() {
    FAutoClose = true;
    close();
}

void TForm1_LF::WMProgramSetFocus() {
    ForceForegroundWindow(this);
    // Open dialogs come to the front after their owner, so the one in use stays on top.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget != this && widget->isVisible() && qobject_cast<QDialog*>(widget)) {
            widget->raise();
            widget->activateWindow();
        }
    }
}

// ---- Settings file ----

TDataFolderPlaces TForm1_LF::Places() {
    return TDataFolderPlaces{QCoreApplication::applicationDirPath() + u'/',
                             GetSpecialFolderPath(CSIDL_PROFILE)};
}

bool TForm1_LF::LoadIni() {
    TWindowSettings window;
    const TDataFolderPlaces places = Places();
    if (!LoadIniFile(IniFilePath(FSettings), FSettings, window, places))
        return false;
    setWindowState(window.WindowState == 0 ? Qt::WindowNoState : Qt::WindowMaximized);
    QFont font(window.FontName);
    font.setPointSize(window.FontSize > 0 ? window.FontSize : 12);
    font.setBold(window.FontBold);
    FMainFontCharSet = window.FontCharSet;
    FMainFont = font;
    FFontColor = window.FontColor;
    FBackColor = window.BackColor;
    ApplyFontAndColors();
    return true;
}

bool TForm1_LF::SaveIni() {
    TWindowSettings window;
    window.WindowState = isMinimized() ? 1 : isMaximized() ? 2 : 0;
    window.BackColor = FBackColor;
    window.FontCharSet = FMainFontCharSet;
    window.FontColor = FFontColor;
    window.FontName = FMainFont.family();
    window.FontSize = FMainFont.pointSize();
    window.FontBold = FMainFont.bold();
    return SaveIniFile(IniFilePath(FSettings), FSettings, window);
}

} // namespace Kelvaro
