/*
 * Turns the client size and the measured control sizes into one rectangle per control, without
 * touching a widget. The title, status, search row and list heading are stacked from the top, each
 * from the bottom edge of the one before; the lower button row is fixed from the bottom, and the
 * list gets what remains between.
 */
#include "ui/HauptLayout.h"

#include <algorithm>

namespace Kelvaro {

THauptLayout ComputeHauptLayout(const THauptMetrics& M) {
    THauptLayout L;
    const int W = M.ClientWidth;
    // The title and status take 60 percent of the width: W / 100 * 60 in floating
    // point, truncated (not the same as W * 60 / 100 in integers).
    const int textWidth = static_cast<int>(static_cast<double>(W) / 100.0 * 60.0);
    L.ST_Titel = QRect(10, 20, textWidth, M.TitelHeight);
    L.ST_Status = QRect(10, L.ST_Titel.y() + L.ST_Titel.height() + 10, textWidth, M.StatusHeight);

    const int sucheTop = L.ST_Status.y() + L.ST_Status.height() + 20;
    L.Btn_Suche = QRect(W - M.ButtonWidth - 10, sucheTop, M.ButtonWidth, M.ButtonHeight);

    // C++ division truncates toward zero, as the layout requires.
    const int editTop = sucheTop + (M.ButtonHeight - M.EditHeight) / 2;
    // This puts the label's left edge at 10 whatever its width, in line with the title.
    const int editLeft = M.EditLabelWidth + LabelSpacing + 10;
    L.LE_Text =
        QRect(editLeft, editTop, std::max(0, L.Btn_Suche.x() - editLeft - 10), M.EditHeight);
    L.EditLabel = QRect(editLeft - LabelSpacing - M.EditLabelWidth,
                        editTop + (M.EditHeight - M.EditLabelHeight) / 2, M.EditLabelWidth,
                        M.EditLabelHeight);

    const int rowTop = M.StatusBarTop - M.ButtonHeight - 20;
    // Four equal gaps around three buttons: W 800 and width 140 give a gap of 95 and left edges
    // 95, 330 and 565.
    const int gap = (W - 3 * M.ButtonWidth) / 4;
    L.Btn_Notizen = QRect(gap, rowTop, M.ButtonWidth, M.ButtonHeight);
    L.Btn_Datendatei = QRect(2 * gap + M.ButtonWidth, rowTop, M.ButtonWidth, M.ButtonHeight);
    L.Btn_Close =
        QRect(L.Btn_Datendatei.x() + M.ButtonWidth + gap, rowTop, M.ButtonWidth, M.ButtonHeight);

    L.Lbl_Liste = QRect(10, sucheTop + M.ButtonHeight + 20, W - 2 * 10, M.ListeLabelHeight);
    const int listTop = L.Lbl_Liste.y() + L.Lbl_Liste.height() + 5;
    // Keeps 20 free above the buttons; a low window gives height 0, not a negative one.
    L.LB_Liste = QRect(10, listTop, W - 2 * 10, std::max(0, rowTop - listTop - 20));
    return L;
}

} // namespace Kelvaro
