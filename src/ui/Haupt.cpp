#include "ui/Haupt.h"

#include "app/SettingsIni.h"
#include "app/ZqUtils.h"
#include "app/gui/ZqUtilsGui.h"
#include "data/PathsC.h"
#include "data/SettingsC.h"
#include "speech/PlayerHelperC.h"
#include "speech/TolkSRD.h"
#include "ui/ErgebnisListe.h"
#include "ui/ErgebnisModel.h"
#include "ui/HauptLayout.h"
#include "ui/HauptMenus.h"
#include "ui/LineEditAccessible.h"
#include "ui/MessageBoxes.h"
#include "ui/StaticText.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>

namespace Kelvaro {
namespace {

const QString Caption = QString::fromUtf16(ProgramCaption);

QColor ColorFromBgr(std::int32_t value, const QColor& systemColor) {
    // Negative values name system colours; the platform's own colour stands in for them.
    if (value < 0)
        return systemColor;
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

std::int32_t BgrFromColor(const QColor& color) {
    return static_cast<std::int32_t>(color.red() | (color.green() << 8) | (color.blue() << 16));
}

} // namespace

QString GermanShortcutText(const QKeySequence& AKeys) {
    QString text = AKeys.toString(QKeySequence::PortableText);
    text.replace(QLatin1String("Ctrl+"), QLatin1String("Strg+"));
    text.replace(QLatin1String("Shift+"), QLatin1String("Umsch+"));
    return text;
}

// ---- Creation ----

TForm1_LF::TForm1_LF(TTolkSRD* ATolk, TSoundPlayer* APlayer, TMessageBoxes* ABoxes,
                     QWidget* AParent)
    : QMainWindow(AParent), FPlayer(APlayer ? APlayer : &DefaultSoundPlayer()),
      FBoxes(ABoxes ? ABoxes : &DefaultMessageBoxes()) {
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

    FLiveSearch = std::make_unique<TLiveSearch>(
        *FDaten, TLiveSearchControls{LE_Text, Btn_Suche, LB_Liste, FModel, ST_Status},
        TLiveSearchServices{*FPlayer, *FTolk, *FBoxes}, [this] { return FIsClosing; },
        [this] { UpdateKeyHints(); }, this);
    TimerDatendatei = new QTimer(this);
    TimerDatendatei->setObjectName(QStringLiteral("TimerDatendatei"));
    TimerDatendatei->setInterval(5);
    connect(TimerDatendatei, &QTimer::timeout, this, [this] { TimerDatendateiTimer(); });
    TimerEditorDlg = new QTimer(this);
    TimerEditorDlg->setObjectName(QStringLiteral("TimerEditorDlg"));
    TimerEditorDlg->setInterval(5);
    connect(TimerEditorDlg, &QTimer::timeout, this, [this] { TimerEditorDlgTimer(); });

    if (!SettingsPath.isEmpty() && !QDir(SettingsPath).exists())
        QDir().mkpath(SettingsPath); // a failure shows up later, when saving the settings
    PublishWindowCaption(this);
    ApplyFontAndColors();
}

TForm1_LF::~TForm1_LF() {
    TimerDatendatei->stop();
    TimerEditorDlg->stop();
    FLiveSearch.reset();
    // The list model refers to entry arrays of Daten: take them away first.
    FModel->Clear();
    if (FOwnTolk)
        FOwnTolk->Unload();
    FDaten.reset();
    if (!SettingsPath.isEmpty())
        QDir().rmdir(SettingsPath); // only an empty folder goes
}

void TForm1_LF::CreateControls() {
    FClient = new QWidget(this);
    FClient->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(FClient);
    FClient->installEventFilter(this);

    ST_Titel = new TStaticText(FClient);
    ST_Titel->setObjectName(QStringLiteral("ST_Titel"));
    ST_Titel->setContextMenuPolicy(Qt::CustomContextMenu);
    ST_Titel->installEventFilter(this);

    ST_Status = new TStaticText(FClient);
    ST_Status->setObjectName(QStringLiteral("ST_Status"));

    LE_TextLabel = new QLabel(FClient);
    LE_TextLabel->setObjectName(QStringLiteral("LE_TextLabel"));
    LE_TextLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LE_TextLabel->installEventFilter(this);
    LE_Text = new QLineEdit(FClient);
    LE_Text->setObjectName(QStringLiteral("LE_Text"));
    LE_Text->setMaxLength(32767 * 1024); // no practical limit
    LE_Text->setAlignment(Qt::AlignLeft);
    LE_TextLabel->setBuddy(LE_Text);
    LE_Text->installEventFilter(this);

    Btn_Suche = new QPushButton(FClient);
    Btn_Suche->setObjectName(QStringLiteral("Btn_Suche"));
    Btn_Suche->setEnabled(false);

    Lbl_Liste = new QLabel(FClient);
    Lbl_Liste->setObjectName(QStringLiteral("Lbl_Liste"));
    Lbl_Liste->setAlignment(Qt::AlignCenter);
    Lbl_Liste->installEventFilter(this);

    LB_Liste = new TErgebnisListe(FClient);
    LB_Liste->setObjectName(QStringLiteral("LB_Liste"));
    FModel = new TErgebnisModel(LB_Liste);
    LB_Liste->setModel(FModel);
    LB_Liste->setContextMenuPolicy(Qt::CustomContextMenu);
    LB_Liste->installEventFilter(this);
    Lbl_Liste->setBuddy(LB_Liste);

    Btn_Notizen = new QPushButton(FClient);
    Btn_Notizen->setObjectName(QStringLiteral("Btn_Notizen"));
    connect(Btn_Notizen, &QPushButton::clicked, this, [this] { RequestEditor(0); });
    Btn_Datendatei = new QPushButton(FClient);
    Btn_Datendatei->setObjectName(QStringLiteral("Btn_Datendatei"));
    connect(Btn_Datendatei, &QPushButton::clicked, this, [this] { RequestDatendatei(0); });
    Btn_Close = new QPushButton(FClient);
    Btn_Close->setObjectName(QStringLiteral("Btn_Close"));
    connect(Btn_Close, &QPushButton::clicked, this, [this] { close(); });

    for (QPushButton* button : {Btn_Suche, Btn_Notizen, Btn_Datendatei, Btn_Close})
        button->setAutoDefault(false);

    setTabOrder(ST_Titel, ST_Status);
    setTabOrder(ST_Status, LE_Text);
    setTabOrder(LE_Text, Btn_Suche);
    setTabOrder(Btn_Suche, LB_Liste);
    setTabOrder(LB_Liste, Btn_Notizen);
    setTabOrder(Btn_Notizen, Btn_Datendatei);
    setTabOrder(Btn_Datendatei, Btn_Close);

    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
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
        {m.MM_E_SortList, [this] { MM_E_SortListClick(); }},
        {m.MM_E_CloseCheck, [] { CloseCheck = !CloseCheck; }},
        {m.MM_E_SoundsEnabled, [] { SoundsEnabled = !SoundsEnabled; }},
    };
    for (const auto& [action, handler] : served) {
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, handler);
    }
    FMenuEnabling->SetStep(m.MM_Einstellungen, [this] { MM_EinstellungenClick(); });

    // Space opens the detail view only where the list has the focus.
    m.PM_Liste_Detail->setShortcutContext(Qt::WidgetShortcut);
    LB_Liste->addAction(m.PM_Liste_Detail);
    connect(LB_Liste, &QWidget::customContextMenuRequested, this, [this](QPoint pos) {
        FMenus.PopupMenu_LB_Liste->popup(LB_Liste->viewport()->mapToGlobal(pos));
    });
    connect(ST_Titel, &QWidget::customContextMenuRequested, this,
            [this](QPoint pos) { FMenus.PopupMenu_ST_Titel->popup(ST_Titel->mapToGlobal(pos)); });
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
    ST_Titel->clear();
    ST_Status->clear();
    LE_TextLabel->setText(QStringLiteral("&Finde:"));
    LE_Text->clear();
    LE_Text->setAccessibleName(StripAmpersands(LE_TextLabel->text()));
    Btn_Suche->setText(QStringLiteral("&Suche"));
    Lbl_Liste->setText(QStringLiteral("E&RGEBNISSE"));
    LB_Liste->setAccessibleName(QStringLiteral("Ergebnisse"));
    FModel->Clear();
    Btn_Notizen->setText(QStringLiteral("&Notizen"));
    Btn_Datendatei->setText(QStringLiteral("Da&ten"));
    Btn_Close->setText(QStringLiteral("&Beenden"));
    for (QPushButton* button : {Btn_Suche, Btn_Notizen, Btn_Datendatei, Btn_Close})
        button->setAccessibleName(StripAmpersands(button->text()));
    if (!StatusPanel) {
        StatusPanel = new QLabel(statusBar());
        StatusPanel->setObjectName(QStringLiteral("StatusBar1_Panel"));
        StatusPanel->setAlignment(Qt::AlignCenter);
        StatusPanel->setTextFormat(Qt::PlainText);
        statusBar()->addWidget(StatusPanel, 1);
    }
    StatusPanel->clear();
}

void TForm1_LF::SetCaption(const QString& ACaption) {
    if (windowTitle() != ACaption)
        setWindowTitle(ACaption);
}

// ---- Fonts, colours, layout ----

void TForm1_LF::SetMainFont(const QFont& AFont, const QColor& AColor) {
    FMainFont = AFont;
    FMainFontColor = AColor;
}

void TForm1_LF::SetBackColor(std::int32_t ABackColor) {
    FBackColor = ABackColor;
}

void TForm1_LF::ApplyFontAndColors() {
    const QColor back = ColorFromBgr(FBackColor, QPalette().color(QPalette::Base));
    auto paint = [&](QWidget* widget) {
        QPalette palette = widget->palette();
        for (QPalette::ColorRole role : {QPalette::Base, QPalette::Window})
            palette.setColor(role, back);
        for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText})
            palette.setColor(role, FMainFontColor);
        widget->setPalette(palette);
        widget->setFont(FMainFont);
    };
    for (QLabel* label : std::initializer_list<QLabel*>{ST_Titel, ST_Status, LE_TextLabel,
                                                        Lbl_Liste, StatusPanel}) {
        label->setAutoFillBackground(true);
        paint(label);
    }
    statusBar()->setAutoFillBackground(true);
    paint(statusBar());
    paint(LE_Text);
    paint(LB_Liste);
    // The selected line of a list without the focus is marked more quietly, so that it
    // is plain where the focus is.
    QPalette listPalette = LB_Liste->palette();
    const QColor quiet = back.lightness() > 128 ? back.darker(125) : back.lighter(160);
    listPalette.setColor(QPalette::Inactive, QPalette::Highlight, quiet);
    listPalette.setColor(QPalette::Inactive, QPalette::HighlightedText, FMainFontColor);
    LB_Liste->setPalette(listPalette);

    // Buttons take name, size and style of the font; their text colour stays the
    // platform's.
    for (QPushButton* button : {Btn_Suche, Btn_Notizen, Btn_Datendatei, Btn_Close}) {
        QFont font = button->font();
        font.setFamily(FMainFont.family());
        font.setPointSizeF(FMainFont.pointSizeF());
        font.setBold(FMainFont.bold());
        font.setItalic(FMainFont.italic());
        button->setFont(font);
    }

    QFont heading = FMainFont;
    heading.setPointSizeF(FMainFont.pointSizeF() + 1);
    heading.setBold(true);
    heading.setUnderline(true);
    Lbl_Liste->setFont(heading);
    ArrangeControls();
}

void TForm1_LF::ArrangeControls() {
    QStatusBar* bar = statusBar();
    bar->setFixedHeight(ControlHeight(bar->font(), bar));
    if (layout())
        layout()->activate();

    QPushButton* const buttons[] = {Btn_Suche, Btn_Notizen, Btn_Datendatei, Btn_Close};
    QString longest;
    for (QPushButton* button : buttons) {
        const QString caption = StripAmpersands(button->text());
        if (caption.size() > longest.size())
            longest = caption;
    }
    THauptMetrics m;
    m.ClientWidth = FClient->width();
    m.StatusBarTop = FClient->height();
    m.TitelHeight = ControlHeight(ST_Titel->font(), ST_Titel);
    m.StatusHeight = ControlHeight(ST_Status->font(), ST_Status);
    m.EditHeight = ControlHeight(LE_Text->font(), LE_Text);
    m.EditLabelWidth = LE_TextLabel->sizeHint().width();
    m.EditLabelHeight = LE_TextLabel->sizeHint().height();
    m.ButtonWidth = TextWidth(FMainFont, longest + QStringLiteral("MM"));
    m.ButtonHeight = ControlHeight(Btn_Suche->font(), Btn_Suche);
    m.ListeLabelHeight = Lbl_Liste->sizeHint().height();

    const THauptLayout l = ComputeHauptLayout(m);
    ST_Titel->setGeometry(l.ST_Titel);
    ST_Status->setGeometry(l.ST_Status);
    Btn_Suche->setGeometry(l.Btn_Suche);
    LE_Text->setGeometry(l.LE_Text);
    LE_TextLabel->setGeometry(l.EditLabel);
    Btn_Notizen->setGeometry(l.Btn_Notizen);
    Btn_Datendatei->setGeometry(l.Btn_Datendatei);
    Btn_Close->setGeometry(l.Btn_Close);
    Lbl_Liste->setGeometry(l.Lbl_Liste);
    LB_Liste->setGeometry(l.LB_Liste);
}

void TForm1_LF::FitToWorkArea() {
    QScreen* screen = this->screen();
    // A maximised window is sized and placed by the window manager; moving or resizing
    // it ourselves makes some managers (and Qt) forget that it is maximised.
    if (!screen || windowState() != Qt::WindowNoState)
        return;
    // A normal window fills the work area, frame included, so that its title bar is on
    // the screen. The frame is known only once the window manager has framed the
    // window: until then this runs again whenever the frame changes.
    FFittedFrame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize frame(FFittedFrame.left() + FFittedFrame.right(),
                      FFittedFrame.top() + FFittedFrame.bottom());
    resize(screen->availableGeometry().size() - frame);
    CenterOnWorkArea();
}

void TForm1_LF::CenterOnWorkArea() {
    QScreen* screen = this->screen();
    if (!screen || windowState() != Qt::WindowNoState)
        return;
    const QRect work = screen->availableGeometry();
    const QSize size = frameGeometry().size();
    move((work.width() - size.width()) / 2 + work.left(),
         (work.height() - size.height()) / 2 + work.top());
}

// ---- Showing a data file ----

void TForm1_LF::showEvent(QShowEvent* AEvent) {
    QMainWindow::showEvent(AEvent);
    if (FShown)
        return;
    FShown = true;
    if (QScreen* screen = this->screen())
        connect(screen, &QScreen::availableGeometryChanged, this, [this] { FitToWorkArea(); });
    FitToWorkArea();
    ApplyFontAndColors();

    const int index =
        DatendateiName.isEmpty() ? -1 : FDaten->FindDatendateiIndex(FileNamePart(DatendateiName));
    ShowDatendatei(index, true);
    UpdateKeyHints();
    ST_Titel->setFocus(Qt::OtherFocusReason);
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
    LE_Text->setReadOnly(datei.Count() == 0);
    Btn_Suche->setEnabled(!TrimText(LE_Text->text()).isEmpty() && !LE_Text->isReadOnly());
    SetTitelText(datei.Titel());
    UpdateStatus();
}

void TForm1_LF::SetTitelText(const QString& ATitel) {
    const QString text = TrimText(ATitel).isEmpty() ? QStringLiteral("(Kein Titel)") : ATitel;
    if (ST_Titel->text() != text) {
        ST_Titel->setText(text);
        ST_Titel->setAccessibleName(text);
    }
}

void TForm1_LF::UpdateKeyHints() {
    QStringList pieces;
    if (FDaten->Datendatei().Count() > 0) {
        pieces << QStringLiteral("F3/%1=Suchfeld")
                      .arg(GermanShortcutText(FMenus.MM_K_GoSuchfeld->shortcut()));
        if (FModel->Count() > 0)
            pieces << QStringLiteral("F4/%1=Ergebnisse")
                          .arg(GermanShortcutText(FMenus.MM_K_GoListe->shortcut()));
    } else {
        pieces << QStringLiteral("F8/%1=Datendatei/-ordner")
                      .arg(GermanShortcutText(FMenus.MM_K_Datendatei->shortcut()));
    }
    pieces
        << QStringLiteral("F5/%1=Notizen").arg(GermanShortcutText(FMenus.MM_K_Notizen->shortcut()));
    const QString hints = pieces.join(QStringLiteral("; "));
    if (StatusPanel->text() != hints) {
        StatusPanel->setText(hints);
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

QString TForm1_LF::SelectedText() const {
    const QModelIndex current = LB_Liste->currentIndex();
    if (!current.isValid() || !LB_Liste->selectionModel()->isSelected(current))
        return QString();
    return FModel->Text(current.row());
}

// ---- Commands and requests ----

void TForm1_LF::MM_K_GoTitelClick() {
    ST_Titel->setFocus(Qt::OtherFocusReason);
}

void TForm1_LF::MM_K_GoSuchfeldClick() {
    LE_Text->setFocus(Qt::OtherFocusReason);
    LE_Text->selectAll();
}

void TForm1_LF::MM_K_GoListeClick() {
    LB_Liste->setFocus(Qt::OtherFocusReason);
}

void TForm1_LF::MM_K_AlleClick() {
    FLiveSearch->ShowAll();
}

void TForm1_LF::MM_EinstellungenClick() {
    FMenus.MM_E_SortList->setChecked(SortList);
    FMenus.MM_E_CloseCheck->setChecked(CloseCheck);
    FMenus.MM_E_SoundsEnabled->setChecked(SoundsEnabled);
}

void TForm1_LF::MM_E_SortListClick() {
    SortList = !SortList;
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

// The data file chooser and the editor are not part of this window yet: their requests
// are taken and dropped, so that the keys and buttons that make them stay harmless.
void TForm1_LF::TimerDatendateiTimer() {
    TimerDatendatei->stop();
}

void TForm1_LF::TimerEditorDlgTimer() {
    TimerEditorDlg->stop();
}

// ---- Events ----

bool TForm1_LF::eventFilter(QObject* AWatched, QEvent* AEvent) {
    switch (AEvent->type()) {
    case QEvent::KeyPress:
        if (AWatched == LE_Text)
            return FLiveSearch->KeyPress(static_cast<QKeyEvent*>(AEvent));
        break;
    case QEvent::FocusIn:
        // The announcements are the controls' accessible names as well: a reader that
        // speaks those on its own (Orca) is not told a second time.
        if (AWatched == LB_Liste)
            FTolk->AnnounceFocus(QStringLiteral("Ergebnisse"));
        else if (AWatched == LE_Text)
            FTolk->AnnounceFocus(StripAmpersands(LE_TextLabel->text()));
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(AEvent)->button() != Qt::LeftButton)
            break;
        if (AWatched == LE_TextLabel)
            MM_K_GoSuchfeldClick();
        else if (AWatched == Lbl_Liste)
            MM_K_GoListeClick();
        else if (AWatched == ST_Titel)
            RequestDatendatei(0);
        break;
    case QEvent::Resize:
        if (AWatched == FClient && !FIsClosing && isVisible())
            ApplyFontAndColors();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(AWatched, AEvent);
}

bool TForm1_LF::event(QEvent* AEvent) {
    const bool result = QMainWindow::event(AEvent);
    if (!FShown || FIsClosing || windowState() != Qt::WindowNoState || !windowHandle())
        return result;
    switch (AEvent->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        // The window manager has framed the window (or changed its frame).
        if (windowHandle()->frameMargins() != FFittedFrame)
            FitToWorkArea();
        break;
    case QEvent::WindowStateChange:
        // Back from maximised to a place the window manager remembered from before it
        // knew the frame: the title bar may be off the screen.
        QTimer::singleShot(0, this, [this] {
            if (QScreen* screen = this->screen();
                screen && !screen->availableGeometry().contains(frameGeometry()))
                FitToWorkArea();
        });
        break;
    default:
        break;
    }
    return result;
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
    bool canClose = FAutoClose || !CloseCheck ||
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

bool TForm1_LF::LoadIni() {
    TWindowSettings window;
    const TDataFolderPlaces places{QCoreApplication::applicationDirPath() + u'/',
                                   GetSpecialFolderPath(CSIDL_PROFILE)};
    if (!LoadIniFile(IniFilePath(), window, places))
        return false;
    setWindowState(window.WindowState == 0 ? Qt::WindowNoState : Qt::WindowMaximized);
    QFont font(window.FontName);
    font.setPointSize(window.FontSize > 0 ? window.FontSize : 12);
    font.setBold(window.FontBold);
    FMainFontCharSet = window.FontCharSet;
    FMainFont = font;
    FMainFontColor = ColorFromBgr(window.FontColor, QPalette().color(QPalette::Text));
    FBackColor = window.BackColor;
    ApplyFontAndColors();
    return true;
}

bool TForm1_LF::SaveIni() {
    TWindowSettings window;
    window.WindowState = isMinimized() ? 1 : isMaximized() ? 2 : 0;
    window.BackColor = FBackColor;
    window.FontCharSet = FMainFontCharSet;
    window.FontColor = BgrFromColor(FMainFontColor);
    window.FontName = FMainFont.family();
    window.FontSize = FMainFont.pointSize();
    window.FontBold = FMainFont.bold();
    return SaveIniFile(IniFilePath(), window);
}

} // namespace Kelvaro
