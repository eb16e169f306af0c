#pragma once

#include <QRect>

// Where the controls of the main window stand, computed from the client size and the
// sizes the controls need in the window's font. Kept apart from the widgets so the
// arithmetic can be checked on its own.
namespace Kelvaro {

struct THauptMetrics {
    int ClientWidth = 0;    // W: width of the window's client area
    int StatusBarTop = 0;   // top of the status bar in client coordinates
    int TitelHeight = 0;    // ST_Titel
    int StatusHeight = 0;   // ST_Status
    int EditHeight = 0;     // LE_Text
    int EditLabelWidth = 0; // the bound label of LE_Text, sized to its text
    int EditLabelHeight = 0;
    int ButtonWidth = 0; // the one width of all buttons
    int ButtonHeight = 0;
    int ListeLabelHeight = 0; // Lbl_Liste
};

struct THauptLayout {
    QRect ST_Titel, ST_Status, LE_Text, EditLabel, Btn_Suche, Lbl_Liste, LB_Liste;
    QRect Btn_Notizen, Btn_Datendatei, Btn_Close;
};

inline constexpr int LabelSpacing = 5; // between the search field's label and the field

THauptLayout ComputeHauptLayout(const THauptMetrics& M);

} // namespace Kelvaro
