/*
 * Shows one line of text in a modal dialog, either to read an entry or to edit or create an entry
 * or title. ExecuteDetailDlg builds the dialog, runs it and hands back the text; the option given
 * at construction decides captions, read-only state and keys. Each time it is shown, fonts are
 * applied first, then the controls are measured and placed by ComputeDetailLayout, which works on
 * plain numbers and touches no widget. While editing, the first button is enabled only as long as
 * the text is not blank.
 */
#include "ui/DetailDlg.h"

#include "app/ZqUtils.h"
#include "app/gui/ZqUtilsGui.h"
#include "data/DatenHelperC.h"
#include "speech/TolkSRD.h"
#include "ui/ButtonKeys.h"
#include "ui/CaretKeepingEdit.h"
#include "ui/MessageBoxes.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

#include <array>
#include <exception>

namespace Kelvaro {
namespace {

// The second button has no field here, as it reads the same in all kinds.
struct TDetailCaptions {
    const char16_t* Dialog;
    const char16_t* Label;
    const char16_t* Button1;
};

// SetCaptions uses the value of TDetailOptions as the index, so the rows have to stay in the order
// of that enumeration.
const std::array<TDetailCaptions, 5> Captions = {{
    {u"Detailansicht des Eintrags", u"&Eintrag:", u"O&K"},
    {u"Bearbeite Titel", u"&Titel:", u"&Speichern"},
    {u"Neuer Titel", u"&Titel:", u"&Speichern"},
    {u"Bearbeite Eintrag", u"&Eintrag:", u"&Speichern"},
    {u"Neuer Eintrag", u"&Eintrag:", u"&Speichern"},
}};

// ASCII digits only; QChar::isDigit would accept the digits of other scripts too.
bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

} // namespace

// The dialog is as wide as the screen, and the field takes what the label leaves over. All
// positions are relative to the client area except Client, which is in screen coordinates.
TDetailLayout ComputeDetailLayout(const TDetailMetrics& M) {
    TDetailLayout l;
    const int clientWidth = M.Screen.width() - M.Frame.left() - M.Frame.right();
    const int editLeft = M.LabelWidth + DetailLabelSpacing + 10;
    l.Edit = QRect(editLeft, 10, clientWidth - editLeft - 10, M.EditHeight);
    l.Label = QRect(10, 10, M.LabelWidth, M.EditHeight);
    const int buttonTop = l.Edit.top() + l.Edit.height() + 10;
    l.Button2Visible = !M.Detail;
    if (M.Detail) {
        l.Button1 =
            QRect((clientWidth - M.ButtonWidth) / 2, buttonTop, M.ButtonWidth, M.ButtonHeight);
    } else {
        // Three equal gaps: with a client width of 1000 and buttons of 200 the gap is 200, the
        // buttons start at 200 and 600, and the second ends at 800.
        const int gap = (clientWidth - 2 * M.ButtonWidth) / 3;
        l.Button1 = QRect(gap, buttonTop, M.ButtonWidth, M.ButtonHeight);
        l.Button2 = QRect(2 * gap + M.ButtonWidth, buttonTop, M.ButtonWidth, M.ButtonHeight);
    }
    const int clientHeight = buttonTop + M.ButtonHeight + 10;

    const int width = M.Screen.width();
    const int height = clientHeight + M.Frame.top() + M.Frame.bottom();
    // A screen height of 1080 and a dialog height of 128 give 952 / 2 - 1 = 475. The lower bound
    // of 0 keeps the title bar on the screen when the dialog is taller than it.
    const int top = std::max(0, (M.Screen.height() - height) / 2 - 1);
    // As the width is that of the screen, this comes to -1 and is raised to 0.
    const int left = std::max(0, (M.Screen.width() - width) / 2 - 1);
    l.Client = QRect(M.Screen.left() + left + M.Frame.left(), M.Screen.top() + top + M.Frame.top(),
                     clientWidth, clientHeight);
    return l;
}

TDetailShown ShownWithCaretBeforeNumber(const QString& AText) {
    // The blank in front makes sure that a number at the very start has a blank before it, and the
    // one behind lets the loop look one character ahead.
    const QString t = u' ' + AText + u' ';
    TDetailShown shown;
    qsizetype end = t.size();
    while (end > 0 && t[end - 1].unicode() <= 0x20)
        --end;
    // The blank in front stays in the shown text, so the caret position counts it.
    shown.Text = t.left(end);
    // Counting from 1 as the rule does, p runs over every character but the last blank.
    for (qsizetype p = 1; p <= t.size() - 1; ++p) {
        const QChar c = t[p - 1];
        if (IsDigit(c) || (c == u'+' && IsDigit(t[p]))) {
            // The caret goes before the character that precedes the number. "Tel 12" becomes " Tel
            // 12", the 1 is found at p = 6, and caret 4 lies between "l" and the blank. For "12" p
            // is 2 and the caret 0. A plus sign directly before a digit belongs to the number.
            shown.Caret = static_cast<int>(std::max<qsizetype>(0, p - 2));
            break;
        }
    }
    return shown;
}

// ---- The dialog ----

TDetailDlg::TDetailDlg(const TDialogEnv& AEnv, TDetailOptions ADetailOption, const QString& AText)
    : QDialog(AEnv.Owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FDetailOption(ADetailOption), FEnv(AEnv) {
    setObjectName(QStringLiteral("DetailDlg"));
    LE_TextLabel = new QLabel(this);
    LE_TextLabel->setObjectName(QStringLiteral("LE_TextLabel"));
    LE_TextLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LE_TextLabel->setAutoFillBackground(true);
    LE_Text = new TCaretKeepingEdit(this);
    LE_Text->setObjectName(QStringLiteral("LE_Text"));
    // Has to come before setText, which would cut a longer text at QLineEdit's default limit of
    // 32767 characters.
    LE_Text->setMaxLength(32767 * 1024); // no practical limit
    LE_Text->setAlignment(Qt::AlignLeft);
    // The buddy makes the label's mnemonic move the focus to the field.
    LE_TextLabel->setBuddy(LE_Text);
    Button1 = new QPushButton(this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(this);
    Button2->setObjectName(QStringLiteral("Button2"));
    EnterPressesFocusedButton(*this);
    setTabOrder(LE_Text, Button1);
    setTabOrder(Button1, Button2);

    LE_Text->setText(AText);
    SetCaptions();
    LE_Text->setReadOnly(FDetailOption == doDetail);

    // The detail view's only button accepts too, so closing it that way gives Ok.
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(LE_Text, &QLineEdit::textChanged, this, [this] { TextChanged(); });
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(save, &QShortcut::activated, this, [this] { SaveKey(); });
    LE_Text->installEventFilter(this);
}

void TDetailDlg::SetCaptions() {
    const TDetailCaptions& c = Captions[static_cast<std::size_t>(FDetailOption)];
    setWindowTitle(QString::fromUtf16(c.Dialog));
    setAccessibleName(windowTitle());
    LE_TextLabel->setText(QString::fromUtf16(c.Label));
    LE_Text->setAccessibleName(StripAmpersands(LE_TextLabel->text()));
    Button1->setText(QString::fromUtf16(c.Button1));
    Button2->setText(QStringLiteral("&Abbrechen"));
    for (QPushButton* button : {Button1, Button2})
        button->setAccessibleName(StripAmpersands(button->text()));
}

QString TDetailDlg::NewText() const {
    // Blanks around the text never reach the caller, in line with TextChanged, which treats a text
    // of blanks as empty.
    return TrimText(LE_Text->text());
}

void TDetailDlg::showEvent(QShowEvent* AEvent) {
    // Done before the dialog appears, so that it comes up in its final size and place.
    ApplyFontAndColors();
    QDialog::showEvent(AEvent);
    LE_Text->setFocus(Qt::OtherFocusReason);
    if (FDetailOption == doDetail) {
        PlaceCaretBeforeNumber();
    } else {
        LE_Text->deselect();
        LE_Text->setCursorPosition(0);
    }
    // The constructor set the text before textChanged was connected, so the button's first state
    // has to be worked out here.
    TextChanged();
}

void TDetailDlg::ApplyFontAndColors() {
    for (QWidget* control : {static_cast<QWidget*>(LE_Text), static_cast<QWidget*>(LE_TextLabel)})
        PaintControl(control, FEnv.Look.MainFont, FEnv.Look.FontColor, FEnv.Look.BackColor);
    for (QPushButton* button : {Button1, Button2})
        ApplyButtonFont(button, FEnv.Look.MainFont);
    // Comes last because it measures the controls with the fonts just set.
    ArrangeControls();
}

void TDetailDlg::ArrangeControls() {
    const QString longest = LongestCaption({Button1, Button2});
    TDetailMetrics m;
    OwnerScreenAndFrame(FEnv, m.Screen, m.Frame);
    m.LabelWidth = LE_TextLabel->sizeHint().width();
    m.EditHeight = ControlHeight(LE_Text->font(), LE_Text);
    // Both buttons get the width of the longer caption, with the width of "MM" as margin.
    m.ButtonWidth = TextWidth(FEnv.Look.MainFont, longest + QStringLiteral("MM"));
    m.ButtonHeight = ControlHeight(Button1->font(), Button1);
    m.Detail = FDetailOption == doDetail;

    const TDetailLayout l = ComputeDetailLayout(m);
    LE_TextLabel->setGeometry(l.Label);
    LE_Text->setGeometry(l.Edit);
    Button1->setGeometry(l.Button1);
    Button2->setGeometry(l.Button2);
    Button2->setVisible(l.Button2Visible);
    setFixedSize(l.Client.size());
    // move() places the frame's corner, while Client starts inside the frame; hence the frame is
    // taken off again.
    move(l.Client.topLeft() - QPoint(m.Frame.left(), m.Frame.top()));
}

void TDetailDlg::PlaceCaretBeforeNumber() {
    const TDetailShown shown = ShownWithCaretBeforeNumber(LE_Text->text());
    LE_Text->setText(shown.Text);
    LE_Text->setCursorPosition(shown.Caret);
}

void TDetailDlg::TextChanged() {
    Button1->setEnabled(FDetailOption == doDetail || !TrimText(LE_Text->text()).isEmpty());
}

// Goes through the button, so Ctrl+S cannot save a blank text and beeps instead.
void TDetailDlg::SaveKey() {
    if (FDetailOption == doDetail)
        return;
    if (Button1->isEnabled())
        Button1->click();
    else
        FEnv.Services.Boxes.Beep();
}

void TDetailDlg::keyPressEvent(QKeyEvent* AEvent) {
    // In the detail view the one button is the cancel button as well.
    if (FDetailOption == doDetail && AEvent->key() == Qt::Key_Escape &&
        AEvent->modifiers() == Qt::NoModifier) {
        // Escape would otherwise reject; here it ends in the same Ok as the button. In the other
        // kinds QDialog handles the key.
        Button1->click();
        return;
    }
    QDialog::keyPressEvent(AEvent);
}

bool TDetailDlg::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AWatched == LE_Text) {
        // The focused field gets the key before the dialog does, so the space bar has to be caught
        // here to close the detail view.
        if (AEvent->type() == QEvent::KeyPress && FDetailOption == doDetail) {
            const auto* key = static_cast<QKeyEvent*>(AEvent);
            if (key->key() == Qt::Key_Space &&
                !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                Button1->click();
                return true;
            }
        } else if (AEvent->type() == QEvent::FocusIn) {
            // The field's accessible name says the same: a reader that speaks those on its
            // own is not told a second time. The window becoming active (as it does right
            // after it showed with the field focused) says nothing new about the field.
            if (static_cast<QFocusEvent*>(AEvent)->reason() != Qt::ActiveWindowFocusReason ||
                !FAnnounced)
                FEnv.Services.Tolk.AnnounceFocus(StripAmpersands(LE_TextLabel->text()));
            // Set at the first focus whatever its reason, so only later activations of the window
            // stay silent.
            FAnnounced = true;
        }
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

// ---- Running it ----

TModalResult ExecuteDetailDlg(const TDialogEnv& AEnv, TDetailOptions ADetailOption,
                              const QString& AText, QString& ANewText) {
    try {
        // exec() runs its own event loop, in which the owner may be destroyed and take the dialog
        // with it; QPointer then turns null.
        QPointer<TDetailDlg> dialog = new TDetailDlg(AEnv, ADetailOption, AText);
        const TModalResult result =
            dialog->exec() == QDialog::Accepted ? TModalResult::Ok : TModalResult::Cancel;
        if (!dialog) // its owner went away meanwhile
            return TModalResult::Cancel;
        // Cancel hands the original text back. When the owner took the dialog along, the return
        // above leaves ANewText as it was.
        ANewText = result == TModalResult::Ok ? dialog->NewText() : AText;
        delete dialog;
        return result;
    } catch (const std::exception&) {
        return TModalResult::None;
    }
}

void ShowDetail(const TDialogEnv& AEnv, const QString& AText) {
    QString ignored;
    // The result does not matter, as the text is read-only in this kind.
    ExecuteDetailDlg(AEnv, doDetail, AText, ignored);
}

} // namespace Kelvaro
