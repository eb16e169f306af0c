/*
 * Runs the modal dialog in which the user picks the data folder and data file, and edits, creates
 * or deletes data files. The constructor builds the controls and the menu, updates the loaded data
 * and fills the list; showing the dialog applies the fonts and computes the geometry from them.
 * Menu items, buttons and Ctrl+C lead to the command methods, which write a new folder to the
 * settings at once, and closing with Cancel does not take it back. Commands that reload, sort, add
 * or delete data files do so inside FModel->Change. FAktFilename keeps the file that was current
 * on opening.
 */
#include "ui/TxtFilesDlg.h"

#include "app/ZqUtils.h"
#include "app/gui/ZqUtilsGui.h"
#include "data/DatenC.h"
#include "data/DatenHelperC.h"
#include "data/SettingsC.h"
#include "platform/DurableFile.h"
#include "speech/TolkSRD.h"
#include "ui/ButtonKeys.h"
#include "ui/CaretKeepingEdit.h"
#include "ui/DateiCommands.h"
#include "ui/DateiListe.h"
#include "ui/EditorDlg.h"
#include "ui/FolderBrowser.h"
#include "ui/MessageBoxes.h"
#include "ui/TxtFilesModel.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <array>
#include <exception>

namespace Kelvaro {
namespace {

const QString Stern = QStringLiteral("*");
const QString FolderCaption = QStringLiteral("Datenordner wählen");

// One entry of the popup menu. Tag is both the key by which ActionOf finds the action and the
// command that PM_Ordner_Clicks receives.
struct TPopupItem {
    const char* Name;
    const char16_t* Caption;
    int Tag; // 0: the separator
};

// The popup menu in its order.
const std::array<TPopupItem, 8> PopupItems = {{
    {"PM_Ordner_Bearbeiten", u"&Bearbeite Datendatei...", tcBearbeiten},
    {"PM_Ordner_New", u"&Neue Datendatei erstellen...", tcNew},
    {"PM_Ordner_Delete", u"&Lösche Datendatei", tcDelete},
    {"PMOrdnerN1", u"-", 0},
    {"PM_Ordner_Daten1ProgrammOrdner", u"&1: Daten in Programm-Ordner", tcProgrammOrdner},
    {"PM_Ordner_Daten2ProfilOrdner", u"&2: Daten in Profil-Ordner", tcProfilOrdner},
    {"PM_Ordner_Daten3AndererOrdner", u"&3: Daten in anderen Ordner...", tcAndererOrdner},
    {"PM_Ordner_KopiereOrdnerpfad", u"&Kopiere Ordnerpfad in Zwischenablage", tcKopiereOrdnerpfad},
}};

// The mask ignores other modifiers such as the keypad flag; Ctrl+Shift with a key does not count.
bool IsCtrlOnly(const QKeyEvent* AEvent) {
    return (AEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier |
                                   Qt::MetaModifier)) == Qt::ControlModifier;
}

// An empty folder stays empty, since a slash added to it would name the root directory. "D:/a"
// becomes "D:/a/", and "D:/a/" is returned unchanged.
QString WithTrailingSlash(const QString& AFolder) {
    return AFolder.isEmpty() || AFolder.endsWith(u'/') ? AFolder : AFolder + u'/';
}

// The folder part of a full path, with its trailing "/".
QString FolderPart(const QString& APath) {
    // "D:/a/b.txt" gives "D:/a/". Without a slash lastIndexOf returns -1, so left(0) gives an
    // empty string.
    return APath.left(APath.lastIndexOf(u'/') + 1);
}

} // namespace

// ProgramFolder has to bring its own trailing slash, as the parts are simply joined. If it is
// empty, the result is the relative "Daten/", which ChooseModeFolder refuses.
QString ProgramDataFolder(const TDataFolderPlaces& APlaces) {
    return APlaces.ProgramFolder + QStringLiteral("Daten/");
}

QString ProfileDataFolder(const TDataFolderPlaces& APlaces) {
    return APlaces.ProfileFolder + QStringLiteral("Kelvaro/");
}

// Computes the rectangles from the measured sizes alone, top down: list, folder row, button row.
// The controls are placed relative to the client area, whereas Client itself is in screen
// coordinates and leaves out the window frame. With buttons 100 wide and a frame of 8 on the left
// and right, the window is 500 wide and its client area 484, if the screen has the room.
TTxtFilesLayout ComputeTxtFilesLayout(const TTxtFilesMetrics& M) {
    TTxtFilesLayout l;
    const int width = std::min(M.ButtonWidth * 5, M.Screen.width());
    const int clientWidth = width - M.Frame.left() - M.Frame.right();

    // Up to two files still get the room of three rows. From three files on the height follows
    // their number up to TxtFilesMaxListHeight, and beyond that the list scrolls. With rows of 20,
    // two files give 60, and five give 100 if the limit allows it.
    int listClient = M.ItemHeight * 3;
    if (M.FileCount > 2)
        listClient = std::min(M.ItemHeight * M.FileCount, TxtFilesMaxListHeight);
    l.LB_Files = QRect(10, 10, clientWidth - 20, listClient + 2 * M.ListFrame);

    // QRect::bottom() is top + height - 1, so the + 1 reaches the first pixel below the list
    // before the margin of 10 is added. A list 64 high at 10 has its bottom at 73, and the folder
    // row starts at 84.
    const int ordnerTop = l.LB_Files.bottom() + 1 + 10;
    l.Btn_Ordner = QRect(clientWidth - 10 - M.OrdnerButtonWidth, ordnerTop, M.OrdnerButtonWidth,
                         M.ButtonHeight);
    const int editLeft = M.LabelWidth + TxtFilesLabelSpacing + 10;
    // The field is centred on the button beside it: with heights of 30 and 24 it starts 3 pixels
    // lower. Its width is whatever the label on the left and the button on the right leave.
    const int editTop = ordnerTop + (M.ButtonHeight - M.EditHeight) / 2;
    l.LE_Ordner = QRect(editLeft, editTop, l.Btn_Ordner.left() - 10 - editLeft, M.EditHeight);
    l.LE_OrdnerLabel = QRect(10, editTop, M.LabelWidth, M.EditHeight);

    const int buttonTop = l.Btn_Ordner.bottom() + 1 + 20;
    // Two buttons leave three gaps. With a client width of 484 and buttons of 100 the gap is 94,
    // so OK starts at 94 and Cancel at 288; the remainder of the division goes to the right edge,
    // which gets 96.
    const int gap = (clientWidth - 2 * M.ButtonWidth) / 3;
    l.Btn_OK = QRect(gap, buttonTop, M.ButtonWidth, M.ButtonHeight);
    l.Btn_Cancel = QRect(2 * gap + M.ButtonWidth, buttonTop, M.ButtonWidth, M.ButtonHeight);
    const int clientHeight = buttonTop + M.ButtonHeight + 10;

    const int height = clientHeight + M.Frame.top() + M.Frame.bottom();
    // Both offsets are relative to the screen; its origin is added below, so the dialog also lands
    // correctly on a second screen that starts at, say, x = 1920. The limit of 0 keeps the title
    // bar in view when the window is higher than the screen.
    const int top = std::max(0, (M.Screen.height() - height) / 2 - 1);
    const int left = std::max(0, (M.Screen.width() - width) / 2 - 1);
    l.Client = QRect(M.Screen.left() + left + M.Frame.left(), M.Screen.top() + top + M.Frame.top(),
                     clientWidth, clientHeight);
    return l;
}

// ---- The dialog ----

TTxtFilesDlg::TTxtFilesDlg(const TDialogEnv& AEnv, const TTxtFilesData& AData)
    : QDialog(AEnv.Owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), FEnv(AEnv),
      FData(AData) {
    setObjectName(QStringLiteral("TxtFilesDlg"));
    CreateControls();
    // Connects to the list and the folder field, so it has to come after CreateControls.
    CreatePopupMenu();
    SetCaptions();
    // Taken before any command changes the settings, and empty if no data file was chosen. The
    // later commands compare against it to decide about undo steps, the mark in the list and the
    // file name in the settings.
    if (!FData.Settings.DatendateiName.isEmpty())
        FAktFilename = FData.Settings.DatenPath + FData.Settings.DatendateiName;
    // Comes before FillFileList because it updates the data from which the marked row and the
    // count are taken.
    BringDatenUpToDate();
    FillFileList();
    ShowOrdner();
}

TTxtFilesDlg::~TTxtFilesDlg() = default;

void TTxtFilesDlg::CreateControls() {
    FModel = new TTxtFilesModel(FData.Daten, this);
    LB_Files = new TDateiListe(this);
    LB_Files->setObjectName(QStringLiteral("LB_Files"));
    LB_Files->setModel(FModel);
    LB_Files->setUniformItemSizes(true);
    LB_Files->setSelectionMode(QAbstractItemView::SingleSelection);
    LB_Files->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LB_Files->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    LB_Files->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    LE_OrdnerLabel = new QLabel(this);
    LE_OrdnerLabel->setObjectName(QStringLiteral("LE_OrdnerLabel"));
    LE_OrdnerLabel->setAutoFillBackground(true);
    LE_Ordner = new TCaretKeepingEdit(this);
    LE_Ordner->setObjectName(QStringLiteral("LE_Ordner"));
    LE_OrdnerLabel->setBuddy(LE_Ordner);

    Btn_Ordner = new QPushButton(this);
    Btn_Ordner->setObjectName(QStringLiteral("Btn_Ordner"));
    Btn_OK = new QPushButton(this);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    Btn_OK->setDefault(true);
    Btn_Cancel = new QPushButton(this);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    EnterPressesFocusedButton(*this);

    setTabOrder(LB_Files, LE_Ordner);
    setTabOrder(LE_Ordner, Btn_Ordner);
    setTabOrder(Btn_Ordner, Btn_OK);
    setTabOrder(Btn_OK, Btn_Cancel);

    connect(Btn_OK, &QPushButton::clicked, this, [this] { Btn_OKClick(); });
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Btn_Ordner, &QPushButton::clicked, this, [this] { BrowseFolder(); });
    // The label is filtered for its mouse click only. The other three announce their focus through
    // the filter, and the list and the field have their Ctrl+C handled there.
    for (QWidget* control :
         {static_cast<QWidget*>(LB_Files), static_cast<QWidget*>(LE_Ordner),
          static_cast<QWidget*>(Btn_Ordner), static_cast<QWidget*>(LE_OrdnerLabel)})
        control->installEventFilter(this);
}

void TTxtFilesDlg::CreatePopupMenu() {
    PopupMenu_Ordner = new QMenu(this);
    PopupMenu_Ordner->setObjectName(QStringLiteral("PopupMenu_Ordner"));
    auto* modes = new QActionGroup(PopupMenu_Ordner);
    modes->setExclusive(true);
    for (const TPopupItem& item : PopupItems) {
        QAction* action = PopupMenu_Ordner->addAction(QString::fromUtf16(item.Caption));
        action->setObjectName(QLatin1String(item.Name));
        if (item.Tag == 0) {
            action->setSeparator(true);
            continue;
        }
        action->setData(item.Tag);
        // Relies on the order of the tags: those up to tcAndererOrdner become checkable and
        // exclude each other, as the folder modes do. A command that is no folder mode needs a
        // higher tag.
        if (item.Tag <= tcAndererOrdner) {
            action->setCheckable(true);
            modes->addAction(action);
        }
        connect(action, &QAction::triggered, this,
                [this, tag = item.Tag] { PM_Ordner_Clicks(tag); });
    }
    // ActionOf searches the menu's actions, so these calls work only after the loop has added
    // them.
    PopupMenu_Ordner->setDefaultAction(ActionOf(tcProgrammOrdner));
    // Shown in the menu; the folder field runs it itself (see eventFilter), since a text
    // field takes Ctrl+C for its own copy.
    ActionOf(tcKopiereOrdnerpfad)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    ActionOf(tcKopiereOrdnerpfad)->setShortcutContext(Qt::WidgetShortcut);
    connect(PopupMenu_Ordner, &QMenu::aboutToShow, this, [this] { PopupMenu_OrdnerPopup(); });

    // A list reports the position in its viewport, a text field in itself.
    const std::array<std::pair<QWidget*, QWidget*>, 2> owners = {
        {{LB_Files, LB_Files->viewport()}, {LE_Ordner, LE_Ordner}}};
    for (const auto& [control, area] : owners) {
        control->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(
            control, &QWidget::customContextMenuRequested, this,
            [this, area = area](QPoint APos) { PopupMenu_Ordner->exec(area->mapToGlobal(APos)); });
    }
}

// Separators are skipped because their missing data would read as tag 0. An unknown tag gives
// nullptr, and the callers use the result unchecked, so an entry taken out of PopupItems has to go
// from them as well.
QAction* TTxtFilesDlg::ActionOf(int ATag) const {
    for (QAction* action : PopupMenu_Ordner->actions())
        if (!action->isSeparator() && action->data().toInt() == ATag)
            return action;
    return nullptr;
}

// ArrangeControls measures the button captions and the label, so these texts have to be set before
// the dialog is shown; one changed later needs a new arrangement.
void TTxtFilesDlg::SetCaptions() {
    setWindowTitle(QStringLiteral("Datendatei und -ordner wählen"));
    setAccessibleName(windowTitle());
    LE_OrdnerLabel->setText(QStringLiteral("Daten&ordner:"));
    Btn_Ordner->setText(QStringLiteral("&..."));
    Btn_OK->setText(QStringLiteral("O&K"));
    Btn_Cancel->setText(QStringLiteral("S&chließen"));
    // What the controls announce on focus; a screen reader that reads names itself says
    // them from here.
    LB_Files->setAccessibleName(QStringLiteral("Datendateien"));
    LE_Ordner->setAccessibleName(StripAmpersands(LE_OrdnerLabel->text()));
    Btn_Ordner->setAccessibleName(FolderCaption);
    for (QPushButton* button : {Btn_OK, Btn_Cancel})
        button->setAccessibleName(StripAmpersands(button->text()));
}

void TTxtFilesDlg::BringDatenUpToDate() {
    TDaten& daten = FData.Daten;
    // Without a current data file there is no earlier content to compare with, so no undo step can
    // arise.
    if (daten.DatendateiIndex < 0) {
        daten.Update();
        return;
    }
    // The current data file as the program knows it, so that a change another program
    // made meanwhile can be taken back.
    TDatendatei kept;
    // Has to be copied before Update; afterwards the earlier content could neither be compared nor
    // stored for undo.
    kept.Assign(&daten.Datendatei());
    daten.Update();
    // Looked up by name, since an index from before Update need not fit any more. If the file is
    // gone, no undo step is recorded.
    const int index = daten.FindDatendateiIndex(FData.Settings.DatendateiName);
    if (index < 0)
        return;
    const TDatendatei& now = daten.Items(index);
    // Only a step of the file that was kept, and only for a real change of its content.
    if (now.IsUpdated &&
        SameFileName(FileNamePart(kept.Filename()), FileNamePart(now.Filename())) &&
        !now.Ident(kept))
        daten.UndoSet(uoFile, kept, FData.SelectedText);
}

void TTxtFilesDlg::FillFileList() {
    // Marks the file that was current on opening. If the folder now shown does not contain it,
    // MarkedRow is negative and the mark is taken away again.
    FModel->Change([this] {
        FModel->SetMarked(FAktFilename);
        if (FModel->MarkedRow() < 0)
            FModel->SetMarked(QString());
    });
    const int count = FData.Daten.Count();
    Btn_OK->setEnabled(count > 0);
    if (count == 0)
        return;
    // Without a mark the negative row becomes 0, so the first file is selected.
    SelectRow(std::max(0, FModel->MarkedRow()));
}

void TTxtFilesDlg::ShowOrdner() {
    LE_Ordner->setText(FData.Settings.DatenPath);
    // setText leaves the caret at the end; moving it to the start shows the beginning of a long
    // path.
    LE_Ordner->setCursorPosition(0);
}

// In Qt an item can be current without being selected, for instance after Ctrl+click has
// deselected it. A row counts only if it is both; otherwise the result is -1.
int TTxtFilesDlg::SelectedRow() const {
    const QModelIndex current = LB_Files->selectionModel()->currentIndex();
    if (!current.isValid() || !LB_Files->selectionModel()->isSelected(current))
        return -1;
    return current.row();
}

// A row out of range clears the selection and the current item. Callers rely on this: they pass
// the -1 of a failed lookup, or a row that no longer exists after a deletion.
void TTxtFilesDlg::SelectRow(int ARow) {
    if (ARow < 0 || ARow >= FModel->rowCount()) {
        LB_Files->selectionModel()->clear();
        return;
    }
    const QModelIndex index = FModel->index(ARow);
    LB_Files->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    LB_Files->scrollTo(index);
}

// ---- Showing ----

void TTxtFilesDlg::showEvent(QShowEvent* AEvent) {
    // Fonts come first, since ArrangeControls, called at the end of this method, measures texts
    // and control heights with them. Running before the base class handles the event, it has the
    // geometry in place in time.
    ApplyFontAndColors();
    QDialog::showEvent(AEvent);
    const QString& path = FData.Settings.DatenPath;
    if (!path.isEmpty() && QFileInfo(path).isDir()) {
        LB_Files->setFocus(Qt::OtherFocusReason);
    } else {
        // Without a folder the user starts by choosing one.
        setTabOrder(LE_Ordner, Btn_Ordner);
        // With the calls around it this gives the order folder field, folder button, list, OK;
        // Cancel still follows OK from CreateControls.
        setTabOrder(Btn_Ordner, LB_Files);
        setTabOrder(LB_Files, Btn_OK);
        LE_Ordner->setFocus(Qt::OtherFocusReason);
    }
    LE_Ordner->setCursorPosition(0);
}

void TTxtFilesDlg::ApplyFontAndColors() {
    for (QWidget* control : {static_cast<QWidget*>(LB_Files), static_cast<QWidget*>(LE_Ordner),
                             static_cast<QWidget*>(LE_OrdnerLabel)})
        PaintControl(control, FEnv.Look.MainFont, FEnv.Look.FontColor, FEnv.Look.BackColor);
    for (QPushButton* button : {Btn_Ordner, Btn_OK, Btn_Cancel})
        ApplyButtonFont(button, FEnv.Look.MainFont);
    LE_Ordner->setReadOnly(true);
    LE_Ordner->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LE_OrdnerLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ArrangeControls();
}

void TTxtFilesDlg::ArrangeControls() {
    // The longest caption plus two "M" as padding sets the common width of OK and Cancel and, five
    // times over, the width of the window. The folder button has its own narrower measure.
    const QString longest = LongestCaption({Btn_Ordner, Btn_OK, Btn_Cancel});
    TTxtFilesMetrics m;
    OwnerScreenAndFrame(FEnv, m.Screen, m.Frame);
    m.ButtonWidth = TextWidth(FEnv.Look.MainFont, longest + QStringLiteral("MM"));
    m.OrdnerButtonWidth = TextWidth(FEnv.Look.MainFont, QStringLiteral("...M"));
    m.ButtonHeight = ControlHeight(Btn_OK->font(), Btn_OK);
    m.LabelWidth = LE_OrdnerLabel->sizeHint().width();
    m.EditHeight = ControlHeight(LE_Ordner->font(), LE_Ordner);
    m.FileCount = FModel->rowCount();
    // An empty list has no row to measure, and sizeHintForRow would return -1; the font's height
    // takes its place.
    m.ItemHeight =
        m.FileCount > 0 ? LB_Files->sizeHintForRow(0) : QFontMetrics(LB_Files->font()).height();
    m.ListFrame = LB_Files->frameWidth();

    const TTxtFilesLayout l = ComputeTxtFilesLayout(m);
    LB_Files->setGeometry(l.LB_Files);
    LE_OrdnerLabel->setGeometry(l.LE_OrdnerLabel);
    LE_Ordner->setGeometry(l.LE_Ordner);
    Btn_Ordner->setGeometry(l.Btn_Ordner);
    Btn_OK->setGeometry(l.Btn_OK);
    Btn_Cancel->setGeometry(l.Btn_Cancel);
    // setFixedSize counts without the window frame, but move places the frame's corner, so the
    // frame's left and top are subtracted from the client position again.
    setFixedSize(l.Client.size());
    move(l.Client.topLeft() - QPoint(m.Frame.left(), m.Frame.top()));
}

// ---- Keys and focus ----

void TTxtFilesDlg::keyPressEvent(QKeyEvent* AEvent) {
    if (IsCtrlOnly(AEvent) && AEvent->key() == Qt::Key_F4) {
        Btn_Cancel->click();
        return;
    }
    // Escape leaves nothing here: the ways out are "Schließen", Ctrl+F4 and the close box.
    if (AEvent->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(AEvent);
}

bool TTxtFilesDlg::eventFilter(QObject* AWatched, QEvent* AEvent) {
    switch (AEvent->type()) {
    case QEvent::FocusIn:
        AnnounceFocus(AWatched, static_cast<QFocusEvent*>(AEvent)->reason());
        break;
    case QEvent::MouseButtonPress:
        // A click on the label focuses its field, as its accelerator does.
        if (AWatched == LE_OrdnerLabel) {
            LE_Ordner->setFocus(Qt::MouseFocusReason);
            return true;
        }
        break;
    case QEvent::KeyPress:
        // The popup menu's Ctrl+C, in place of the controls' own copying; in the list it
        // does nothing, as its item is not offered there.
        if (AWatched == LE_Ordner || AWatched == LB_Files) {
            const auto* key = static_cast<QKeyEvent*>(AEvent);
            if (IsCtrlOnly(key) && key->key() == Qt::Key_C) {
                // Updates the items as opening the menu would, so one set of rules decides for
                // both ways: in the list the copy item is hidden, and with an empty folder field
                // it is disabled.
                PopupMenu_OrdnerPopup();
                QAction* copy = ActionOf(tcKopiereOrdnerpfad);
                if (copy->isVisible() && copy->isEnabled())
                    PM_Ordner_Clicks(tcKopiereOrdnerpfad);
                // The key ends here even if nothing was copied, otherwise the control would do its
                // own copying.
                return true;
            }
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

void TTxtFilesDlg::AnnounceFocus(QObject* AControl, Qt::FocusReason AReason) {
    // Coming back to the window says nothing new about the control that had the focus.
    if (AReason == Qt::ActiveWindowFocusReason && AControl == FAnnounced)
        return;
    FAnnounced = AControl;
    if (AControl == LB_Files)
        FEnv.Services.Tolk.AnnounceFocus(LB_Files->accessibleName());
    else if (AControl == LE_Ordner)
        FEnv.Services.Tolk.AnnounceFocus(StripAmpersands(LE_OrdnerLabel->text()));
    else if (AControl == Btn_Ordner)
        FEnv.Services.Tolk.AnnounceFocus(FolderCaption);
}

// ---- Commands ----

void TTxtFilesDlg::Btn_OKClick() {
    // Without a selected row the name in the settings stays as it is, and the dialog is accepted
    // all the same. Only the name is stored, as the folder is already in DatenPath.
    const int row = SelectedRow();
    if (row >= 0)
        FData.Settings.DatendateiName = FileNamePart(FData.Daten.Items(row).Filename());
    accept();
}

void TTxtFilesDlg::PopupMenu_OrdnerPopup() {
    // The dialog's focusWidget still names the control the user came from while the menu is open,
    // whereas the application's focus may be elsewhere.
    QWidget* active = focusWidget();
    const bool inList = active == LB_Files;
    const bool selected = inList && SelectedRow() >= 0;
    for (int tag : {tcBearbeiten, tcDelete}) {
        ActionOf(tag)->setVisible(inList);
        ActionOf(tag)->setEnabled(selected);
    }
    ActionOf(tcNew)->setVisible(inList);
    ActionOf(tcNew)->setEnabled(inList);

    const QString folder = TrimText(LE_Ordner->text());
    // The mode is not stored but derived from the folder shown. If both places were the same
    // folder, only the first would be checked, and a folder that matches neither counts as another
    // one.
    const bool mode1 = SameFileName(folder, ProgramDataFolder(FData.Places));
    const bool mode2 = !mode1 && SameFileName(folder, ProfileDataFolder(FData.Places));
    // Clicking a mode checks it even if choosing its folder then fails or is cancelled; setting
    // the marks afresh at each opening corrects that.
    ActionOf(tcProgrammOrdner)->setChecked(mode1);
    ActionOf(tcProfilOrdner)->setChecked(mode2);
    ActionOf(tcAndererOrdner)->setChecked(!mode1 && !mode2);

    const bool inOrdner = active == LE_Ordner;
    ActionOf(tcKopiereOrdnerpfad)->setVisible(inOrdner);
    ActionOf(tcKopiereOrdnerpfad)->setEnabled(inOrdner && !folder.isEmpty());
}

void TTxtFilesDlg::PM_Ordner_Clicks(int ATag) {
    switch (ATag) {
    case tcProgrammOrdner:
        ChooseModeFolder(ProgramDataFolder(FData.Places));
        break;
    case tcProfilOrdner:
        ChooseModeFolder(ProfileDataFolder(FData.Places));
        break;
    case tcAndererOrdner:
        BrowseFolder();
        break;
    case tcKopiereOrdnerpfad:
        CopyOrdnerpfad();
        break;
    case tcBearbeiten:
        EditDatendatei();
        break;
    case tcNew:
        NewDatendatei();
        break;
    case tcDelete:
        DeleteDatendatei();
        break;
    default:
        break;
    }
}

// Creates the folder if needed. The conditions are tested from left to right, so a relative path
// never reaches mkpath and an existing folder skips it. On failure the settings and the list are
// still untouched.
void TTxtFilesDlg::ChooseModeFolder(const QString& AFolder) {
    // A place that is unknown leaves a relative path: never a folder of the working
    // directory.
    const bool usable =
        QDir::isAbsolutePath(AFolder) &&
        (QFileInfo(AFolder).isDir() || (QDir().mkpath(AFolder) && QFileInfo(AFolder).isDir()));
    if (!usable) {
        FEnv.Services.Boxes.Error(
            this,
            QStringLiteral("Der Datenordner \"%1\" konnte nicht erstellt werden!").arg(AFolder));
        return;
    }
    SelectDataFolder(AFolder);
}

void TTxtFilesDlg::BrowseFolder() {
    QString chosen;
    if (!FData.Browser.Execute(this, FolderCaption, FData.Settings.DatenPath, chosen))
        return;
    SelectDataFolder(WithTrailingSlash(chosen));
}

void TTxtFilesDlg::SelectDataFolder(const QString& AFolder) {
    TSettings& settings = FData.Settings;
    settings.DatenPath = WithTrailingSlash(AFolder);
    // Returning to the folder of the file that was current on opening restores its name; in any
    // other folder no file is chosen until OK. Opened with "D:/a/x.txt", choosing "D:/b" clears
    // the name and choosing "D:/a" brings "x.txt" back. Both sides of the comparison end in a
    // slash.
    if (!FAktFilename.isEmpty() && SameFileName(FolderPart(FAktFilename), settings.DatenPath))
        settings.DatendateiName = FileNamePart(FAktFilename);
    else
        settings.DatendateiName.clear();
    ShowOrdner();
    // Its error text is left in the data folder object; the list shows what could be read.
    FModel->Change([&] { FData.Daten.LoadFiles(settings.DatenPath); });
    FillFileList();
    LB_Files->setFocus(Qt::OtherFocusReason);
}

void TTxtFilesDlg::CopyOrdnerpfad() {
    // QLineEdit copies only what is selected. Setting the caret afterwards removes the selection
    // and shows the start of the path again.
    LE_Ordner->selectAll();
    LE_Ordner->copy();
    LE_Ordner->setCursorPosition(0);
}

void TTxtFilesDlg::EditDatendatei() {
    const int row = SelectedRow();
    if (row < 0)
        return;
    TDaten& daten = FData.Daten;
    TDatendatei& datei = daten.Items(row);
    // A copy with this dialog as the owner, so the editor opens above it and FEnv keeps its own
    // owner.
    TDialogEnv env = FEnv;
    env.Owner = this;
    QString ignored;
    if (ExecuteEditorDlg(
            env, eoEdit,
            TEditorData{FData.Settings.DatenPath, &datei, nullptr, datei.RetryPolicy()},
            ignored) != TModalResult::Ok)
        return;
    // The file is read back into a separate object, so the entry in the list keeps its content if
    // loading fails.
    TDatendatei loaded;
    if (!loaded.LoadFile(datei.Filename())) {
        FEnv.Services.Boxes.Error(this, loaded.LastErrorString);
        return;
    }
    // Unchanged content needs no undo step, no sorting and no update mark.
    if (loaded.Ident(datei))
        return;
    // Copied because datei refers into the data, and after sorting that place may hold another
    // file; the name then finds the row again.
    const QString filename = datei.Filename();
    FModel->Change([&] {
        // An undo step is kept only for the file that was current on opening, and it has to be set
        // before Assign, while datei still holds the old content.
        if (SameFileName(filename, FAktFilename))
            daten.UndoSet(uoEditor, datei, FData.SelectedText);
        datei.Assign(&loaded);
        // Sorting keeps the current data file current by its name.
        daten.Sort();
    });
    const int now = daten.FindDatendateiIndex(filename);
    if (now >= 0)
        daten.Items(now).IsUpdated = true;
    SelectRow(now);
}

void TTxtFilesDlg::NewDatendatei() {
    TDialogEnv env = FEnv;
    env.Owner = this;
    QString newFilename;
    if (ExecuteEditorDlg(env, eoNew, TEditorData{FData.Settings.DatenPath, nullptr, nullptr, {}},
                         newFilename) != TModalResult::Ok)
        return;
    // Loaded before it is added, so a new file that cannot be read does not get into the list.
    TDatendatei loaded;
    if (!loaded.LoadFile(newFilename)) {
        FEnv.Services.Boxes.Error(this, loaded.LastErrorString);
        return;
    }
    FModel->Change([&] { FData.Daten.Add(loaded); });
    SelectRow(FData.Daten.FindDatendateiIndex(newFilename));
}

void TTxtFilesDlg::DeleteDatendatei() {
    const int row = SelectedRow();
    TDaten& daten = FData.Daten;
    if (row >= 0) {
        const TDatendatei& datei = daten.Items(row);
        // A copy, since the name is still needed after the entry datei refers to has been deleted.
        const QString path = datei.Filename();
        if (FEnv.Services.Boxes.Confirm(
                this, QStringLiteral("Soll die Datendatei \"%1\" wirklich gelöscht werden?")
                          .arg(datei.TitelCheckString())) &&
            DeleteDatendateiFile(path, FEnv.Services.Boxes, this)) {
            // The file itself is already deleted here; a refused question or a failed deletion
            // leaves the list and the settings as they were.
            const bool wasMarked = SameFileName(path, FModel->Marked());
            FModel->Change([&] {
                daten.Delete(daten.FindDatendateiIndex(path));
                if (wasMarked)
                    FModel->SetMarked(QString());
            });
            if (SameFileName(path, FAktFilename))
                FData.Settings.DatendateiName.clear();
            // The same row now holds the file that followed. Of three files, deleting row 0
            // selects the former row 1, while deleting row 2 leaves nothing selected, as only rows
            // 0 and 1 remain.
            SelectRow(row);
        }
    }
    Btn_OK->setEnabled(daten.Count() > 0);
}

// ---- Running it ----

TModalResult ExecuteTxtFilesDlg(const TDialogEnv& AEnv, const TTxtFilesData& AData) {
    try {
        // The dialog is a child of its owner and is deleted with it, even while exec is running.
        // The QPointer then becomes null, which prevents a second delete below.
        QPointer<TTxtFilesDlg> dialog = new TTxtFilesDlg(AEnv, AData);
        const TModalResult result =
            dialog->exec() == QDialog::Accepted ? TModalResult::Ok : TModalResult::Cancel;
        if (!dialog) // its owner went away meanwhile
            return TModalResult::Cancel;
        delete dialog;
        return result;
    } catch (const std::exception&) {
        // An exception while building or running the dialog ends here, and None lets the caller
        // tell it from a Cancel by the user.
        return TModalResult::None;
    }
}

} // namespace Kelvaro
