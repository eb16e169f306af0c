#pragma once

#include "ui/Colors.h"
#include "ui/DialogLook.h"

#include <QDialog>
#include <QFont>
#include <QMargins>
#include <QRect>
#include <QString>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// The font and colour dialog: the font of the program's text controls (face, size, bold)
// with a text colour and a background colour from a fixed table of seventeen named
// colours, and a preview line in the chosen font and colours.
namespace Kelvaro {

class TErgebnisListe;
class TFontListModel;
class TUpDown;

// The size field's range and the margins of the layout.
inline constexpr int BackFontMinSize = 5;
inline constexpr int BackFontMaxSize = 35;
inline constexpr int BackFontRand = 10;        // margin and gap
inline constexpr int BackFontLeer = 5;         // between a label and its field
inline constexpr int BackFontPreviewLines = 5; // the room the preview may grow into

// What the dialog's layout depends on, in pixels.
struct TBackFontMetrics {
    QRect Screen;        // the screen's available area
    QMargins Frame;      // the window frame around the client area
    int ListWidth = 0;   // the font list, from its widest line
    int ButtonWidth = 0; // the one width of both buttons
    int ButtonHeight = 0;
    int EditHeight = 0; // the size field and the preview line
    int SizeWidth = 0;  // the size field
    int SizeLabelWidth = 0;
    int UpDownWidth = 0;
    int CheckWidth = 0;
    int CheckHeight = 0;
    int ComboHeight = 0;
};

struct TBackFontLayout {
    QRect LvFonts, SizeLabel, LeSize, UpDown1, CbBold, CoBoColors, CoBoBackColors, EditTest, Btn1OK,
        Btn2Cancel;      // in client coordinates
    int PreviewRoom = 0; // the most height the preview line may take
    QRect Client;        // the client area on the screen
};

// The font list on the left; size, bold and the two colour lists on its right; the preview
// line below with room to grow; the buttons at the bottom; the dialog in the screen's middle.
TBackFontLayout ComputeBackFontLayout(const TBackFontMetrics& M);

class TBackFontDlg : public QDialog {
    Q_OBJECT

public:
    // AAktFontColor and AAktBackColor are $00BBGGRR, negative for a system colour.
    TBackFontDlg(const TDialogEnv& AEnv, std::int32_t AAktBackColor, const QFont& AAktFont,
                 std::int32_t AAktFontColor);
    ~TBackFontDlg() override;

    // Face, size and bold as chosen; italic, underline and strike-out are dropped.
    QFont NewFont() const;
    // The selected text colour; black (entry 0) when none is selected.
    std::int32_t NewFontColor() const;
    // The selected background colour; black (entry 0) when none is selected.
    std::int32_t NewBackColor() const;
    // Shows the preview line in NewFont, NewFontColor and NewBackColor.
    void UpdateEditTest();

public slots:
    // OK asks first when text and background colour are the same.
    void accept() override;

protected:
    void showEvent(QShowEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    // The names a reader reads for the two colour lists: what they are and what they hold.
    void NameColourLists();
    void CreateControls();
    void SetCaptions();
    void FillFontList();
    void SetCurrentValues();
    void PreselectColor(QComboBox* ACombo, std::int32_t AColor);
    void ApplyFontAndColors();
    void ArrangeControls();
    void Connect();
    void SizeTextChanged();
    void SizeFieldLeft();
    void SizeStepped(int AStep);
    void Announce(QObject* AControl);
    int ShownSize() const;
    QString SelectedFontLine() const;

    TDialogEnv FEnv;
    const std::int32_t FAktBackColor;
    const QFont FAktFont;
    const std::int32_t FAktFontColor;
    const TColors FColors;
    int FMaxLvFontsWidth = 0;
    int FPreviewRoom = 0;

    TFontListModel* FFonts = nullptr;
    TErgebnisListe* LvFonts = nullptr;
    QLabel* LeSizeLabel = nullptr;
    QLineEdit* LeSize = nullptr;
    TUpDown* UpDown1 = nullptr;
    QCheckBox* CbBold = nullptr;
    QComboBox* CoBoColors = nullptr;
    QComboBox* CoBoBackColors = nullptr;
    QLabel* CoBoColorsLabel = nullptr; // never shown: the lists' names for a screen reader
    QLabel* CoBoBackColorsLabel = nullptr;
    QLineEdit* EditTest = nullptr;
    QPushButton* Btn1OK = nullptr;
    QPushButton* Btn2Cancel = nullptr;
    QTimer* TimerTolk = nullptr;
};

} // namespace Kelvaro
