#include "speech/ScreenReaderDriverJAWS.h"

#include <windows.h>

#include <oleauto.h>
#include <string>
#include <utility>

// JAWS's programming interface: a dual interface whose own six methods follow those of
// IDispatch. The vtable order is what counts; the program calls the second (speak),
// third (stop speech) and sixth (run a JAWS function) only. The other three are never
// called and only hold their places.
struct IJawsApi : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE RunScript(BSTR ScriptName, VARIANT_BOOL* Success) = 0;
    virtual HRESULT STDMETHODCALLTYPE SayString(BSTR Text, VARIANT_BOOL Flush,
                                                VARIANT_BOOL* Success) = 0;
    virtual HRESULT STDMETHODCALLTYPE StopSpeech() = 0;
    virtual HRESULT STDMETHODCALLTYPE Enable(VARIANT_BOOL NoHooks, VARIANT_BOOL* Success) = 0;
    virtual HRESULT STDMETHODCALLTYPE Disable(VARIANT_BOOL* Success) = 0;
    virtual HRESULT STDMETHODCALLTYPE RunFunction(BSTR FunctionCall, VARIANT_BOOL* Success) = 0;
};

namespace Kelvaro {

namespace {

// {CCE5B1E5-B2ED-45D5-B09F-8EC54B75ABF4}
const CLSID CLSID_JawsApi = {
    0xCCE5B1E5, 0xB2ED, 0x45D5, {0xB0, 0x9F, 0x8E, 0xC5, 0x4B, 0x75, 0xAB, 0xF4}};
// {123DEDB4-2CF6-429C-A2AB-CC809E5516CE}
const IID IID_IJawsApi = {
    0x123DEDB4, 0x2CF6, 0x429C, {0xA2, 0xAB, 0xCC, 0x80, 0x9E, 0x55, 0x16, 0xCE}};

// A COM wide string that frees itself.
class TComString {
public:
    explicit TComString(const std::wstring& S)
        : FString(SysAllocStringLen(S.data(), static_cast<UINT>(S.size()))) {}
    ~TComString() { SysFreeString(FString); }
    TComString(const TComString&) = delete;
    TComString& operator=(const TComString&) = delete;
    BSTR get() const { return FString; }

private:
    BSTR FString;
};

// JAWS reports success with a COM true, all bits set; anything else is a refusal.
bool Succeeded(HRESULT AResult, VARIANT_BOOL ASuccess) {
    return SUCCEEDED(AResult) && ASuccess == VARIANT_TRUE;
}

} // namespace

TScreenReaderDriverJAWS::TScreenReaderDriverJAWS(std::wstring AScreenReaderName, bool ASpeech,
                                                 bool ABraille)
    : TScreenReaderDriver(std::move(AScreenReaderName), ASpeech, ABraille) {
    Connect();
}

TScreenReaderDriverJAWS::~TScreenReaderDriverJAWS() {
    Disconnect();
}

void TScreenReaderDriverJAWS::Connect() {
    // COM in the apartment model, as JAWS's in-process object expects. A thread that
    // already runs the multithreaded model answers RPC_E_CHANGED_MODE: COM is usable
    // then, but this driver began nothing it would have to end. Each initialisation
    // that succeeded is ended exactly once, in Disconnect.
    if (!FComInitialized) {
        const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        FComInitialized = SUCCEEDED(result);
    }
    if (Controller == nullptr) {
        void* object = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_JawsApi, nullptr, CLSCTX_INPROC_SERVER, IID_IJawsApi,
                                       &object)))
            Controller = static_cast<IJawsApi*>(object);
    }
}

void TScreenReaderDriverJAWS::Disconnect() {
    if (Controller != nullptr) {
        Controller->Release();
        Controller = nullptr;
    }
    if (FComInitialized) {
        CoUninitialize();
        FComInitialized = false;
    }
}

bool TScreenReaderDriverJAWS::IsJawsRunning() {
    return FindWindowW(L"JFWUI2", nullptr) != nullptr;
}

bool TScreenReaderDriverJAWS::IsActive() {
    if (!IsJawsRunning()) {
        // Release the object as soon as JAWS is gone; a later start connects anew.
        Disconnect();
        return false;
    }
    if (Controller == nullptr)
        Connect();
    return Controller != nullptr;
}

bool TScreenReaderDriverJAWS::Speak(const std::wstring& S, bool Interrupt) {
    if (S.empty() || Controller == nullptr)
        return false;
    const TComString text(S);
    VARIANT_BOOL success = VARIANT_FALSE;
    const HRESULT result =
        Controller->SayString(text.get(), Interrupt ? VARIANT_TRUE : VARIANT_FALSE, &success);
    return Succeeded(result, success);
}

bool TScreenReaderDriverJAWS::Braille(const std::wstring& S) {
    if (S.empty() || Controller == nullptr)
        return false;
    const TComString call(BrailleStringCall(S));
    VARIANT_BOOL success = VARIANT_FALSE;
    const HRESULT result = Controller->RunFunction(call.get(), &success);
    return Succeeded(result, success);
}

bool TScreenReaderDriverJAWS::Silence() {
    return Controller != nullptr && SUCCEEDED(Controller->StopSpeech());
}

// JAWS's interface cannot tell whether it speaks.
bool TScreenReaderDriverJAWS::IsSpeaking() {
    return false;
}

bool TScreenReaderDriverJAWS::Output(const std::wstring& S, bool Interrupt) {
    // Both always: a braille user without speech must still get the text.
    const bool spoken = Speak(S, Interrupt);
    const bool brailled = Braille(S);
    return spoken || brailled;
}

} // namespace Kelvaro
