#pragma once

#include "speech/ScreenReaderDriver.h"

// Windows only: speaks and brailles through JAWS's COM programming interface.
struct IJawsApi;

namespace Kelvaro {

class TScreenReaderDriverJAWS : public TScreenReaderDriver {
public:
    // Connects at once when JAWS's object can be created.
    TScreenReaderDriverJAWS(std::wstring AScreenReaderName, bool ASpeech, bool ABraille);
    ~TScreenReaderDriverJAWS() override;

    bool Speak(const std::wstring& S, bool Interrupt) override;
    bool Braille(const std::wstring& S) override;
    bool IsSpeaking() override;
    bool Silence() override;
    bool IsActive() override;
    bool Output(const std::wstring& S, bool Interrupt) override;

    // The JAWS function call that shows S on the braille display: BrailleString("S"),
    // with every double quote of S turned into an apostrophe.
    static std::wstring BrailleStringCall(const std::wstring& S);

private:
    void Connect();
    void Disconnect();
    static bool IsJawsRunning();

    IJawsApi* Controller = nullptr; // owned reference; null while not connected
    bool FComInitialized = false;   // this driver's COM initialisation is to be ended
};

} // namespace Kelvaro
