#include "app/ZqRegistry.h"

#include <windows.h>

#include <array>
#include <string>
#include <utility>

// The hand-over store on Windows: the key HKEY_CURRENT_USER\<AppName>, directly under the
// root, with one REG_SZ value per request.
namespace Kelvaro {
namespace {

// An open registry key that closes itself.
class TRegKey {
public:
    TRegKey() = default;
    ~TRegKey() {
        if (FKey)
            ::RegCloseKey(FKey);
    }
    TRegKey(const TRegKey&) = delete;
    TRegKey& operator=(const TRegKey&) = delete;

    HKEY* Out() { return &FKey; }
    HKEY get() const { return FKey; }

private:
    HKEY FKey = nullptr;
};

bool validAppName(const QString& name) {
    return !name.isEmpty() && !name.contains(u'\\') && !name.contains(QChar(0));
}

std::wstring wide(const QString& text) {
    return text.toStdWString();
}

enum class TTake { Absent, Taken, Error };

// Reads the string value AName of AKey into AField and deletes it.
TTake takeValue(HKEY key, const wchar_t* name, QString& field) {
    DWORD type = 0;
    DWORD bytes = 0;
    LONG rc = ::RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes);
    if (rc == ERROR_FILE_NOT_FOUND)
        return TTake::Absent;
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return TTake::Error;
    // The value may change between the two reads; a grown value is read again.
    std::wstring buffer;
    for (;;) {
        buffer.assign(bytes / sizeof(wchar_t) + 1, L'\0');
        DWORD size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        rc = ::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                                &size);
        if (rc == ERROR_MORE_DATA) {
            bytes = size;
            continue;
        }
        if (rc == ERROR_FILE_NOT_FOUND)
            return TTake::Absent;
        if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
            return TTake::Error;
        buffer.resize(size / sizeof(wchar_t));
        break;
    }
    // A stored string may or may not carry its terminating null.
    while (!buffer.empty() && buffer.back() == L'\0')
        buffer.pop_back();
    field = QString::fromStdWString(buffer);
    rc = ::RegDeleteValueW(key, name);
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
        return TTake::Error;
    return TTake::Taken;
}

} // namespace

bool WriteRegistrySettings(const QString& AAppName, const TRegistrySettings& Settings) {
    if (Settings.Parameters.isEmpty() && Settings.SetFocus.isEmpty() && Settings.Close.isEmpty())
        return true;
    if (!validAppName(AAppName))
        return false;
    TRegKey key;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, wide(AAppName).c_str(), 0, nullptr,
                          REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, key.Out(),
                          nullptr) != ERROR_SUCCESS)
        return false;
    const std::array<std::pair<const char16_t*, const QString*>, 3> values{{
        {ValueProgramParameters, &Settings.Parameters},
        {ValueProgramSetFocus, &Settings.SetFocus},
        {ValueProgramClose, &Settings.Close},
    }};
    for (const auto& [name, text] : values) {
        if (text->isEmpty())
            continue;
        const std::wstring data = wide(*text);
        const DWORD bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
        if (::RegSetValueExW(key.get(), wide(QString::fromUtf16(name)).c_str(), 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(data.c_str()), bytes) != ERROR_SUCCESS)
            return false;
    }
    return true;
}

bool ReadRegistrySettings(const QString& AAppName, TRegistrySettings& Settings) {
    Settings = {};
    if (!validAppName(AAppName))
        return false;
    const std::wstring keyName = wide(AAppName);
    bool result = false;
    {
        TRegKey key;
        // A missing key costs this one failed open.
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, keyName.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                            key.Out()) != ERROR_SUCCESS)
            return false;
        const std::array<std::pair<const char16_t*, QString*>, 3> values{{
            {ValueProgramParameters, &Settings.Parameters},
            {ValueProgramSetFocus, &Settings.SetFocus},
            {ValueProgramClose, &Settings.Close},
        }};
        for (const auto& [name, field] : values) {
            switch (takeValue(key.get(), wide(QString::fromUtf16(name)).c_str(), *field)) {
            case TTake::Absent:
                break;
            case TTake::Taken:
                result = true;
                break;
            case TTake::Error:
                return false;
            }
        }
        DWORD left = 0;
        if (::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               &left, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return false;
        if (left != 0)
            return result; // foreign values keep the key
    }
    // Fails, as it should, when the key has gained a sub-key or was removed meanwhile.
    ::RegDeleteKeyW(HKEY_CURRENT_USER, keyName.c_str());
    return result;
}

bool SendSystemMessage(quintptr AWnd, unsigned AMsg, const TCopyDataStruct* AData) {
    const HWND wnd = reinterpret_cast<HWND>(AWnd);
    if (!::IsWindow(wnd))
        return false;
    if (AMsg != WM_COPYDATA) {
        ::SendMessageW(wnd, AMsg, 0, 0);
        return true;
    }
    if (!AData)
        return false;
    COPYDATASTRUCT data{};
    data.dwData = AData->dwData;
    data.cbData = AData->cbData;
    data.lpData = const_cast<void*>(AData->lpData);
    return ::SendMessageW(wnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)) != 0;
}

void DeliverSystemSentMessages() {
    // Peeking runs the messages sent to this thread's windows; nothing is taken out.
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

} // namespace Kelvaro
