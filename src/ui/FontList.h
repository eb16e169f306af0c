#pragma once

#include "ui/ErgebnisListe.h"

// The font dialog's list of fonts.
namespace Kelvaro {

// A result list whose Home and End go to the first and the last font, as in a list.
class TFontList : public TErgebnisListe {
    Q_OBJECT

public:
    using TErgebnisListe::TErgebnisListe;

protected:
    QModelIndex moveCursor(CursorAction AAction, Qt::KeyboardModifiers AModifiers) override;
};

} // namespace Kelvaro
