/*
 * Lets the user edit one text in a modal dialog and writes it back when the dialog is accepted.
 * ExecuteEditorDlg creates and runs the dialog; the constructor builds the controls before it
 * fills them, and each show measures them anew. Menu clicks and the menu's shortcuts pressed in
 * the text meet in PM_Re1_Clicks, and both buttons end in done(), where FormCloseQuery decides
 * whether accepting succeeds. Sorting takes a copy of the text to a second thread and comes back
 * through the event loop; meanwhile the read-only state of Re1 keeps edits and a second sort out.
 */
#include "ui/EditorDlg.h"

#include "app/ZqUtils.h"
#include "app/gui/ZqUtilsGui.h"
#include "data/DatendateiC.h"
#include "data/NotizenC.h"
#include "speech/TolkSRD.h"
#include "ui/ButtonKeys.h"
#include "ui/CaretKeepingEdit.h"
#include "ui/EditorText.h"
#include "ui/FindDlg.h"
#include "ui/LongTextEdit.h"
#include "ui/MessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <array>
#include <exception>
#include <utility>

namespace Kelvaro {
namespace {

// Indexed by TEditorOptions, so the order has to follow eoNotizen, eoNew, eoEdit.
const std::array<const char16_t*, 3> EditorCaptions = {u"Notizen", u"Neue Datendatei erstellen",
                                                       u"Bearbeite Datendatei"};

// Tag is the command number that PopupMenu_Re1Popup and PM_Re1_Clicks both switch on; a new item
// needs a case in each. A negative Tag is what makes CreatePopupMenu add a separator.
struct TPopupItem {
    const char* Name;
    const char16_t* Caption; // "-" for a separator
    QKeyCombination Keys;
    int Tag;
};

// The rows stand in menu order; the tags do not depend on it, so rows can move freely.
const TPopupItem PopupItems[] = {
    {"PM_Re1_Sort", u"&Einträge sortieren und duplikate entfernen", {}, 10},
    {"PM_Re1_N1", u"-", {}, -1},
    {"PM_Re1_Kopieren", u"&Kopieren", Qt::CTRL | Qt::Key_C, 4},
    {"PM_Re1_Ausschneiden", u"&Ausschneiden", Qt::CTRL | Qt::Key_X, 5},
    {"PM_Re1_Insert", u"E&infügen", Qt::CTRL | Qt::Key_V, 6},
    {"PM_Re1_AllesMarkieren", u"Alles &markieren", Qt::CTRL | Qt::Key_A, 7},
    {"PM_Re1_Delete", u"&Löschen", {}, 8},
    {"PM_Re1_Undo", u"&Rückgängig", Qt::CTRL | Qt::Key_Z, 9},
    {"PM_Re1_N2", u"-", {}, -1},
    {"PM_Re1_Suchen", u"&Suchen...", Qt::CTRL | Qt::Key_F, 2},
    {"PM_Re1_Weitersuchen", u"&Weitersuchen", QKeyCombination(Qt::Key_F3), 3},
    {"PM_Re1_N3", u"-", {}, -1},
    {"PM_Re1_Save", u"S&peichern und schließen", Qt::CTRL | Qt::Key_S, 0},
    {"PM_Re1_Close", u"S&chließen", Qt::CTRL | Qt::Key_F4, 1},
};

// Modifiers outside the mask, such as the keypad flag, are ignored; Ctrl+Shift+S does not pass as
// Ctrl+S.
bool IsCtrlOnly(const QKeyEvent* AEvent) {
    const Qt::KeyboardModifiers m =
        AEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    return m == Qt::ControlModifier;
}

} // namespace

// Works downwards from the title and upwards from the buttons; Re1 gets the height between.
// Example: a 1920 x 1080 screen gives a dialog of 1824 x 1026, and a frame of 8 left, right and
// below and 31 above leaves a client area of 1808 x 987.
TEditorLayout ComputeEditorLayout(const TEditorMetrics& M) {
    TEditorLayout l;
    const int width = M.Screen.width() * 95 / 100;
    const int height = M.Screen.height() * 95 / 100;
    const int clientWidth = width - M.Frame.left() - M.Frame.right();
    const int clientHeight = height - M.Frame.top() - M.Frame.bottom();
    const int buttonTop = clientHeight - M.ButtonHeight - 10;
    // The spare width is split into three gaps: left, between and right. With 1808 pixels and
    // buttons of 200 the gap is 469, so the buttons start at 469 and 1138; the pixel lost in the
    // division ends up on the right.
    const int gap = (clientWidth - 2 * M.ButtonWidth) / 3;
    l.Button1 = QRect(gap, buttonTop, M.ButtonWidth, M.ButtonHeight);
    l.Button2 = QRect(2 * gap + M.ButtonWidth, buttonTop, M.ButtonWidth, M.ButtonHeight);
    l.TitelVisible = !M.Notizen;
    const int titelLeft = M.TitelLabelWidth + 5 + 10;
    l.LE_Titel = QRect(titelLeft, 10, clientWidth - titelLeft - 10, M.EditHeight);
    l.TitelLabel = QRect(10, 10, M.TitelLabelWidth, M.EditHeight);
    // Without a title field the heading moves up to 10. With an EditHeight of 28 it otherwise
    // starts at 10 + 28 + 10 = 48.
    const int lblTop = l.TitelVisible ? l.LE_Titel.top() + l.LE_Titel.height() + 10 : 10;
    l.Lbl_Re1 = QRect(10, lblTop, clientWidth - 20, M.LblRe1Height);
    const int re1Top = lblTop + M.LblRe1Height + 5;
    l.Re1 = QRect(10, re1Top, clientWidth - 20, buttonTop - re1Top - 10);
    // Offsets within the screen, never negative: (1080 - 1026) / 2 - 1 = 26 from the top in the
    // example. The screen's own origin is added below, which matters on a second monitor.
    const int top = std::max(0, (M.Screen.height() - height) / 2 - 1);
    const int left = std::max(0, (M.Screen.width() - width) / 2 - 1);
    l.Frame = QRect(M.Screen.left() + left, M.Screen.top() + top, width, height);
    return l;
}

// ---- Creation ----

TEditorDlg::TEditorDlg(const TDialogEnv& AEnv, TEditorOptions AEditorOption,
                       const TEditorData& AData)
    : QDialog(AEnv.Owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FEditorOption(AEditorOption), FEnv(AEnv), FData(AData) {
    setObjectName(QStringLiteral("EditorDlg"));
    // Saving dereferences Retry without a check, so it must be set from here on.
    if (!FData.Retry)
        FData.Retry = std::make_shared<TRetryPolicy>(TRetryPolicy::Default());
    // The controls come first: the menu connects to Re1, and captions, fonts and colours are
    // written into existing widgets.
    CreateControls();
    CreatePopupMenu();
    SetCaptions();
    ApplyFontAndColors();

    QString text;
    switch (FEditorOption) {
    case eoNotizen:
        if (FData.Notizen)
            text = WithLineFeeds(FData.Notizen->NotizenText);
        break;
    case eoNew:
        LE_Titel->setText(QStringLiteral("Neuer Titel"));
        break;
    case eoEdit:
        if (FData.Datendatei) {
            LE_Titel->setText(FData.Datendatei->Titel());
            text = EditorTextOf(*FData.Datendatei);
        }
        break;
    }
    LE_Titel->setModified(false);
    ShowText(std::move(text));
}

// Destroying FSorting waits for a sort still running. The SortDone call it may have queued is then
// dropped, since Qt discards events posted to a destroyed object.
TEditorDlg::~TEditorDlg() = default;

void TEditorDlg::CreateControls() {
    LE_TitelLabel = new QLabel(this);
    LE_TitelLabel->setObjectName(QStringLiteral("LE_TitelLabel"));
    LE_TitelLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LE_Titel = new TCaretKeepingEdit(this);
    LE_Titel->setObjectName(QStringLiteral("LE_Titel"));
    // QLineEdit's default limit is 32767 characters; a longer title would be cut on loading and
    // then saved in its cut form.
    LE_Titel->setMaxLength(32767 * 1024);
    // The buddy receives the focus when the label's "&" letter is pressed with Alt.
    LE_TitelLabel->setBuddy(LE_Titel);
    Lbl_Re1 = new QLabel(this);
    Lbl_Re1->setObjectName(QStringLiteral("Lbl_Re1"));
    // One line of the file is one line on the screen: the reader reads entry by entry.
    Re1 = new TLongTextEdit(this);
    Re1->setObjectName(QStringLiteral("Re1"));
    Re1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the buttons instead of entering a tab character, so the keyboard can leave
    // the text.
    Re1->setTabChangesFocus(true);
    Re1->setContextMenuPolicy(Qt::CustomContextMenu);
    Lbl_Re1->setBuddy(Re1);
    Button1 = new QPushButton(this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button1->setDefault(true);
    EnterPressesFocusedButton(*this);
    setTabOrder(LE_Titel, Re1);
    setTabOrder(Re1, Button1);
    setTabOrder(Button1, Button2);

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(LE_Titel, &QLineEdit::textChanged, this, [this] { LE_TitelChange(); });
    // The labels are watched as well, because a click on one moves the focus to its field.
    for (QObject* watched : std::initializer_list<QObject*>{LE_Titel, LE_TitelLabel, Lbl_Re1, Re1})
        watched->installEventFilter(this);

    // The find window becomes a child of this dialog so that it stays usable while the dialog is
    // modal, and is destroyed with it. The flags are passed again because setParent without them
    // would turn it into an embedded widget.
    FindDialog1 = new TFindDlg(FEnv);
    FindDialog1->setParent(this, FindDialog1->windowFlags());
    connect(FindDialog1, &TFindDlg::Find, this, [this] { FindDialog1Find(); });
    connect(FindDialog1, &TFindDlg::Closed, this, [this] { RestoreActiveControl(); });

    TimerSort = new QTimer(this);
    TimerSort->setObjectName(QStringLiteral("TimerSort"));
    TimerSort->setSingleShot(true);
    connect(TimerSort, &QTimer::timeout, this, [this] { TimerSortTimer(); });
}

void TEditorDlg::CreatePopupMenu() {
    PopupMenu_Re1 = new QMenu(this);
    PopupMenu_Re1->setObjectName(QStringLiteral("PopupMenu_Re1"));
    for (const TPopupItem& item : PopupItems) {
        if (item.Tag < 0) {
            PopupMenu_Re1->addSeparator()->setObjectName(QLatin1String(item.Name));
            continue;
        }
        QAction* action = PopupMenu_Re1->addAction(QString::fromUtf16(item.Caption));
        action->setObjectName(QLatin1String(item.Name));
        action->setData(item.Tag);
        // An empty Keys entry is a default QKeyCombination, whose key is Key_unknown; such an item
        // gets no shortcut.
        if (item.Keys.key() != Qt::Key_unknown)
            action->setShortcut(QKeySequence(item.Keys));
        // Shown in the menu; the text field carries the keys out itself (Re1ShortCut).
        action->setShortcutContext(Qt::WidgetShortcut);
        // The tag is captured by value, as the loop variable is gone by the time the item is
        // clicked.
        connect(action, &QAction::triggered, this, [this, tag = item.Tag] { PM_Re1_Clicks(tag); });
        if (item.Tag == 10)
            PM_Re1_Sort = action;
    }
    connect(PopupMenu_Re1, &QMenu::aboutToShow, this, [this] { PopupMenu_Re1Popup(); });
    RetellFocusAfter(*PopupMenu_Re1);
    // Qt reports the position for a scroll area in viewport coordinates, hence the mapping from
    // the viewport and not from Re1.
    connect(Re1, &QWidget::customContextMenuRequested, this,
            [this](QPoint pos) { PopupMenu_Re1->popup(Re1->viewport()->mapToGlobal(pos)); });
}

void TEditorDlg::SetCaptions() {
    setWindowTitle(QString::fromUtf16(EditorCaptions[static_cast<std::size_t>(FEditorOption)]));
    setAccessibleName(windowTitle());
    LE_TitelLabel->setText(FEditorOption == eoNotizen ? QString() : QStringLiteral("&Titel:"));
    // Derived from the label just set, so the spoken name follows the visible caption; the label's
    // text has to be set first.
    LE_Titel->setAccessibleName(StripAmpersands(LE_TitelLabel->text()));
    Lbl_Re1->setText(FEditorOption == eoNotizen ? QStringLiteral("&NOTIZEN")
                                                : QStringLiteral("&EINTRÄGE"));
    Re1->setAccessibleName(StripAmpersands(Lbl_Re1->text()));
    Button1->setText(QStringLiteral("&Speichern"));
    Button2->setText(QStringLiteral("S&chließen"));
    for (QPushButton* button : {Button1, Button2})
        button->setAccessibleName(StripAmpersands(button->text()));
}

// ---- Showing ----

void TEditorDlg::ApplyFontAndColors() {
    const TDialogLook& look = FEnv.Look;
    for (QWidget* control :
         std::initializer_list<QWidget*>{LE_TitelLabel, LE_Titel, Lbl_Re1, Re1}) {
        // A QLabel does not fill its own background by default, so BackColor would not show on it.
        if (auto* label = qobject_cast<QLabel*>(control))
            label->setAutoFillBackground(true);
        PaintControl(control, look.MainFont, look.FontColor, look.BackColor);
    }
    for (QPushButton* button : {Button1, Button2})
        ApplyButtonFont(button, look.MainFont);
    // Has to follow the loop, which gives Lbl_Re1 the plain font. ArrangeControls later measures
    // the label with this heading font.
    QFont heading = look.MainFont;
    heading.setBold(true);
    heading.setUnderline(true);
    Lbl_Re1->setFont(heading);
}

// Measures the controls with their final fonts, so it relies on ApplyFontAndColors having run.
void TEditorDlg::ArrangeControls() {
    const QString longest = LongestCaption({Button1, Button2});
    TEditorMetrics m;
    OwnerScreenAndFrame(FEnv, m.Screen, m.Frame);
    m.Notizen = FEditorOption == eoNotizen;
    m.TitelLabelWidth = LE_TitelLabel->sizeHint().width();
    m.EditHeight = ControlHeight(LE_Titel->font(), LE_Titel);
    m.LblRe1Height = Lbl_Re1->sizeHint().height();
    // The two extra letters are the room around the longest caption; both buttons share this
    // width.
    m.ButtonWidth = TextWidth(FEnv.Look.MainFont, longest + QStringLiteral("MM"));
    m.ButtonHeight = ControlHeight(Button1->font(), Button1);

    const TEditorLayout l = ComputeEditorLayout(m);
    LE_TitelLabel->setGeometry(l.TitelLabel);
    LE_Titel->setGeometry(l.LE_Titel);
    LE_TitelLabel->setVisible(l.TitelVisible);
    LE_Titel->setVisible(l.TitelVisible);
    Lbl_Re1->setGeometry(l.Lbl_Re1);
    Re1->setGeometry(l.Re1);
    Button1->setGeometry(l.Button1);
    Button2->setGeometry(l.Button2);
    // Qt sizes a window without its frame but moves it by the frame's corner, so the frame is
    // taken off here and not in move(). In the example above 1824 x 1026 becomes 1808 x 987.
    setFixedSize(l.Frame.size().shrunkBy(m.Frame));
    move(l.Frame.topLeft());
}

void TEditorDlg::showEvent(QShowEvent* AEvent) {
    ArrangeControls();
    QDialog::showEvent(AEvent);
    if (FEditorOption == eoNotizen)
        Re1->setFocus(Qt::OtherFocusReason);
    else
        LE_Titel->setFocus(Qt::OtherFocusReason);
    // An empty title fires no textChanged while the constructor fills the field, so the state of
    // Button1 is settled here.
    LE_TitelChange();
    // The whole proposed title is selected, so typing replaces it.
    if (FEditorOption == eoNew)
        LE_Titel->selectAll();
}

void TEditorDlg::ShowText(QString AText) {
    try {
        Re1->setPlainText(std::move(AText));
    } catch (const std::exception&) {
        // Too long for the memory left: the dialog goes, as if it had not opened.
        FTextFailed = true;
        // Nothing can be typed into a field that lacks its text.
        Re1->setReadOnly(true);
        // The constructor calls this before exec() runs, when a direct reject would have no event
        // loop to end. The zero timer fires inside that loop, and ExecuteEditorDlg then returns
        // None because of FTextFailed.
        QTimer::singleShot(0, this, &QDialog::reject);
    }
}

// ---- Keys, focus, speech ----

void TEditorDlg::LE_TitelChange() {
    // A title of blanks alone blocks saving; the notes have no title and can always be saved.
    // Ctrl+S and the menu's save item go by this button's state, so the rule stands here alone.
    Button1->setEnabled(FEditorOption == eoNotizen || !TrimText(LE_Titel->text()).isEmpty());
}

void TEditorDlg::keyPressEvent(QKeyEvent* AEvent) {
    // Escape closes nothing here: the edits would be lost without a question.
    if (AEvent->key() == Qt::Key_Escape)
        return;
    // click() does nothing on a disabled button, so the beep tells the user that the key was
    // refused.
    if (IsCtrlOnly(AEvent) && AEvent->key() == Qt::Key_S) {
        if (Button1->isEnabled())
            Button1->click();
        else
            FEnv.Services.Boxes.Beep();
        return;
    }
    // In the text field this key is taken earlier by Re1ShortCut; this branch serves the other
    // controls.
    if (IsCtrlOnly(AEvent) && AEvent->key() == Qt::Key_F4) {
        Button2->click();
        return;
    }
    QDialog::keyPressEvent(AEvent);
}

bool TEditorDlg::Re1ShortCut(const QKeyEvent* AEvent) {
    const QKeySequence keys(AEvent->keyCombination());
    for (QAction* action : PopupMenu_Re1->actions()) {
        if (action->isSeparator() || action->shortcut().isEmpty() || action->shortcut() != keys)
            continue;
        // The items' states date from the last time the menu was opened. Without this refresh
        // Ctrl+X could be refused although text has been selected since.
        PopupMenu_Re1Popup();
        if (action->isEnabled() && action->isVisible())
            PM_Re1_Clicks(action->data().toInt());
        // Returning false would pass a disabled item's key on to the text field.
        return true;
    }
    return false;
}

bool TEditorDlg::eventFilter(QObject* AWatched, QEvent* AEvent) {
    switch (AEvent->type()) {
    case QEvent::ShortcutOverride:
        // The popup menu's keys go to the text field as key presses, ahead of its own.
        if (AWatched == Re1) {
            const QKeySequence keys(static_cast<QKeyEvent*>(AEvent)->keyCombination());
            for (const QAction* action : PopupMenu_Re1->actions()) {
                if (!action->shortcut().isEmpty() && action->shortcut() == keys) {
                    // Accepting the override makes Qt deliver the key as an ordinary KeyPress
                    // instead of matching it against shortcuts; the next case then answers it
                    // through Re1ShortCut.
                    AEvent->accept();
                    return true;
                }
            }
        }
        break;
    case QEvent::KeyPress:
        if (AWatched == Re1 && IsPopupMenuKey(*static_cast<QKeyEvent*>(AEvent))) {
            // Opened from the keyboard, the menu appears below the caret, not at the mouse.
            PopupFromKeyboard(*PopupMenu_Re1, *Re1->viewport(), Re1->cursorRect().bottomLeft());
            return true;
        }
        if (AWatched == Re1 && Re1ShortCut(static_cast<QKeyEvent*>(AEvent)))
            return true;
        break;
    case QEvent::FocusIn:
        // The announcements are the fields' accessible names too: a reader that speaks
        // those itself is not told twice.
        if (AWatched == LE_Titel)
            FEnv.Services.Tolk.AnnounceFocus(StripAmpersands(LE_TitelLabel->text()));
        else if (AWatched == Re1)
            FEnv.Services.Tolk.AnnounceFocus(StripAmpersands(Lbl_Re1->text()));
        break;
    case QEvent::MouseButtonRelease:
        if (AWatched == LE_TitelLabel)
            LE_Titel->setFocus(Qt::MouseFocusReason);
        else if (AWatched == Lbl_Re1)
            Re1->setFocus(Qt::MouseFocusReason);
        break;
    default:
        break;
    }
    // Focus and mouse events are only observed above, so the widgets still receive them.
    return QDialog::eventFilter(AWatched, AEvent);
}

// ---- The popup menu ----

void TEditorDlg::PopupMenu_Re1Popup() {
    // Runs before the menu opens and before a shortcut is carried out, so both obey the same
    // conditions.
    const QString& text = Re1->toPlainText();
    const bool hasText = !text.isEmpty();
    const bool selection = Re1->hasSelection();
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    for (QAction* action : PopupMenu_Re1->actions()) {
        // Separators carry no command number; -1 sends them to the default branch.
        switch (action->isSeparator() ? -1 : action->data().toInt()) {
        case 10:
            // Sorting is offered for data files, not for the notes. A text holding nothing above
            // U+0020, such as blank lines alone, has nothing to sort.
            action->setVisible(FEditorOption != eoNotizen);
            // Not while a sort runs: the text field is read-only until it has ended.
            action->setEnabled(!Re1->isReadOnly() &&
                               std::any_of(text.cbegin(), text.cend(),
                                           [](QChar c) { return c.unicode() > 0x20; }));
            break;
        case 4:
            action->setEnabled(selection);
            break;
        // No change while a sort runs.
        case 5:
        case 8:
            action->setEnabled(selection && !Re1->isReadOnly());
            break;
        case 6:
            action->setEnabled(clip && clip->hasText() && !Re1->isReadOnly());
            break;
        case 7:
        case 2:
            action->setEnabled(hasText);
            break;
        case 9:
            action->setEnabled(!Re1->isReadOnly() && Re1->isUndoAvailable());
            break;
        case 3:
            // Searching on repeats the find dialog's text, so there must be one.
            action->setEnabled(!FindDialog1->FindText().isEmpty());
            break;
        case 0:
            action->setEnabled(Button1->isEnabled());
            break;
        case 1:
            action->setEnabled(true);
            break;
        default:
            break;
        }
    }
}

void TEditorDlg::PM_Re1_Clicks(int ATag) {
    switch (ATag) {
    case 0:
        Button1->click();
        break;
    case 1:
        Button2->click();
        break;
    case 2:
        // Remembered before the find window takes the focus; RestoreActiveControl gives it back
        // after a search or when that window closes.
        MerkActiveControl = focusWidget();
        FindDialog1->show();
        FindDialog1->raise();
        FindDialog1->activateWindow();
        break;
    case 3:
        MerkActiveControl = focusWidget();
        FindDialog1Find();
        break;
    case 4:
        Re1->copy();
        break;
    case 5:
        Re1->cut();
        break;
    case 6:
        Re1->paste();
        break;
    case 7:
        Re1->selectAll();
        break;
    case 8:
        Re1->removeSelectedText();
        break;
    case 9:
        Re1->undo();
        break;
    case 10:
        // Locked at the click and not when the timer fires, so no edit slips in before the text is
        // copied. The lock also disables the sort item, which prevents a second sort. The timer
        // lets the click finish first.
        Re1->setReadOnly(true);
        TimerSort->start(1);
        break;
    default:
        break;
    }
}

// The text is copied into the thread's closure before the thread starts, so the worker touches no
// widget.
void TEditorDlg::TimerSortTimer() {
    TimerSort->stop();
    // The sort runs on another thread, and the window answers meanwhile. The text field
    // stays read-only until the sorted text is in place.
    FSorting = std::jthread([this, text = Re1->toPlainText()] {
        // Stays null when sorting throws, which SortDone takes as a failed sort.
        std::shared_ptr<const QString> sorted;
        // An exception leaving the thread's function would end the whole program.
        try {
            sorted = std::make_shared<const QString>(SortAndRemoveDuplicates(text));
        } catch (const std::exception&) {
            // the text stays as it was
        }
        // Queued to the dialog's own thread, because widgets may be changed there only. The shared
        // pointer hands the result over without copying the text.
        QMetaObject::invokeMethod(
            this, [this, sorted] { SortDone(sorted); }, Qt::QueuedConnection);
    });
}

void TEditorDlg::SortDone(std::shared_ptr<const QString> ASorted) {
    // Queuing this call was the thread's last step, so the wait is short.
    if (FSorting.joinable())
        FSorting.join();
    // Done after a failed sort too; the field would otherwise stay locked.
    Re1->setReadOnly(false);
    if (ASorted) {
        try {
            Re1->replaceAll(*ASorted); // one step to undo
        } catch (const std::exception&) {
            // Too long for the memory left: the text stays as it was.
        }
    }
}

// ---- Find ----

void TEditorDlg::FindDialog1Find() {
    // Serves both the find window's signal and "Weitersuchen", which reuses the text and options
    // last set there.
    const TFindOptions options = FindDialog1->Options();
    FindDialog1->hide();
    // The current selection is passed along as the place to search from; after a hit it is the
    // previous match.
    const qsizetype start = Re1->selectionStart();
    const qsizetype length = Re1->selectionEnd() - start;
    const QString find = TranslateFindText(FindDialog1->FindText());
    const qsizetype found = FindInText(Re1->toPlainText(), find, start, length, options);
    if (found >= 0) {
        // The selection has the length of the translated text; the typed one can be longer through
        // its escape sequences.
        Re1->setSelection(found, found + find.size());
    } else {
        // Decides between "not found" and "no further match". A downward search starting at 0, or
        // an upward one starting at the end, has covered the whole text; starting at 120 going
        // down, it has covered only the rest.
        const bool whole = options.Down ? start == 0 : start == Re1->toPlainText().size();
        FEnv.Services.Boxes.Information(
            this, whole ? QStringLiteral("Der Suchstring wurde nicht gefunden!")
                        : QStringLiteral("Keinen weiteren Suchstring gefunden!"));
    }
    RestoreActiveControl();
}

void TEditorDlg::RestoreActiveControl() {
    activateWindow();
    // The remembered control is a QPointer, null if nothing was remembered or the widget is gone.
    // A hidden control, like the title field for the notes, is passed over.
    if (MerkActiveControl && MerkActiveControl->isVisible() &&
        MerkActiveControl->focusPolicy() != Qt::NoFocus)
        MerkActiveControl->setFocus(Qt::OtherFocusReason);
}

// ---- The text ----

const QString& TEditorDlg::Text() const {
    return Re1->toPlainText();
}

// ---- Closing ----

void TEditorDlg::done(int AResult) {
    // accept() and reject() both arrive here. Returning without QDialog::done keeps exec()
    // running, so after a failed save the user still has the text; a rejected dialog closes
    // without saving.
    if (AResult == QDialog::Accepted && !FormCloseQuery())
        return;
    FindDialog1->hide();
    QDialog::done(AResult);
}

// Writes the trimmed title with the text as it stands; a result other than Saved counts as
// failure.
bool TEditorDlg::SaveDatendateiFile(const QString& AFilename) {
    return SaveDatendateiBody(AFilename, TrimText(LE_Titel->text()), Text(), *FData.Retry) ==
           SaveResult::Saved;
}

bool TEditorDlg::FormCloseQuery() {
    switch (FEditorOption) {
    case eoNew: {
        // Stored before saving because the error message names it. A failure clears it again, and
        // the next attempt asks for a name anew.
        FNewFilename = NextNewFilename(FData.DatenPath);
        if (SaveDatendateiFile(FNewFilename))
            return true;
        Re1->setFocus(Qt::OtherFocusReason);
        FEnv.Services.Boxes.Error(
            this, QStringLiteral("Die Datendatei \"%1\" konnte nicht erstellt werden!")
                      .arg(FNewFilename));
        FNewFilename.clear();
        return false;
    }
    case eoEdit: {
        const TDatendatei* d = FData.Datendatei;
        // With no data file, or with title and lines unchanged, nothing is written and the dialog
        // still closes as accepted.
        if (!d || (TrimText(LE_Titel->text()) == d->Titel() && SameLines(Text(), *d)))
            return true;
        if (SaveDatendateiFile(d->Filename()))
            return true;
        Re1->setFocus(Qt::OtherFocusReason);
        FEnv.Services.Boxes.Error(
            this, QStringLiteral("Die Datendatei \"%1\" konnte nicht gespeichert werden!")
                      .arg(d->Filename()));
        return false;
    }
    case eoNotizen: {
        TNotizen* notizen = FData.Notizen;
        // Compared after the same conversion that filled the editor, so untouched notes count as
        // unchanged whatever line ends they hold.
        if (!notizen || Text() == WithLineFeeds(notizen->NotizenText))
            return true;
        // SaveNotizen takes the notes object itself, so the new text must be in it before the
        // call. The old text is kept to undo this, so that a failed save leaves the notes in
        // memory as they were.
        const QString old = notizen->NotizenText;
        notizen->NotizenText = Text();
        if (SaveNotizen(*notizen, *FData.Retry))
            return true;
        notizen->NotizenText = old;
        Re1->setFocus(Qt::OtherFocusReason);
        FEnv.Services.Boxes.Error(this, notizen->NotizenError);
        return false;
    }
    }
    return true;
}

// ---- Running it ----

TModalResult ExecuteEditorDlg(const TDialogEnv& AEnv, TEditorOptions AEditorOption,
                              const TEditorData& AData, QString& ANewFilename) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The wait cursor shows before the text is read into the editor.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Override cursors form a stack, so restoring twice would remove one set elsewhere. This flag
    // lets the timer, the normal return and the exception path all ask for it while only the first
    // has an effect.
    bool cursorSet = true;
    const auto restoreCursor = [&cursorSet] {
        if (std::exchange(cursorSet, false))
            QApplication::restoreOverrideCursor();
    };
    try {
        // The owner deletes its child dialogs, possibly while exec() is still running. The
        // QPointer then turns null, and the function returns Cancel without touching ANewFilename.
        QPointer<TEditorDlg> dialog = new TEditorDlg(AEnv, AEditorOption, AData);
        // Fires once the dialog's event loop runs, so the wait cursor lasts until the editor is
        // up.
        QTimer::singleShot(0, dialog, restoreCursor);
        const TModalResult result =
            dialog->exec() == QDialog::Accepted ? TModalResult::Ok : TModalResult::Cancel;
        restoreCursor();
        if (!dialog)
            return TModalResult::Cancel;
        // Both values are read before the dialog is deleted. A text that did not fit ends in a
        // reject, so the flag has to outrank the Cancel in result.
        const bool failed = dialog->TextFailed();
        ANewFilename = dialog->NewFilename();
        delete dialog;
        return failed ? TModalResult::None : result;
    } catch (const std::exception&) {
        // Reached, for example, when memory runs out while the dialog is being built; without this
        // the wait cursor would remain.
        restoreCursor();
        return TModalResult::None;
    }
}

} // namespace Kelvaro
