/*
 * Filters the events of the whole application and calls back after a modal window is hidden.
 */
#include "ui/ModalEndWatch.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace Kelvaro {

TModalEndWatch::TModalEndWatch(std::function<void()> AEnded, QObject* AParent)
    : QObject(AParent), FEnded(std::move(AEnded)) {
    qApp->installEventFilter(this);
}

TModalEndWatch::~TModalEndWatch() {
    qApp->removeEventFilter(this);
}

bool TModalEndWatch::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AEvent->type() == QEvent::Hide && AWatched->isWidgetType()) {
        const auto* widget = static_cast<QWidget*>(AWatched);
        // The hide event comes while the window is still closing, so the callback waits for the
        // event loop; it is dropped if the watch is destroyed first.
        if (widget->isWindow() && widget->isModal())
            QTimer::singleShot(0, this, [this] { FEnded(); });
    }
    return false;
}

} // namespace Kelvaro
