#include "speech/ScreenReaderDriverNVDA.h"

#include <utility>

namespace Kelvaro {

namespace {

// A process can only load a library built for its own word size; NVDA ships its
// controller client for both.
constexpr const wchar_t* ControllerLibraryName =
    sizeof(void*) == 8 ? L"nvdaControllerClient64.dll" : L"nvdaControllerClient32.dll";

// The folder of the running program file, with a trailing backslash: the controller
// client comes with the program, and a library of that name anywhere else on the
// search path is not taken.
std::wstring ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

// GetProcAddress hands out a generic function pointer; the export's real type is known
// by its name only.
template <typename TFunction> TFunction LookUp(HMODULE ALibrary, const char* AName) {
    return reinterpret_cast<TFunction>(reinterpret_cast<void*>(GetProcAddress(ALibrary, AName)));
}

} // namespace

TScreenReaderDriverNVDA::TScreenReaderDriverNVDA(std::wstring AScreenReaderName, bool ASpeech,
                                                 bool ABraille)
    : TScreenReaderDriver(std::move(AScreenReaderName), ASpeech, ABraille),
      Controller(LoadLibraryW((ProgramFolder() + ControllerLibraryName).c_str())) {
    if (Controller == nullptr)
        return;
    nvdaController_speakText = LookUp<TTextFunction>(Controller, "nvdaController_speakText");
    nvdaController_brailleMessage =
        LookUp<TTextFunction>(Controller, "nvdaController_brailleMessage");
    nvdaController_cancelSpeech = LookUp<TPlainFunction>(Controller, "nvdaController_cancelSpeech");
    nvdaController_testIfRunning =
        LookUp<TPlainFunction>(Controller, "nvdaController_testIfRunning");
}

TScreenReaderDriverNVDA::~TScreenReaderDriverNVDA() {
    if (Controller != nullptr)
        FreeLibrary(Controller);
}

bool TScreenReaderDriverNVDA::IsActive() {
    // The window check first: it is cheap and spares the call into NVDA while NVDA is
    // not running.
    return nvdaController_testIfRunning != nullptr &&
           FindWindowW(L"wxWindowClassNR", L"NVDA") != nullptr &&
           nvdaController_testIfRunning() == 0;
}

bool TScreenReaderDriverNVDA::Speak(const std::wstring& S, bool Interrupt) {
    if (Interrupt && !Silence())
        return false;
    if (S.empty() || nvdaController_speakText == nullptr)
        return false;
    return nvdaController_speakText(S.c_str()) == 0;
}

bool TScreenReaderDriverNVDA::Braille(const std::wstring& S) {
    if (S.empty() || nvdaController_brailleMessage == nullptr)
        return false;
    return nvdaController_brailleMessage(S.c_str()) == 0;
}

bool TScreenReaderDriverNVDA::Silence() {
    return nvdaController_cancelSpeech != nullptr && nvdaController_cancelSpeech() == 0;
}

// The controller client cannot tell whether NVDA speaks.
bool TScreenReaderDriverNVDA::IsSpeaking() {
    return false;
}

bool TScreenReaderDriverNVDA::Output(const std::wstring& S, bool Interrupt) {
    // Both always: a braille user without speech must still get the text.
    const bool spoken = Speak(S, Interrupt);
    const bool brailled = Braille(S);
    return spoken || brailled;
}

} // namespace Kelvaro
