#pragma once

#include "speech/ScreenReaderDriver.h"

#include <QLabel>
#include <QString>
#include <QWidget>

// The screen reader of the Linux desktop (Orca), reached through the accessibility bus
// (AT-SPI) that it listens to. There is no call to hand it a text to speak; what works is
// what a desktop notification does: a widget of the notification role appears, holding a
// label with the text, and Orca speaks it once ("Benachrichtigung. Nichts gefunden.") and
// shows the text on the braille display.
namespace Kelvaro {

// A one-pixel, unfocusable widget that tells assistive technology a text by appearing.
class TAnsageWidget : public QWidget {
    Q_OBJECT

public:
    explicit TAnsageWidget(QWidget* AParent);
    // Appears anew with AText, also when the text is the one before.
    void Announce(const QString& AText);
    QString Text() const;

private:
    QLabel* FText = nullptr;
};

class TScreenReaderDriverAtspi : public TScreenReaderDriver {
public:
    TScreenReaderDriverAtspi();

    // Shows the text in a notification of the active window; false without one.
    bool Speak(const std::wstring& S, bool Interrupt) override;
    // The notification reaches speech and braille together; there is no way to the
    // braille display alone.
    bool Braille(const std::wstring& S) override;
    bool IsSpeaking() override { return false; }
    // Nothing can stop Orca's speech from outside.
    bool Silence() override { return false; }
    // A screen reader has switched the desktop's accessibility on.
    bool IsActive() override;
    bool Output(const std::wstring& S, bool Interrupt) override { return Speak(S, Interrupt); }
    bool ReadsFocusedNames() const override { return true; }
};

} // namespace Kelvaro
