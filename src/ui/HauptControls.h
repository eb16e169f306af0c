#pragma once

#include <QColor>
#include <QFont>

#include <cstdint>

class QLabel;
class QLineEdit;
class QMainWindow;
class QPushButton;
class QStatusBar;
class QWidget;

// The controls of the main window, their creation in tab order, their font and colours
// and their places.
namespace Kelvaro {

class TErgebnisListe;
class TErgebnisModel;
class TStaticText;

struct THauptControls {
    QWidget* Client = nullptr; // the client area that holds the others
    TStaticText* ST_Titel = nullptr;
    TStaticText* ST_Status = nullptr;
    QLabel* LE_TextLabel = nullptr;
    QLineEdit* LE_Text = nullptr;
    QPushButton* Btn_Suche = nullptr;
    QLabel* Lbl_Liste = nullptr;
    TErgebnisListe* LB_Liste = nullptr;
    TErgebnisModel* Model = nullptr; // the lines of LB_Liste
    QPushButton* Btn_Notizen = nullptr;
    QPushButton* Btn_Datendatei = nullptr;
    QPushButton* Btn_Close = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel = nullptr; // the status bar's one centred panel
};

// Creates the controls with their object names, fixed properties and tab order; the
// captions come later.
THauptControls CreateHauptControls(QMainWindow* AWindow);
// Gives the controls their captions and accessible names, and empties the texts.
void SetHauptCaptions(const THauptControls& AControls);

// A colour as the settings file stores it ($00BBGGRR), or, for a negative value (a system
// colour), the platform's own ASystemColor.
QColor ColorFromBgr(std::int32_t AValue, const QColor& ASystemColor);

// Gives the controls the window's font and colours, then places them.
void ApplyHauptFontAndColors(const THauptControls& C, const QFont& AFont, const QColor& AFontColor,
                             const QColor& ABack);

// Places the controls for the client area's size and their fonts.
void ArrangeHauptControls(const THauptControls& C, const QFont& AMainFont);

} // namespace Kelvaro
