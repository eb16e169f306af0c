/*
 * Lets the user choose a font face, size, boldness and the text and background colours, with a
 * preview line that follows the choice. The constructor creates and fills the controls and
 * connects their signals last; the geometry is computed when the dialog is shown, from sizes
 * measured then. Changes lead to UpdateEditTest, which reads the choice back from the controls
 * through NewFont, NewFontColor and NewBackColor. The size is held by both the field and the
 * up-down, which the size reactions bring together again. An event filter announces the watched
 * controls as they gain the focus.
 */
#include "ui/BackFontDlg.h"

#include "app/ZqUtils.h"
#include "app/gui/ZqUtilsGui.h"
#include "speech/TolkSRD.h"
#include "ui/ButtonKeys.h"
#include "ui/CaretKeepingEdit.h"
#include "ui/FontList.h"
#include "ui/FontListModel.h"
#include "ui/HauptControls.h"
#include "ui/MessageBoxes.h"
#include "ui/SizeEdit.h"
#include "ui/UpDown.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace Kelvaro {
namespace {

// A closed drop-down list is drawn like a button, so it takes the colours in those roles
// as well.
void PaintComboBox(QComboBox* ACombo, const QFont& AFont, const QColor& AText,
                   const QColor& ABack) {
    // The palette is read only after PaintControl has run, so whatever that set in it is kept and
    // the two button roles are added on top.
    PaintControl(ACombo, AFont, AText, ABack);
    QPalette palette = ACombo->palette();
    palette.setColor(QPalette::Button, ABack);
    palette.setColor(QPalette::ButtonText, AText);
    ACombo->setPalette(palette);
}

// Qt reports some families as private: they serve the system's own interface and are not meant to
// be offered to a user for choosing.
bool IsInstalledScreenFont(const QString& AFace) {
    return !QFontDatabase::isPrivateFamily(AFace);
}

// Tells "no number" apart from the number 0: toInt gives 0 for an empty text, for letters and for
// a value too large for an int, and only the flag shows that it failed. A sign is accepted, so
// "-5" gives -5 and the range has to be tested separately.
std::optional<int> WholeNumber(const QString& AText) {
    bool ok = false;
    const int value = AText.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Both limits count as valid. An empty field is not valid, because WholeNumber finds no number in
// it.
bool IsValidSize(const QString& AText) {
    const std::optional<int> value = WholeNumber(AText);
    return value && *value >= BackFontMinSize && *value <= BackFontMaxSize;
}

// Text here and Base below are the pair of roles for text fields. They come from the application's
// palette, so colours painted on this dialog's controls do not change them.
QColor TextColorOf(std::int32_t AColor) {
    return ColorFromBgr(AColor, QPalette().color(QPalette::Text));
}

QColor BackColorOf(std::int32_t AColor) {
    return ColorFromBgr(AColor, QPalette().color(QPalette::Base));
}

} // namespace

// ---- The layout ----

TBackFontLayout ComputeBackFontLayout(const TBackFontMetrics& M) {
    // Works from top to bottom for the heights and from left to right for the widths. The list is
    // six buttons high, and the preview, the button row and the margins follow below it. The width
    // of the dialog results from the size row to the right of the list, so everything that spans
    // the dialog is placed only after that row.
    constexpr int R = BackFontRand;
    TBackFontLayout l;
    l.LvFonts = QRect(R, R, M.ListWidth, M.ButtonHeight * 6);
    const int listRight = R + M.ListWidth;
    const int listBottom = R + l.LvFonts.height();

    // The preview gets room for several lines although it starts one line high, so that a larger
    // font can grow into it without reaching the buttons.
    const int previewTop = listBottom + 2 * R;
    l.PreviewRoom = BackFontPreviewLines * M.EditHeight;
    const int buttonTop = previewTop + l.PreviewRoom + 2 * R;
    const int clientHeight = buttonTop + M.ButtonHeight + R;

    // A third of the free height lies above the size row. With a list 180 high and a field 24
    // high, the row starts (180 - 24) / 3 = 52 below the top of the list.
    const int sizeTop = R + (l.LvFonts.height() - M.EditHeight) / 3;
    const int sizeLeft = listRight + R + M.SizeLabelWidth + BackFontLeer;
    l.SizeLabel = QRect(listRight + R, sizeTop, M.SizeLabelWidth, M.EditHeight);
    l.LeSize = QRect(sizeLeft, sizeTop, M.SizeWidth, M.EditHeight);
    l.UpDown1 = QRect(sizeLeft + M.SizeWidth, sizeTop, M.UpDownWidth, M.EditHeight);
    l.CbBold = QRect(l.UpDown1.left() + M.UpDownWidth + R, sizeTop, M.CheckWidth, M.CheckHeight);
    const int clientWidth = l.CbBold.left() + M.CheckWidth + R;

    // The colour lists fill the width from the list's right side to the right margin, so they end
    // flush with the check box above them.
    const int comboLeft = listRight + R;
    const int comboWidth = clientWidth - comboLeft - R;
    const int colorsTop = sizeTop + M.EditHeight + 2 * R;
    l.CoBoColors = QRect(comboLeft, colorsTop, comboWidth, M.ComboHeight);
    l.CoBoBackColors =
        QRect(comboLeft, colorsTop + M.ComboHeight + 2 * R, comboWidth, M.ComboHeight);

    l.EditTest = QRect(R, previewTop, clientWidth - 2 * R, M.EditHeight);
    // Equal gaps to the left of, between and to the right of the two buttons. With a client width
    // of 600 and buttons 120 wide, the gap is (600 - 240) / 3 = 120; OK starts at 120 and Cancel
    // at 360, which leaves 120 at the right.
    const int gap = (clientWidth - 2 * M.ButtonWidth) / 3;
    l.Btn1OK = QRect(gap, buttonTop, M.ButtonWidth, M.ButtonHeight);
    l.Btn2Cancel = QRect(2 * gap + M.ButtonWidth, buttonTop, M.ButtonWidth, M.ButtonHeight);

    const int width = clientWidth + M.Frame.left() + M.Frame.right();
    const int height = clientHeight + M.Frame.top() + M.Frame.bottom();
    // Centres the window with its frame. A window 500 high on a screen 1080 high starts at 580 / 2
    // - 1 = 289. One larger than the screen starts at 0, so its title bar stays reachable.
    const int top = std::max(0, (M.Screen.height() - height) / 2 - 1);
    const int left = std::max(0, (M.Screen.width() - width) / 2 - 1);
    // The rectangle describes the client area in screen coordinates, so the frame's left and top
    // are added here; ArrangeControls takes them off again for move.
    l.Client = QRect(M.Screen.left() + left + M.Frame.left(), M.Screen.top() + top + M.Frame.top(),
                     clientWidth, clientHeight);
    return l;
}

// ---- The dialog ----

TBackFontDlg::TBackFontDlg(const TDialogEnv& AEnv, std::int32_t AAktBackColor,
                           const QFont& AAktFont, std::int32_t AAktFontColor)
    : QDialog(AEnv.Owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                              Qt::MSWindowsFixedSizeDialogHint),
      FEnv(AEnv), FAktBackColor(AAktBackColor), FAktFont(AAktFont), FAktFontColor(AAktFontColor) {
    // The order matters. The font list needs the model that CreateControls sets, and the colour
    // lists must be filled before a line can be preselected. Connect comes last, so that setting
    // the starting values does not run the reactions.
    setObjectName(QStringLiteral("BackFontDlg"));
    CreateControls();
    SetCaptions();
    FillFontList();
    SetCurrentValues();
    ApplyFontAndColors();
    Connect();
}

TBackFontDlg::~TBackFontDlg() = default;

void TBackFontDlg::CreateControls() {
    FFonts = new TFontListModel(this);
    LvFonts = new TFontList(this);
    LvFonts->setObjectName(QStringLiteral("LvFonts"));
    LvFonts->setModel(FFonts);
    LvFonts->horizontalHeader()->show();
    LvFonts->horizontalHeader()->setSectionsClickable(false);
    LvFonts->setShowGrid(true);

    LeSizeLabel = new QLabel(this);
    LeSizeLabel->setObjectName(QStringLiteral("LeSizeLabel"));
    LeSizeLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A label does not paint its own background by default; without this the chosen background
    // colour would not show behind the caption.
    LeSizeLabel->setAutoFillBackground(true);
    auto* size = new TSizeEdit(this);
    LeSize = size;
    LeSize->setObjectName(QStringLiteral("LeSize"));
    LeSize->setAlignment(Qt::AlignCenter);
    // As many digits as the largest size has.
    LeSize->setMaxLength(static_cast<int>(QString::number(BackFontMaxSize).size()));
    // The buddy makes the caption's mnemonic, the letter after the ampersand, move the focus to
    // the size field.
    LeSizeLabel->setBuddy(LeSize);
    UpDown1 = new TUpDown(BackFontMinSize, BackFontMaxSize, this);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));

    CbBold = new QCheckBox(this);
    CbBold->setObjectName(QStringLiteral("CbBold"));
    CbBold->setAutoFillBackground(true);

    CoBoColors = new QComboBox(this);
    CoBoColors->setObjectName(QStringLiteral("CoBoColors"));
    CoBoBackColors = new QComboBox(this);
    CoBoBackColors->setObjectName(QStringLiteral("CoBoBackColors"));
    // The lists have no visible labels. On Linux a drop-down list's accessible name is its
    // current line and a reader takes its name from the label it is labelled by, so each
    // gets a label that is never shown.
    CoBoColorsLabel = new QLabel(this);
    CoBoColorsLabel->setObjectName(QStringLiteral("CoBoColorsLabel"));
    CoBoBackColorsLabel = new QLabel(this);
    CoBoBackColorsLabel->setObjectName(QStringLiteral("CoBoBackColorsLabel"));
    CoBoColorsLabel->setBuddy(CoBoColors);
    CoBoBackColorsLabel->setBuddy(CoBoBackColors);
    for (QLabel* label : {CoBoColorsLabel, CoBoBackColorsLabel})
        label->hide();
    // The row of a line must stay equal to the colour's index in FColors: PreselectColor,
    // NewFontColor and NewBackColor use the one as the other. Sorting a list or adding a line to
    // it would therefore select wrong colours.
    for (QComboBox* combo : {CoBoColors, CoBoBackColors}) {
        combo->setMaxVisibleItems(5);
        QStringList names;
        FColors.FillStringList(names, combo == CoBoBackColors);
        combo->addItems(names);
    }

    EditTest = new TCaretKeepingEdit(this); // read-only: entering it selects nothing
    EditTest->setObjectName(QStringLiteral("EditTest"));
    EditTest->setReadOnly(true);
    EditTest->setAlignment(Qt::AlignCenter);

    Btn1OK = new QPushButton(this);
    Btn1OK->setObjectName(QStringLiteral("Btn1OK"));
    Btn2Cancel = new QPushButton(this);
    Btn2Cancel->setObjectName(QStringLiteral("Btn2Cancel"));
    Btn1OK->setDefault(true);
    EnterPressesFocusedButton(*this);

    TimerTolk = new QTimer(this);
    TimerTolk->setObjectName(QStringLiteral("TimerTolk"));
    TimerTolk->setSingleShot(true);
    TimerTolk->setInterval(25);

    // Each call links one control to the next, so the array is the order in which Tab walks
    // through the dialog. The up-down is not part of it; steps also come from the size field
    // itself, through its own Stepped signal.
    QWidget* const order[] = {LvFonts,        LeSize,   CbBold, CoBoColors,
                              CoBoBackColors, EditTest, Btn1OK, Btn2Cancel};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TBackFontDlg::SetCaptions() {
    setWindowTitle(QStringLiteral("Schrifteinstellungen"));
    setAccessibleName(windowTitle());
    LeSizeLabel->setText(
        QStringLiteral("Schrift&größe (%1-%2):").arg(BackFontMinSize).arg(BackFontMaxSize));
    CbBold->setText(QStringLiteral("&Fett"));
    EditTest->setText(QStringLiteral("Das ist eine Vorschau, wie der Text aussehen wird."));
    Btn1OK->setText(QStringLiteral("O&K"));
    Btn2Cancel->setText(QStringLiteral("&Abbrechen"));

    // What the focus announcements say before the value is the name a screen reader
    // reads on its own, followed by the value it reads from the control.
    // A reader takes a field's name from its label where it has one.
    LvFonts->setAccessibleName(TFontListModel::Column);
    const QString sizeName =
        QStringLiteral("Schriftgröße (%1 bis %2)").arg(BackFontMinSize).arg(BackFontMaxSize);
    LeSize->setAccessibleName(sizeName);
    LeSizeLabel->setAccessibleName(sizeName);
    // The lists are filled but nothing is preselected yet, so this names their first lines;
    // SetCurrentValues names them again after the preselection.
    NameColourLists();
    EditTest->setAccessibleName(QStringLiteral("Vorschau"));
    for (QAbstractButton* button :
         std::initializer_list<QAbstractButton*>{CbBold, Btn1OK, Btn2Cancel})
        button->setAccessibleName(StripAmpersands(button->text()));
}

void TBackFontDlg::FillFontList() {
    QStringList faces = QFontDatabase::families();
    faces.removeIf([](const QString& face) { return !IsInstalledScreenFont(face); });
    // Sorts without regard to case. Faces that differ in case only keep the order in which they
    // came.
    std::stable_sort(faces.begin(), faces.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    const QString current = FAktFont.family();
    const auto found = std::find_if(faces.cbegin(), faces.cend(), [&](const QString& face) {
        return QString::compare(face, current, Qt::CaseInsensitive) == 0;
    });
    // The row of the current face, or -1 when it is not installed. With the faces A, B and C and
    // the current face "b", it is 1. For -1 no line is the current face, and the first row is
    // selected below instead.
    const int marked = found == faces.cend() ? -1 : static_cast<int>(found - faces.cbegin());
    FFonts->SetFonts(faces, marked);

    // The list is as wide as its widest line, the column caption included.
    const QFontMetrics metrics(FAktFont);
    QString widest = TFontListModel::Column;
    int widestWidth = metrics.horizontalAdvance(widest);
    for (int row = 0; row < FFonts->rowCount(); ++row) {
        const QString line = FFonts->Line(row);
        const int width = metrics.horizontalAdvance(line);
        if (width > widestWidth) {
            widest = line;
            widestWidth = width;
        }
    }
    // The two extra letters leave some space beside the widest line. The lines are measured as
    // shown and in the dialog's font, not each in its own face.
    FMaxLvFontsWidth = TextWidth(FAktFont, widest + QStringLiteral("MM"));

    if (FFonts->rowCount() > 0) {
        LvFonts->setCurrentIndex(FFonts->index(std::max(marked, 0), 0));
        LvFonts->scrollTo(LvFonts->currentIndex());
    }
}

void TBackFontDlg::SetCurrentValues() {
    int size = FAktFont.pointSize();
    if (size <= 0) // a font given in pixels
        size = QFontInfo(FAktFont).pointSize();
    // The field takes its text from the up-down's position and not from the size itself, so both
    // start with the same number.
    UpDown1->SetPosition(size);
    LeSize->setText(QString::number(UpDown1->Position()));
    CbBold->setChecked(FAktFont.bold());
    PreselectColor(CoBoColors, FAktFontColor);
    PreselectColor(CoBoBackColors, FAktBackColor);
    NameColourLists();
}

void TBackFontDlg::PreselectColor(QComboBox* ACombo, std::int32_t AColor) {
    TColorName found;
    // A colour that is not in the table selects the first line and marks none, so the user sees
    // that no line stands for the current colour.
    if (!FColors.FindColor(AColor, found)) {
        ACombo->setCurrentIndex(0);
        return;
    }
    // Only the text changes, the row stays, so looking up the colour by index still works. This
    // may run just once per list, since a second run for the same colour would put a second mark
    // in front.
    ACombo->setItemText(found.Index, TFontListModel::CurrentMark + ACombo->itemText(found.Index));
    ACombo->setCurrentIndex(found.Index);
}

void TBackFontDlg::ApplyFontAndColors() {
    const QColor text = TextColorOf(FAktFontColor);
    const QColor back = BackColorOf(FAktBackColor);
    // These controls keep the current font and colours while the dialog is open. The preview is
    // missing here because it alone shows the new choice, painted in UpdateEditTest.
    for (QWidget* control : std::initializer_list<QWidget*>{LvFonts, LeSizeLabel, LeSize, CbBold})
        PaintControl(control, FAktFont, text, back);
    for (QComboBox* combo : {CoBoColors, CoBoBackColors})
        PaintComboBox(combo, FAktFont, text, back);
    for (QPushButton* button : {Btn1OK, Btn2Cancel})
        ApplyButtonFont(button, FAktFont);
    UpDown1->setFont(FAktFont);
}

// Measures the controls with the fonts they have by now, lets ComputeBackFontLayout do the
// arithmetic and applies the result. It therefore has to run after SetCaptions and
// ApplyFontAndColors.
void TBackFontDlg::ArrangeControls() {
    // Both buttons get the width of the longer caption, so they are equally wide.
    const QString longest = LongestCaption({Btn1OK, Btn2Cancel});
    TBackFontMetrics m;
    OwnerScreenAndFrame(FEnv, m.Screen, m.Frame);
    m.ListWidth = FMaxLvFontsWidth;
    m.ButtonWidth = TextWidth(FAktFont, longest + QStringLiteral("MM"));
    m.ButtonHeight = ControlHeight(Btn1OK->font(), Btn1OK);
    m.EditHeight = ControlHeight(FAktFont, LeSize);
    m.SizeWidth = TextWidth(FAktFont, QStringLiteral("MM"));
    m.SizeLabelWidth = LeSizeLabel->sizeHint().width();
    m.UpDownWidth = UpDown1->sizeHint().width();
    // The box in front of the caption must not squeeze it at small sizes.
    m.CheckWidth = std::max(TextWidth(FAktFont, StripAmpersands(CbBold->text()) + "MM"),
                            CbBold->sizeHint().width());
    m.CheckHeight = ControlHeight(FAktFont, CbBold);
    m.ComboHeight = CoBoColors->sizeHint().height();

    const TBackFontLayout l = ComputeBackFontLayout(m);
    LvFonts->setGeometry(l.LvFonts);
    LeSizeLabel->setGeometry(l.SizeLabel);
    LeSize->setGeometry(l.LeSize);
    UpDown1->setGeometry(l.UpDown1);
    CbBold->setGeometry(l.CbBold);
    CoBoColors->setGeometry(l.CoBoColors);
    CoBoBackColors->setGeometry(l.CoBoBackColors);
    EditTest->setGeometry(l.EditTest);
    Btn1OK->setGeometry(l.Btn1OK);
    Btn2Cancel->setGeometry(l.Btn2Cancel);
    FPreviewRoom = l.PreviewRoom;
    setFixedSize(l.Client.size());
    // For a window, move places the outer corner of the frame, while setFixedSize above counts the
    // client area only; hence the frame is subtracted here.
    move(l.Client.topLeft() - QPoint(m.Frame.left(), m.Frame.top()));
    // The list had no final height when FillFontList scrolled it, so the selected line is brought
    // into view again.
    if (LvFonts->currentIndex().isValid())
        LvFonts->scrollTo(LvFonts->currentIndex());
}

void TBackFontDlg::Connect() {
    // The selection model exists only since setModel in CreateControls. Setting another model
    // later would replace it, and this connection would be lost.
    connect(LvFonts->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { UpdateEditTest(); });
    connect(CbBold, &QCheckBox::toggled, this, [this] { UpdateEditTest(); });
    for (QComboBox* combo : {CoBoColors, CoBoBackColors})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            NameColourLists();
            UpdateEditTest();
        });
    connect(LeSize, &QLineEdit::textChanged, this, [this] { SizeTextChanged(); });
    // The cast holds because CreateControls makes the field a TSizeEdit; it has to change together
    // with that.
    auto* size = static_cast<TSizeEdit*>(LeSize);
    connect(size, &TSizeEdit::PasteRefused, this, [this] { FEnv.Services.Boxes.Beep(); });
    connect(size, &TSizeEdit::Stepped, this, [this](int step) { SizeStepped(step); });
    connect(UpDown1, &TUpDown::Stepped, this, [this](int step) { SizeStepped(step); });
    connect(Btn1OK, &QPushButton::clicked, this, &TBackFontDlg::accept);
    connect(Btn2Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(TimerTolk, &QTimer::timeout, this, [this] { LvFonts->setFocus(Qt::OtherFocusReason); });
    for (QObject* watched :
         std::initializer_list<QObject*>{LvFonts, CoBoColors, LeSize, CoBoBackColors, LeSizeLabel})
        watched->installEventFilter(this);
}

// ---- What the user chose ----

int TBackFontDlg::ShownSize() const {
    // While the text is not a valid size, such as an empty field during typing, the up-down's
    // position stands in for it, so the preview always has a size to use.
    const QString text = LeSize->text();
    return IsValidSize(text) ? text.toInt() : UpDown1->Position();
}

QString TBackFontDlg::SelectedFontLine() const {
    const QModelIndexList selected = LvFonts->selectionModel()->selectedRows();
    return selected.isEmpty() ? QString() : FFonts->Line(selected.front().row());
}

QFont TBackFontDlg::NewFont() const {
    // Starting from the current font keeps the attributes that are not set below. Without a
    // selected line, the family stays as well.
    QFont font = FAktFont;
    const QModelIndexList selected = LvFonts->selectionModel()->selectedRows();
    if (!selected.isEmpty())
        font.setFamily(FFonts->Face(selected.front().row()));
    // A style name would override the weight and slant set here.
    font.setStyleName(QString());
    // Also replaces a size that was given in pixels, as a font holds either the one or the other.
    font.setPointSize(ShownSize());
    font.setBold(CbBold->isChecked());
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

std::int32_t TBackFontDlg::NewFontColor() const {
    return FColors.Get(CoBoColors->currentIndex()).Color;
}

std::int32_t TBackFontDlg::NewBackColor() const {
    return FColors.Get(CoBoBackColors->currentIndex()).Color;
}

// Shows the present choice in the preview. ArrangeControls sets FPreviewRoom, and the height is
// then limited to it: with room for 96, a font that needs 40 gets 40 and one that needs 130 gets
// 96.
void TBackFontDlg::UpdateEditTest() {
    const QFont font = NewFont();
    PaintControl(EditTest, font, TextColorOf(NewFontColor()), BackColorOf(NewBackColor()));
    // The preview line grows with its font into the room left for it below the list.
    if (FPreviewRoom > 0)
        EditTest->resize(EditTest->width(), std::min(ControlHeight(font, EditTest), FPreviewRoom));
}

// ---- Reactions ----

void TBackFontDlg::NameColourLists() {
    // Orca reads a drop-down list by the label it is labelled by and does not add the
    // chosen line, so the (hidden) label says both, as the announcement does.
    CoBoColorsLabel->setText(QStringLiteral("Schriftfarbe: ") + CoBoColors->currentText());
    CoBoBackColorsLabel->setText(QStringLiteral("Hintergrundfarbe: ") +
                                 CoBoBackColors->currentText());
    CoBoColors->setAccessibleName(CoBoColorsLabel->text());
    CoBoBackColors->setAccessibleName(CoBoBackColorsLabel->text());
}

void TBackFontDlg::showEvent(QShowEvent* AEvent) {
    QDialog::showEvent(AEvent);
    // A spontaneous event comes from the window system, for instance when the window is restored
    // after being minimised. Position, size and focus must then stay as they are.
    if (AEvent->spontaneous())
        return;
    // The preview comes second, since it needs the width and the room that ArrangeControls sets.
    ArrangeControls();
    UpdateEditTest();
    // The list is focused a moment after the dialog has come up, so that its
    // announcement follows the dialog's own.
    Btn2Cancel->setFocus(Qt::OtherFocusReason);
    // The focus rests on Cancel until the timer fires, so the list really gains it then. Were the
    // list focused already, setFocus would send no FocusIn and nothing would be announced.
    TimerTolk->start();
}

void TBackFontDlg::SizeTextChanged() {
    const bool valid = IsValidSize(LeSize->text());
    // OK is available only with a valid size. For an invalid one the preview keeps its last state,
    // and once the text is corrected, by the user or by SizeFieldLeft, the change arrives here and
    // enables OK again.
    Btn1OK->setEnabled(valid);
    if (valid)
        UpdateEditTest();
}

void TBackFontDlg::SizeFieldLeft() {
    const std::optional<int> typed = WholeNumber(LeSize->text());
    // Typing alone does not move the up-down; it takes over the typed number here and when
    // stepping. An empty field becomes the smallest size. The text is then read back, so the field
    // shows the position actually taken.
    UpDown1->SetPosition(typed.value_or(BackFontMinSize));
    LeSize->setText(QString::number(UpDown1->Position()));
}

void TBackFontDlg::SizeStepped(int AStep) {
    // The arrows step from what the field shows.
    const std::optional<int> typed = WholeNumber(LeSize->text());
    // A typed number goes through Bound before the step is added. Without a number the step starts
    // from the last position, not from the smallest size as in SizeFieldLeft.
    const int from = typed ? UpDown1->Bound(*typed) : UpDown1->Position();
    UpDown1->SetPosition(from + AStep);
    LeSize->setText(QString::number(UpDown1->Position()));
    UpdateEditTest();
}

void TBackFontDlg::accept() {
    // Stops a call that does not come from a click on the button, while the size is not valid.
    if (!Btn1OK->isEnabled())
        return;
    // Comparing rows is enough, because both lists follow the same colour table. The texts could
    // differ for one colour, as the mark may stand in only one of the lists. If the user declines,
    // the dialog stays open with the focus on the text colour.
    if (CoBoColors->currentIndex() == CoBoBackColors->currentIndex() &&
        !FEnv.Services.Boxes.Confirm(
            this, QStringLiteral("Schriftfarbe und Hintergrundfarbe sind identisch!\r\n"
                                 "Soll trotzdem fortgesetzt werden?"))) {
        CoBoColors->setFocus(Qt::OtherFocusReason);
        return;
    }
    QDialog::accept();
}

// Puts the control's name before its current value. For a control without a case here the text
// stays empty, and AnnounceFocus ignores an empty text.
void TBackFontDlg::Announce(QObject* AControl) {
    QString text;
    if (AControl == LvFonts)
        text = QStringLiteral("Schriftart: ") + SelectedFontLine();
    else if (AControl == CoBoColors)
        text = QStringLiteral("Schriftfarbe: ") + CoBoColors->currentText();
    else if (AControl == LeSize)
        text = QStringLiteral("Schriftgröße (%1 bis %2): %3")
                   .arg(BackFontMinSize)
                   .arg(BackFontMaxSize)
                   .arg(LeSize->text());
    else if (AControl == CoBoBackColors)
        text = QStringLiteral("Hintergrundfarbe: ") + CoBoBackColors->currentText();
    // The controls' accessible names and values say the same: a reader that speaks those
    // on its own is not told a second time.
    FEnv.Services.Tolk.AnnounceFocus(text);
}

bool TBackFontDlg::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AWatched == LeSizeLabel) {
        // A buddy reacts to the mnemonic only, so a click on the caption is passed on to the field
        // here.
        if (AEvent->type() == QEvent::MouseButtonPress)
            LeSize->setFocus(Qt::MouseFocusReason);
    } else if (AEvent->type() == QEvent::FocusIn) {
        Announce(AWatched);
    } else if (AEvent->type() == QEvent::FocusOut && AWatched == LeSize) {
        // Only a move to another control of the dialog leaves the field, not a switch to
        // another window.
        const auto reason = static_cast<QFocusEvent*>(AEvent)->reason();
        // A context menu opened on the field takes the focus as a popup; a half-typed number must
        // survive that too.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            SizeFieldLeft();
    }
    // The filter only watches: the event goes on to the base class and, unless that stops it, to
    // the control itself.
    return QDialog::eventFilter(AWatched, AEvent);
}

} // namespace Kelvaro
