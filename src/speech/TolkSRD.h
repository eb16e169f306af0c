#pragma once

#include "speech/ScreenReaderDriver.h"

#include <QString>
#include <functional>

// The front to the screen reader the user runs. Before every call it finds out which
// reader runs now, so the program follows a reader that is started or ended while it
// runs, and hands the text to that reader's driver. With no reader running every
// operation does nothing and returns false.
//
// The main window owns the one instance, Tolk: it creates and loads it at its creation
// and unloads it at its destruction. Callers announce with Output(text, false).
// Only the user interface thread calls the front.
namespace Kelvaro {

class TTolkSRD {
public:
    // Makes the drivers at Load, in the order detection tries them.
    using TDriverFactory = std::function<TScreenReaderDriverList()>;

    // Not loaded, no drivers, no current driver. The default drivers are this
    // operating system's; tests hand in drivers of their own.
    explicit TTolkSRD(TDriverFactory ACreateDrivers = CreateScreenReaderDrivers);
    ~TTolkSRD();
    TTolkSRD(const TTolkSRD&) = delete;
    TTolkSRD& operator=(const TTolkSRD&) = delete;

    // Creates the drivers unless they exist already.
    void Load();
    // Frees the drivers; does nothing when not loaded.
    void Unload();
    bool IsLoaded() const { return FIsLoaded; }

    // The name of the running screen reader ("JAWS", "NVDA"), or empty.
    QString DetectScreenReader();
    // The running screen reader can speak / show braille; false when none runs.
    bool HasSpeech();
    bool HasBraille();

    // False for an empty text, which is never passed on; otherwise the running
    // reader's result, false when none runs.
    bool Output(const QString& S, bool Interrupt);
    bool Speak(const QString& S, bool Interrupt);
    bool Braille(const QString& S);
    // Announces a control that has just received the focus, S being its name: as Output,
    // except that a reader which reads the focused control's name by itself is not told.
    bool AnnounceFocus(const QString& S);

    // The running reader's result; false when none runs.
    bool IsSpeaking();
    bool Silence();
    bool Stop() { return Silence(); }

private:
    // Detection: the driver of the running reader, remembered in CurrentSRD, or null.
    TScreenReaderDriver* Detect();

    TDriverFactory FCreateDrivers;
    bool FIsLoaded = false;
    TScreenReaderDriverList List;              // owned; empty while not loaded
    TScreenReaderDriver* CurrentSRD = nullptr; // one of List; valid until the next detection
};

} // namespace Kelvaro
