#pragma once

#include <QMargins>
#include <QObject>

class QWidget;

// Keeps a top-level window on the screen's work area (the desktop without its panels): a
// normal window fills it, frame included, and stands in its centre; the user may size
// and move it from there. A maximised window is left to the window manager: moving or
// resizing it ourselves makes some managers (and Qt) forget that it is maximised.
namespace Kelvaro {

class TWorkAreaPlacement : public QObject {
    Q_OBJECT

public:
    explicit TWorkAreaPlacement(QWidget* AWindow);

    // At the window's first showing: fit it, and follow the work area from then on.
    void Start();
    // A normal window fills the work area with its frame and is centred.
    void FitToWorkArea();
    void CenterOnWorkArea();

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    QWidget* FWindow;
    bool FStarted = false;
    QMargins FFittedFrame; // the window frame the last fit allowed for
};

} // namespace Kelvaro
