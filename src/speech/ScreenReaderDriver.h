#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The interface every screen reader driver offers the front (TTolkSRD). Drivers talk
// to one screen reader each through that reader's own programming interface. This
// header and the drivers use the standard library only, so the Windows drivers build
// without Qt.
namespace Kelvaro {

class TScreenReaderDriver {
public:
    TScreenReaderDriver(std::wstring AScreenReaderName, bool ASpeech, bool ABraille)
        : FScreenReaderName(std::move(AScreenReaderName)), FSpeech(ASpeech), FBraille(ABraille) {}
    virtual ~TScreenReaderDriver() = default;
    TScreenReaderDriver(const TScreenReaderDriver&) = delete;
    TScreenReaderDriver& operator=(const TScreenReaderDriver&) = delete;

    // The text was accepted for speech; Interrupt stops what is being said first.
    virtual bool Speak(const std::wstring& S, bool Interrupt) = 0;
    // The text was accepted for the braille display.
    virtual bool Braille(const std::wstring& S) = 0;
    // The screen reader is speaking now.
    virtual bool IsSpeaking() = 0;
    // Speech was stopped.
    virtual bool Silence() = 0;
    // The screen reader runs and this driver can use it.
    virtual bool IsActive() = 0;
    // Speech or braille accepted the text.
    virtual bool Output(const std::wstring& S, bool Interrupt) = 0;
    // The reader speaks the name of every control that receives the focus by itself, so
    // the program's own focus announcements (which are those names) would be heard twice.
    virtual bool ReadsFocusedNames() const { return false; }

    // Set once by the constructor: the name detection reports and what the reader can do.
    const std::wstring FScreenReaderName;
    const bool FSpeech;
    const bool FBraille;
};

using TScreenReaderDriverList = std::vector<std::unique_ptr<TScreenReaderDriver>>;

// The drivers of this operating system, in the order detection tries them. One
// implementation file per operating system.
TScreenReaderDriverList CreateScreenReaderDrivers();

} // namespace Kelvaro
