// NVDA's controller client: the four functions a program calls to speak and braille
// through a running NVDA. Each call goes over local RPC (ncalrpc) to the controller
// server that NVDA runs for the caller's session and desktop, and returns the call's
// RPC status: 0 when NVDA took it, an RPC error code when it did not (NVDA absent,
// ended or failing). No exception leaves these functions.
#include "NvdaController.h"
#include "RpcGuard.h"

#include <windows.h>

#include <cwchar>

namespace {

// Room for an endpoint name; a desktop name has at most 256 characters.
constexpr int EndpointSize = 300;

// The server's endpoint: "NvdaCtlr.<session id>.<desktop name>", for the session of
// this process and the desktop of the calling thread (normally "Default"). False when
// either cannot be had or the name does not fit.
bool ServerEndpoint(wchar_t (&AEndpoint)[EndpointSize]) {
    DWORD session = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &session))
        return false;
    wchar_t desktop[EndpointSize] = {};
    DWORD needed = 0;
    if (!GetUserObjectInformationW(GetThreadDesktop(GetCurrentThreadId()), UOI_NAME, desktop,
                                   sizeof desktop - sizeof(wchar_t), &needed))
        return false;
    const int length = _snwprintf(AEndpoint, EndpointSize, L"NvdaCtlr.%lu.%ls", session, desktop);
    return length > 0 && length < EndpointSize;
}

// A binding to the server's endpoint, made for one call. Making it does not reach the
// server; the call does.
class TServerBinding {
public:
    TServerBinding() {
        wchar_t endpoint[EndpointSize];
        if (!ServerEndpoint(endpoint)) {
            FStatus = RPC_S_INVALID_ENDPOINT_FORMAT;
            return;
        }
        wchar_t protocol[] = L"ncalrpc";
        RPC_WSTR text = nullptr;
        FStatus = RpcStringBindingComposeW(nullptr, reinterpret_cast<RPC_WSTR>(protocol), nullptr,
                                           reinterpret_cast<RPC_WSTR>(endpoint), nullptr, &text);
        if (FStatus != RPC_S_OK)
            return;
        FStatus = RpcBindingFromStringBindingW(text, &FHandle);
        RpcStringFreeW(&text);
    }
    ~TServerBinding() {
        if (FHandle != nullptr)
            RpcBindingFree(&FHandle);
    }
    TServerBinding(const TServerBinding&) = delete;
    TServerBinding& operator=(const TServerBinding&) = delete;

    RPC_STATUS Status() const { return FStatus; }
    handle_t Handle() const { return FHandle; }

private:
    RPC_STATUS FStatus = RPC_S_OK;
    handle_t FHandle = nullptr;
};

// One remote procedure with its text, if it has one.
struct TRemoteCall {
    handle_t Binding;
    const wchar_t* Text;
    error_status_t (*Procedure)(handle_t, const wchar_t*);
};

unsigned long RunRemoteCall(void* ACall) {
    const auto* call = static_cast<const TRemoteCall*>(ACall);
    return call->Procedure(call->Binding, call->Text);
}

unsigned long CallServer(error_status_t (*AProcedure)(handle_t, const wchar_t*),
                         const wchar_t* AText) {
    const TServerBinding binding;
    if (binding.Status() != RPC_S_OK)
        return binding.Status();
    TRemoteCall call{binding.Handle(), AText, AProcedure};
    return RpcGuardedCall(&RunRemoteCall, &call);
}

error_status_t TestIfRunning(handle_t ABinding, const wchar_t*) {
    return testIfRunning(ABinding);
}
error_status_t CancelSpeech(handle_t ABinding, const wchar_t*) {
    return cancelSpeech(ABinding);
}

} // namespace

extern "C" {

__declspec(dllexport) error_status_t __stdcall nvdaController_testIfRunning() {
    return CallServer(&TestIfRunning, nullptr);
}

__declspec(dllexport) error_status_t __stdcall nvdaController_speakText(const wchar_t* text) {
    if (text == nullptr)
        return RPC_S_INVALID_ARG;
    return CallServer(&speakText, text);
}

__declspec(dllexport) error_status_t __stdcall nvdaController_cancelSpeech() {
    return CallServer(&CancelSpeech, nullptr);
}

__declspec(dllexport) error_status_t
    __stdcall nvdaController_brailleMessage(const wchar_t* message) {
    if (message == nullptr)
        return RPC_S_INVALID_ARG;
    return CallServer(&brailleMessage, message);
}

// The stubs allocate through these: the client receives nothing that needs them, but
// the runtime asks for them.
void* __RPC_USER MIDL_user_allocate(size_t ASize) {
    return HeapAlloc(GetProcessHeap(), 0, ASize);
}

void __RPC_USER MIDL_user_free(void* APointer) {
    HeapFree(GetProcessHeap(), 0, APointer);
}

} // extern "C"
