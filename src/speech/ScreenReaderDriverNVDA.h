#pragma once

#include "speech/ScreenReaderDriver.h"

#include <windows.h>

// Windows only: speaks and brailles through NVDA's controller client library.
namespace Kelvaro {

class TScreenReaderDriverNVDA : public TScreenReaderDriver {
public:
    // Loads the controller client library and looks up its four functions.
    TScreenReaderDriverNVDA(std::wstring AScreenReaderName, bool ASpeech, bool ABraille);
    ~TScreenReaderDriverNVDA() override;

    bool Speak(const std::wstring& S, bool Interrupt) override;
    bool Braille(const std::wstring& S) override;
    bool IsSpeaking() override;
    bool Silence() override;
    bool IsActive() override;
    bool Output(const std::wstring& S, bool Interrupt) override;

private:
    // The library's functions return an error status; 0 means success.
    using TTextFunction = unsigned long(__stdcall*)(const wchar_t*);
    using TPlainFunction = unsigned long(__stdcall*)();

    HMODULE Controller = nullptr; // owned; null when loading failed
    TTextFunction nvdaController_speakText = nullptr;
    TTextFunction nvdaController_brailleMessage = nullptr;
    TPlainFunction nvdaController_cancelSpeech = nullptr;
    TPlainFunction nvdaController_testIfRunning = nullptr;
};

} // namespace Kelvaro
