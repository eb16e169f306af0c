/*
 * Brings a window to the front and measures text for layout. Activation is requested and then
 * polled for up to 200 ms, since the answer arrives through the event loop. Both measurements use
 * a temporary label that is never shown.
 */
#include "app/gui/ZqUtilsGui.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>
#include <QThread>

namespace Kelvaro {
namespace {

// The size a label takes when it sizes itself to AText.
QSize labelSize(const QFont& font, const QString& text) {
    QLabel probe;
    probe.setFont(font);
    // Otherwise text that looks like HTML would be measured as rendered, without its tags.
    probe.setTextFormat(Qt::PlainText);
    probe.setText(text);
    return probe.sizeHint();
}

} // namespace

bool RaiseAndActivate(QWidget* AWnd) {
    if (!AWnd)
        return false;
    QWidget* window = AWnd->window();
    // Clears only the minimised bit, so a maximised window comes back maximised.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    if (window->isActiveWindow())
        return true;
    window->raise();
    window->activateWindow();
    // Activation comes back as an event from the window system: give it a moment,
    // without handling user input meanwhile.
    const QDeadlineTimer deadline(200);
    // Timers and queued slots can run inside this wait, before the caller gets its result.
    while (!window->isActiveWindow() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!window->isActiveWindow())
            QThread::msleep(2);
    }
    return window->isActiveWindow();
}

int ControlHeight(const QFont& AFont, const QWidget* AControl) {
    // A null AControl fails each cast below and gets plain h. With h = 16 a line edit gets 24 and
    // a push button 28.
    const int h = labelSize(AFont, QStringLiteral("M")).height();
    if (qobject_cast<const QLineEdit*>(AControl) || qobject_cast<const QTextEdit*>(AControl) ||
        qobject_cast<const QPlainTextEdit*>(AControl) ||
        qobject_cast<const QAbstractSpinBox*>(AControl))
        return h + 8;
    if (qobject_cast<const QPushButton*>(AControl))
        return h + 12;
    if (qobject_cast<const QStatusBar*>(AControl))
        return h + 6;
    if (qobject_cast<const QCheckBox*>(AControl))
        return h + 8;
    return h;
}

int TextWidth(const QFont& AFont, const QString& AText) {
    return labelSize(AFont, AText + u' ').width();
}

} // namespace Kelvaro
