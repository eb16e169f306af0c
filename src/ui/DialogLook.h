#pragma once

#include "ui/UiServices.h"

#include <QColor>
#include <QFont>

class QWidget;

// The window font and colours every dialog takes over from the main window, and what a
// dialog needs from the window that opens it.
namespace Kelvaro {

struct TDialogLook {
    QFont MainFont;
    QColor FontColor;
    QColor BackColor;
};

struct TDialogEnv {
    QWidget* Owner = nullptr; // the window the dialog belongs to
    TDialogLook Look;
    TUiServices Services;
};

// AWidget shows AFont in AFontColor on ABack.
void PaintControl(QWidget* AWidget, const QFont& AFont, const QColor& AFontColor,
                  const QColor& ABack);

// A button takes name, size and style of AFont; its text colour stays the platform's.
void ApplyButtonFont(QWidget* AButton, const QFont& AFont);

} // namespace Kelvaro
