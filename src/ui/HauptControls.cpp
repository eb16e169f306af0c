/*
 * Builds the widgets of the main window, captions them, paints them and sets their places.
 * CreateHauptControls has to run first, as the other functions dereference the pointers in
 * THauptControls without a check. Painting ends by placing, because the sizes are measured in the
 * fonts just set. Placing gathers those sizes into THauptMetrics, leaves the arithmetic to
 * ComputeHauptLayout and copies the resulting rectangles to the widgets, since the client area is
 * given no layout of its own.
 */
#include "ui/HauptControls.h"

#include "app/ZqUtils.h"
#include "app/gui/ZqUtilsGui.h"
#include "ui/ButtonKeys.h"
#include "ui/DialogLook.h"
#include "ui/ErgebnisListe.h"
#include "ui/ErgebnisModel.h"
#include "ui/HauptLayout.h"
#include "ui/StaticText.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>

namespace Kelvaro {
namespace {

// The parent owns the new widget, so the returned pointer must not be deleted by hand.
template <class T> T* make(QWidget* AParent, const char* AName) {
    auto* widget = new T(AParent);
    widget->setObjectName(QLatin1String(AName));
    return widget;
}

} // namespace

// Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255. The masks drop what
// stands above bit 23.
QColor ColorFromBgr(std::int32_t AValue, const QColor& ASystemColor) {
    if (AValue < 0)
        return ASystemColor;
    return QColor(AValue & 0xFF, (AValue >> 8) & 0xFF, (AValue >> 16) & 0xFF);
}

void SetHauptCaptions(const THauptControls& AControls) {
    AControls.ST_Titel->clear();
    AControls.ST_Status->clear();
    // The letters marked with & share the Alt key with the menu bar: F, S, R, N, T and B here, D,
    // K, A, E and H there. A new caption needs another letter, or Alt becomes ambiguous.
    AControls.LE_TextLabel->setText(QStringLiteral("&Finde:"));
    AControls.LE_Text->clear();
    // Read back from the label, so the label's text has to be set before.
    AControls.LE_Text->setAccessibleName(StripAmpersands(AControls.LE_TextLabel->text()));
    AControls.Btn_Suche->setText(QStringLiteral("&Suche"));
    AControls.Lbl_Liste->setText(QStringLiteral("E&RGEBNISSE"));
    AControls.LB_Liste->setAccessibleName(QStringLiteral("Ergebnisse"));
    AControls.Model->Clear();
    AControls.Btn_Notizen->setText(QStringLiteral("&Notizen"));
    AControls.Btn_Datendatei->setText(QStringLiteral("Da&ten"));
    AControls.Btn_Close->setText(QStringLiteral("&Beenden"));
    for (QPushButton* button : {AControls.Btn_Suche, AControls.Btn_Notizen,
                                AControls.Btn_Datendatei, AControls.Btn_Close})
        button->setAccessibleName(StripAmpersands(button->text()));
    AControls.StatusPanel->clear();
}

THauptControls CreateHauptControls(QMainWindow* AWindow) {
    THauptControls c;
    c.Client = make<QWidget>(AWindow, "ClientArea");
    AWindow->setCentralWidget(c.Client);

    c.ST_Titel = make<TStaticText>(c.Client, "ST_Titel");
    c.ST_Titel->setContextMenuPolicy(Qt::CustomContextMenu);
    c.ST_Status = make<TStaticText>(c.Client, "ST_Status");

    c.LE_TextLabel = make<QLabel>(c.Client, "LE_TextLabel");
    c.LE_TextLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    c.LE_Text = make<QLineEdit>(c.Client, "LE_Text");
    // QLineEdit stops at 32767 characters by default; the product, 33553408, still fits an int.
    c.LE_Text->setMaxLength(32767 * 1024); // no practical limit
    c.LE_Text->setAlignment(Qt::AlignLeft);
    // The buddy is what lets the label's Alt letter move the focus to the field.
    c.LE_TextLabel->setBuddy(c.LE_Text);

    c.Btn_Suche = make<QPushButton>(c.Client, "Btn_Suche");
    c.Btn_Suche->setEnabled(false);

    c.Lbl_Liste = make<QLabel>(c.Client, "Lbl_Liste");
    c.Lbl_Liste->setAlignment(Qt::AlignCenter);
    c.LB_Liste = make<TErgebnisListe>(c.Client, "LB_Liste");
    // setModel does not take ownership; the list as parent is what frees the model.
    c.Model = new TErgebnisModel(c.LB_Liste);
    c.LB_Liste->setModel(c.Model);
    c.LB_Liste->setContextMenuPolicy(Qt::CustomContextMenu);
    c.Lbl_Liste->setBuddy(c.LB_Liste);

    c.Btn_Notizen = make<QPushButton>(c.Client, "Btn_Notizen");
    c.Btn_Datendatei = make<QPushButton>(c.Client, "Btn_Datendatei");
    c.Btn_Close = make<QPushButton>(c.Client, "Btn_Close");
    EnterPressesFocusedButton(*c.Client);

    // Each setTabOrder call puts one widget right after another, so the pairs must run from front
    // to back: first ST_Status after ST_Titel, last Btn_Close after Btn_Datendatei.
    QWidget* const order[] = {c.ST_Titel, c.ST_Status,   c.LE_Text,        c.Btn_Suche,
                              c.LB_Liste, c.Btn_Notizen, c.Btn_Datendatei, c.Btn_Close};
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    c.StatusBar1 = AWindow->statusBar();
    c.StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    c.StatusBar1->setSizeGripEnabled(false);
    c.StatusPanel = make<QLabel>(c.StatusBar1, "StatusBar1_Panel");
    c.StatusPanel->setAlignment(Qt::AlignCenter);
    c.StatusPanel->setTextFormat(Qt::PlainText);
    c.StatusBar1->addWidget(c.StatusPanel, 1);
    return c;
}

void ApplyHauptFontAndColors(const THauptControls& C, const QFont& AFont, const QColor& AFontColor,
                             const QColor& ABack) {
    auto paint = [&](QWidget* widget) { PaintControl(widget, AFont, AFontColor, ABack); };
    for (QLabel* label : std::initializer_list<QLabel*>{C.ST_Titel, C.ST_Status, C.LE_TextLabel,
                                                        C.Lbl_Liste, C.StatusPanel}) {
        label->setAutoFillBackground(true);
        paint(label);
    }
    C.StatusBar1->setAutoFillBackground(true);
    paint(C.StatusBar1);
    paint(C.LE_Text);
    paint(C.LB_Liste);
    // The selected line of a list without the focus is marked more quietly, so that it
    // is plain where the focus is.
    QPalette listPalette = C.LB_Liste->palette();
    // White (lightness 255) darkens to 204 per channel; a grey of 40 lightens to 64.
    const QColor quiet = ABack.lightness() > 128 ? ABack.darker(125) : ABack.lighter(160);
    listPalette.setColor(QPalette::Inactive, QPalette::Highlight, quiet);
    listPalette.setColor(QPalette::Inactive, QPalette::HighlightedText, AFontColor);
    C.LB_Liste->setPalette(listPalette);

    for (QPushButton* button : {C.Btn_Suche, C.Btn_Notizen, C.Btn_Datendatei, C.Btn_Close})
        ApplyButtonFont(button, AFont);

    // Comes after the loop over the labels, which painted Lbl_Liste with the plain font. 12 points
    // become 13; AFont must be sized in points, as a font sized in pixels reports -1 here.
    QFont heading = AFont;
    heading.setPointSizeF(AFont.pointSizeF() + 1);
    heading.setBold(true);
    heading.setUnderline(true);
    C.Lbl_Liste->setFont(heading);
    ArrangeHauptControls(C, AFont);
}

void ArrangeHauptControls(const THauptControls& C, const QFont& AMainFont) {
    // The bar's height is fixed first because the client area gets what the bar leaves. Its height
    // is read below as StatusBarTop and would otherwise still be the old one.
    C.StatusBar1->setFixedHeight(ControlHeight(C.StatusBar1->font(), C.StatusBar1));
    // The client area takes its new height from the window's layout.
    if (QLayout* layout = C.Client->parentWidget()->layout())
        layout->activate();

    const QString longest =
        LongestCaption({C.Btn_Suche, C.Btn_Notizen, C.Btn_Datendatei, C.Btn_Close});
    THauptMetrics m;
    m.ClientWidth = C.Client->width();
    m.StatusBarTop = C.Client->height();
    m.TitelHeight = ControlHeight(C.ST_Titel->font(), C.ST_Titel);
    m.StatusHeight = ControlHeight(C.ST_Status->font(), C.ST_Status);
    m.EditHeight = ControlHeight(C.LE_Text->font(), C.LE_Text);
    m.EditLabelWidth = C.LE_TextLabel->sizeHint().width();
    m.EditLabelHeight = C.LE_TextLabel->sizeHint().height();
    // One width serves all four buttons: the longest caption plus the width of two M's as padding.
    m.ButtonWidth = TextWidth(AMainFont, longest + QStringLiteral("MM"));
    m.ButtonHeight = ControlHeight(C.Btn_Suche->font(), C.Btn_Suche);
    m.ListeLabelHeight = C.Lbl_Liste->sizeHint().height();

    const THauptLayout l = ComputeHauptLayout(m);
    C.ST_Titel->setGeometry(l.ST_Titel);
    C.ST_Status->setGeometry(l.ST_Status);
    C.Btn_Suche->setGeometry(l.Btn_Suche);
    C.LE_Text->setGeometry(l.LE_Text);
    C.LE_TextLabel->setGeometry(l.EditLabel);
    C.Btn_Notizen->setGeometry(l.Btn_Notizen);
    C.Btn_Datendatei->setGeometry(l.Btn_Datendatei);
    C.Btn_Close->setGeometry(l.Btn_Close);
    C.Lbl_Liste->setGeometry(l.Lbl_Liste);
    C.LB_Liste->setGeometry(l.LB_Liste);
}

} // namespace Kelvaro
