#include "ui/WorkAreaPlacement.h"

#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace Kelvaro {

TWorkAreaPlacement::TWorkAreaPlacement(QWidget* AWindow) : QObject(AWindow), FWindow(AWindow) {
    AWindow->installEventFilter(this);
}

void TWorkAreaPlacement::Start() {
    if (FStarted)
        return;
    FStarted = true;
    if (QScreen* screen = FWindow->screen())
        connect(screen, &QScreen::availableGeometryChanged, this, [this] { FitToWorkArea(); });
    FitToWorkArea();
}

void TWorkAreaPlacement::FitToWorkArea() {
    QScreen* screen = FWindow->screen();
    if (!screen || FWindow->windowState() != Qt::WindowNoState)
        return;
    // The frame is known only once the window manager has framed the window: until then
    // this runs again whenever the frame changes.
    FFittedFrame = FWindow->windowHandle() ? FWindow->windowHandle()->frameMargins() : QMargins();
    const QSize frame(FFittedFrame.left() + FFittedFrame.right(),
                      FFittedFrame.top() + FFittedFrame.bottom());
    FWindow->resize(screen->availableGeometry().size() - frame);
    CenterOnWorkArea();
}

void TWorkAreaPlacement::CenterOnWorkArea() {
    QScreen* screen = FWindow->screen();
    if (!screen || FWindow->windowState() != Qt::WindowNoState)
        return;
    const QRect work = screen->availableGeometry();
    const QSize size = FWindow->frameGeometry().size();
    FWindow->move((work.width() - size.width()) / 2 + work.left(),
                  (work.height() - size.height()) / 2 + work.top());
}

bool TWorkAreaPlacement::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AWatched != FWindow || !FStarted || FWindow->windowState() != Qt::WindowNoState ||
        !FWindow->windowHandle())
        return false;
    switch (AEvent->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        // The window manager has framed the window (or changed its frame).
        if (FWindow->windowHandle()->frameMargins() != FFittedFrame)
            FitToWorkArea();
        break;
    case QEvent::WindowStateChange:
        // Back from maximised to a place the window manager remembered from before it
        // knew the frame: the title bar may be off the screen.
        QTimer::singleShot(0, this, [this] {
            if (QScreen* screen = FWindow->screen();
                screen && !screen->availableGeometry().contains(FWindow->frameGeometry()))
                FitToWorkArea();
        });
        break;
    default:
        break;
    }
    return false;
}

} // namespace Kelvaro
