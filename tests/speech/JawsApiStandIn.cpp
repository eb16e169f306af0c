// A stand-in for JAWS's programming interface as a program sees it: the in-process COM
// object of JAWS's class (registered by the test in the private Wine prefix) whose
// dual interface speaks, stops speech and runs JAWS functions. Every call is appended
// to the file named by KELVARO_JAWS_LOG as one UTF-8 line ("SayString <text>",
// "SayString flush <text>", "StopSpeech", "RunFunction <call>") and succeeds.
// The window by which programs tell that JAWS runs comes from jaws-standin.exe.
#include <windows.h>

#include <oleauto.h>

#include <atomic>
#include <mutex>
#include <string>

// The interface as JAWS's type library publishes it: six methods after IDispatch's.
struct IJawsApi : public IDispatch {
    // The order of declaration is the binary contract: callers reach methods by their place in the
    // vtable. IUnknown takes slots 0 to 2 and IDispatch 3 to 6, so RunScript is slot 7, SayString
    // 8 and RunFunction 12. Moving one would send calls to the wrong method.
    virtual HRESULT STDMETHODCALLTYPE RunScript(BSTR ScriptName, VARIANT_BOOL* Success) = 0;
    virtual HRESULT STDMETHODCALLTYPE SayString(BSTR Text, VARIANT_BOOL Flush,
                                                VARIANT_BOOL* Success) = 0;
    virtual HRESULT STDMETHODCALLTYPE StopSpeech() = 0;
    virtual HRESULT STDMETHODCALLTYPE Enable(VARIANT_BOOL NoHooks, VARIANT_BOOL* Success) = 0;
    virtual HRESULT STDMETHODCALLTYPE Disable(VARIANT_BOOL* Success) = 0;
    virtual HRESULT STDMETHODCALLTYPE RunFunction(BSTR FunctionCall, VARIANT_BOOL* Success) = 0;
};

namespace {

// {CCE5B1E5-B2ED-45D5-B09F-8EC54B75ABF4}
const CLSID CLSID_JawsApi = {
    0xCCE5B1E5, 0xB2ED, 0x45D5, {0xB0, 0x9F, 0x8E, 0xC5, 0x4B, 0x75, 0xAB, 0xF4}};
// {123DEDB4-2CF6-429C-A2AB-CC809E5516CE}
const IID IID_IJawsApi = {
    0x123DEDB4, 0x2CF6, 0x429C, {0xA2, 0xAB, 0xCC, 0x80, 0x9E, 0x55, 0x16, 0xCE}};

// Live TJawsApi objects, raised and lowered by their constructor and destructor and read by
// DllCanUnloadNow; atomic because COM objects may be made and released on different threads.
std::atomic<long> Objects{0};
std::mutex LogLock;

// A null BSTR is a valid empty string, so it gives empty text. The length comes from the BSTR
// itself, so no terminator is counted into the result. The first conversion measures and the
// second fills: "Öl" has 2 UTF-16 units and needs 3 bytes.
std::string Utf8(BSTR AText) {
    if (!AText)
        return {};
    const int length = static_cast<int>(SysStringLen(AText));
    const int size = WideCharToMultiByte(CP_UTF8, 0, AText, length, nullptr, 0, nullptr, nullptr);
    std::string text(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, AText, length, text.data(), size, nullptr, nullptr);
    return text;
}

void Log(const std::string& ALine) {
    // Held until the file is closed, so calls from several threads are written one after another.
    const std::lock_guard<std::mutex> lock(LogLock);
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetEnvironmentVariableW(L"KELVARO_JAWS_LOG", path, MAX_PATH * 4);
    // Zero means the variable is unset or empty; a value that does not fit returns the size it
    // needs, which is at least the buffer's 1040 characters. In both cases nothing is logged, and
    // the calling method still reports success.
    if (length == 0 || length >= MAX_PATH * 4)
        return;
    // Opened with append access alone, so each write lands at the end of the file; OPEN_ALWAYS
    // creates it on the first call, and the sharing flags let a test read it meanwhile.
    const HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    // Text and line break are joined first, so one WriteFile call carries the whole line.
    const std::string line = ALine + '\n';
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

// Shared ending of the methods with a success flag. The flag is optional, and VARIANT_TRUE is -1,
// not 1, so it must not be replaced by a plain true.
HRESULT Succeed(VARIANT_BOOL* ASuccess) {
    if (ASuccess)
        *ASuccess = VARIANT_TRUE;
    return S_OK;
}

class TJawsApi final : public IJawsApi {
public:
    TJawsApi() { ++Objects; }
    ~TJawsApi() { --Objects; }
    TJawsApi(const TJawsApi&) = delete;
    TJawsApi& operator=(const TJawsApi&) = delete;

    // The three accepted interfaces form a single chain of inheritance, so one pointer serves them
    // all. A successful query adds a reference that the caller must release; a failed one sets the
    // result to null.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID AId, void** AObject) override {
        if (!AObject)
            return E_POINTER;
        if (IsEqualIID(AId, IID_IUnknown) || IsEqualIID(AId, IID_IDispatch) ||
            IsEqualIID(AId, IID_IJawsApi)) {
            *AObject = static_cast<IJawsApi*>(this);
            AddRef();
            return S_OK;
        }
        *AObject = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++FReferences; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because FReferences no longer exists after delete this.
        const ULONG left = --FReferences;
        if (left == 0)
            delete this;
        return left;
    }
    // Called by name only through IDispatch, which the program never does.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* ACount) override {
        if (ACount)
            *ACount = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE RunScript(BSTR AName, VARIANT_BOOL* ASuccess) override {
        Log("RunScript " + Utf8(AName));
        return Succeed(ASuccess);
    }
    HRESULT STDMETHODCALLTYPE SayString(BSTR AText, VARIANT_BOOL AFlush,
                                        VARIANT_BOOL* ASuccess) override {
        // Any nonzero AFlush counts as true: "Hallo" gives "SayString flush Hallo" with it and
        // "SayString Hallo" without.
        Log(std::string("SayString ") + (AFlush ? "flush " : "") + Utf8(AText));
        return Succeed(ASuccess);
    }
    HRESULT STDMETHODCALLTYPE StopSpeech() override {
        Log("StopSpeech");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Enable(VARIANT_BOOL, VARIANT_BOOL* ASuccess) override {
        Log("Enable");
        return Succeed(ASuccess);
    }
    HRESULT STDMETHODCALLTYPE Disable(VARIANT_BOOL* ASuccess) override {
        Log("Disable");
        return Succeed(ASuccess);
    }
    HRESULT STDMETHODCALLTYPE RunFunction(BSTR ACall, VARIANT_BOOL* ASuccess) override {
        Log("RunFunction " + Utf8(ACall));
        return Succeed(ASuccess);
    }

private:
    // Starts at one, the reference of whoever called new; CreateInstance gives that one back.
    std::atomic<ULONG> FReferences{1};
};

class TFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID AId, void** AObject) override {
        if (!AObject)
            return E_POINTER;
        if (IsEqualIID(AId, IID_IUnknown) || IsEqualIID(AId, IID_IClassFactory)) {
            *AObject = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *AObject = nullptr;
        return E_NOINTERFACE;
    }
    // One factory for the library's lifetime: counting it is the objects' business.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    // The fixed counts never reach zero and nothing is deleted, as Factory is a static object;
    // that is also why its QueryInterface can skip AddRef.
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* AOuter, REFIID AId,
                                             void** AObject) override {
        if (!AObject)
            return E_POINTER;
        *AObject = nullptr;
        if (AOuter)
            return CLASS_E_NOAGGREGATION;
        auto* api = new TJawsApi;
        const HRESULT result = api->QueryInterface(AId, AObject);
        // Drops the reference from new. After a successful query the count goes from 2 to 1, which
        // the caller owns; after a failed one it goes from 1 to 0, and the object deletes itself.
        api->Release();
        return result;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

TFactory Factory;

} // namespace

extern "C" {

__declspec(dllexport) HRESULT STDAPICALLTYPE
    DllGetClassObject(REFCLSID AClass, REFIID AId, void** AObject) {
    if (!IsEqualCLSID(AClass, CLSID_JawsApi))
        return CLASS_E_CLASSNOTAVAILABLE;
    // COM asks here for the class factory, then has it make the object through CreateInstance; an
    // interface the factory lacks comes back as E_NOINTERFACE.
    return Factory.QueryInterface(AId, AObject);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    // S_FALSE keeps the library loaded while an object lives, since its methods are code in this
    // library.
    return Objects == 0 ? S_OK : S_FALSE;
}

} // extern "C"
