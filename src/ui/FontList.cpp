/*
 * Turns plain Home and End into their Ctrl forms before the base list moves.
 */
#include "ui/FontList.h"

namespace Kelvaro {

QModelIndex TFontList::moveCursor(CursorAction AAction, Qt::KeyboardModifiers AModifiers) {
    if (AAction == MoveHome || AAction == MoveEnd)
        AModifiers |= Qt::ControlModifier;
    return TErgebnisListe::moveCursor(AAction, AModifiers);
}

} // namespace Kelvaro
