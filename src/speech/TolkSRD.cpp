/*
 * Sends texts and questions to the driver of whichever screen reader answers as active, and keeps
 * the drivers between Load and Unload. A request runs Detect first, unless its text is empty;
 * Detect walks the list, sets CurrentSRD and returns it for use at once, so no request relies on
 * an earlier result. Load has to come before the first request, because Detect finds nothing until
 * then.
 */
#include "speech/TolkSRD.h"

#include <utility>

namespace Kelvaro {

TTolkSRD::TTolkSRD(TDriverFactory ACreateDrivers) : FCreateDrivers(std::move(ACreateDrivers)) {}

TTolkSRD::~TTolkSRD() {
    Unload();
}

void TTolkSRD::Load() {
    if (FIsLoaded)
        return;
    // An empty factory gives an empty list, where calling it would throw. The flag is set last, so
    // a factory that throws leaves the front unloaded and Load can be tried again.
    List = FCreateDrivers ? FCreateDrivers() : TScreenReaderDriverList{};
    CurrentSRD = nullptr;
    FIsLoaded = true;
}

void TTolkSRD::Unload() {
    if (!FIsLoaded)
        return;
    // Cleared before the list, since it points at a driver that the list owns and destroys.
    CurrentSRD = nullptr;
    List.clear();
    FIsLoaded = false;
}

TScreenReaderDriver* TTolkSRD::Detect() {
    CurrentSRD = nullptr;
    if (!FIsLoaded)
        return nullptr;
    try {
        // The first active driver wins, so the list order is the order of preference.
        for (const auto& driver : List) {
            if (driver && driver->IsActive()) {
                CurrentSRD = driver.get();
                break;
            }
        }
        // Asked a second time: a reader that ended in between is not used.
        if (CurrentSRD && !CurrentSRD->IsActive())
            CurrentSRD = nullptr;
    } catch (...) {
        // A reader that fails while being asked is treated as not running.
        CurrentSRD = nullptr;
    }
    return CurrentSRD;
}

QString TTolkSRD::DetectScreenReader() {
    TScreenReaderDriver* driver = Detect();
    return driver ? QString::fromStdWString(driver->FScreenReaderName) : QString();
}

bool TTolkSRD::HasSpeech() {
    TScreenReaderDriver* driver = Detect();
    return driver && driver->FSpeech;
}

bool TTolkSRD::HasBraille() {
    TScreenReaderDriver* driver = Detect();
    return driver && driver->FBraille;
}

bool TTolkSRD::Output(const QString& S, bool Interrupt) {
    if (S.isEmpty())
        return false;
    TScreenReaderDriver* driver = Detect();
    return driver && driver->Output(S.toStdWString(), Interrupt);
}

bool TTolkSRD::AnnounceFocus(const QString& S) {
    if (S.isEmpty())
        return false;
    TScreenReaderDriver* driver = Detect();
    // Passes false for Interrupt, so the announcement does not ask the reader to cut off speech
    // under way.
    return driver && !driver->ReadsFocusedNames() && driver->Output(S.toStdWString(), false);
}

bool TTolkSRD::Speak(const QString& S, bool Interrupt) {
    if (S.isEmpty())
        return false;
    TScreenReaderDriver* driver = Detect();
    return driver && driver->Speak(S.toStdWString(), Interrupt);
}

bool TTolkSRD::Braille(const QString& S) {
    if (S.isEmpty())
        return false;
    TScreenReaderDriver* driver = Detect();
    return driver && driver->Braille(S.toStdWString());
}

bool TTolkSRD::IsSpeaking() {
    TScreenReaderDriver* driver = Detect();
    return driver && driver->IsSpeaking();
}

bool TTolkSRD::Silence() {
    TScreenReaderDriver* driver = Detect();
    return driver && driver->Silence();
}

} // namespace Kelvaro
