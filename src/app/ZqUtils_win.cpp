/*
 * Carries out the program's requests to the operating system through the Win32 API, the registry
 * and the shell's COM objects. native() turns paths into backslash form on the way in, and
 * fromNative() with WithSlash() brings folders back to the program's form. Item lists, interface
 * pointers, COM use and the error mode sit in small owners that undo their work when they go out
 * of scope, so early returns need no clean-up. Finding a window walks the system's own window
 * list, which leaves the caption publisher empty. OpenTextFile joins several parts: it looks for a
 * viewer, brings forward a window that shows the file already, or starts the viewer.
 */
#include "app/ZqUtils.h"

#include "platform/WinPath.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <stdexcept>
#include <string>

namespace Kelvaro {
namespace {

// A path as the rest of the program writes it: "/" between the parts.
QString fromNative(const wchar_t* path) {
    // Reads up to the terminating null, so the buffer must carry one.
    return QDir::fromNativeSeparators(QString::fromWCharArray(path));
}

std::wstring native(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

// An item list of the shell, freed with the shell's allocator.
class TItemList {
public:
    TItemList() = default;
    ~TItemList() {
        if (FList)
            ::CoTaskMemFree(FList);
    }
    // Not copyable: two owners would free the same list twice.
    TItemList(const TItemList&) = delete;
    TItemList& operator=(const TItemList&) = delete;
    // For an empty holder only: the call writes straight over FList, and a list held before would
    // not be freed.
    LPITEMIDLIST* Out() { return &FList; }
    LPITEMIDLIST get() const { return FList; }

private:
    LPITEMIDLIST FList = nullptr;
};

// A COM interface pointer that releases itself.
template <typename T> class TComPtr {
public:
    TComPtr() = default;
    ~TComPtr() {
        if (FPtr)
            FPtr->Release();
    }
    TComPtr(const TComPtr&) = delete;
    TComPtr& operator=(const TComPtr&) = delete;
    T** Out() { return &FPtr; }
    // COM hands interfaces out through void**. The cast drops the type check, so the interface id
    // passed in the same call must be the one of T.
    void** OutVoid() { return reinterpret_cast<void**>(&FPtr); }
    // Does not test for null; the call that filled the pointer must have succeeded first.
    T* operator->() const { return FPtr; }
    explicit operator bool() const { return FPtr != nullptr; }

private:
    T* FPtr = nullptr;
};

// COM for the calling thread as long as this lives; a thread that has COM in another
// model already keeps it, and then nothing is to be ended.
class TComUse {
public:
    // The result may be S_OK or, when the thread already has COM in this model, S_FALSE. Both
    // count as success and both need their own CoUninitialize; a refused model change needs none.
    TComUse() : FResult(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~TComUse() {
        if (SUCCEEDED(FResult))
            ::CoUninitialize();
    }
    TComUse(const TComUse&) = delete;
    TComUse& operator=(const TComUse&) = delete;

private:
    HRESULT FResult;
};

// The system's error mode for as long as this lives.
class TErrorMode {
public:
    // The mode holds for the whole process, so the earlier one is kept and put back by the
    // destructor.
    explicit TErrorMode(UINT AMode) : FPrevious(::SetErrorMode(AMode)) {}
    ~TErrorMode() { ::SetErrorMode(FPrevious); }
    TErrorMode(const TErrorMode&) = delete;
    TErrorMode& operator=(const TErrorMode&) = delete;

private:
    UINT FPrevious;
};

QString windowCaption(HWND wnd) {
    // Room for 260 characters and the null, the same length to which CaptionMatches cuts a
    // caption.
    wchar_t buffer[261] = {};
    const int length = ::GetWindowTextW(wnd, buffer, 261);
    return length > 0 ? QString::fromWCharArray(buffer, length) : QString();
}

HWND findTopLevel(const QString& title) {
    // Compares the whole title, without regard to case, in windows of any class; FindWindowByTitle
    // by contrast looks at the end of the caption and minds case.
    return ::FindWindowW(nullptr, title.toStdWString().c_str());
}

// A program or parameter in double quotes when it holds a blank, a double quote
// inside doubled; as it is otherwise.
QString quotedIfBlank(const QString& text) {
    // Only a blank brings the quotes: a "b" becomes "a ""b""", while a text without blanks goes
    // through untouched, quotes included.
    if (!text.contains(u' '))
        return text;
    QString inner = text;
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

bool isFile(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// The first existing file AName: the bare name first (relative to the working folder),
// then in each folder of the semicolon-separated AFolders, in order.
QString searchFile(const QString& AName, const QString& AFolders) {
    if (isFile(AName))
        return QFileInfo(AName).absoluteFilePath();
    for (QString folder : AFolders.split(u';', Qt::SkipEmptyParts)) {
        // A part ending in a colon, such as "d:", gets no separator and so means the current
        // folder of that drive.
        if (!folder.endsWith(u'\\') && !folder.endsWith(u'/') && !folder.endsWith(u':'))
            folder += u'\\';
        if (isFile(folder + AName))
            return folder + AName;
    }
    return {};
}

QString withBackslash(QString path) {
    // An empty path stays empty, as in WithSlash.
    if (!path.isEmpty() && !path.endsWith(u'\\') && !path.endsWith(u'/'))
        path += u'\\';
    return path;
}

void shellExecute(const QString& file, const QString& parameters) {
    ::ShellExecuteW(nullptr, L"open", file.toStdWString().c_str(),
                    parameters.toStdWString().c_str(), L"", SW_SHOWNORMAL);
}

} // namespace

// ---- Special folders ----

QString GetSpecialFolderPath(int Csidl) {
    TItemList list;
    // The list is freed by its owner on each way out, including the ones below.
    if (FAILED(::SHGetSpecialFolderLocation(nullptr, Csidl, list.Out())) || !list.get())
        return {};
    // SHGetPathFromIDListW is not told the size and expects room for MAX_PATH characters.
    wchar_t path[MAX_PATH] = {};
    if (!::SHGetPathFromIDListW(list.get(), path) || path[0] == 0)
        return {}; // a virtual folder has no path
    return WithSlash(fromNative(path));
}

QString GetSpecialFolderPath(int Csidl, const QProcessEnvironment&) {
    return GetSpecialFolderPath(Csidl);
}

// ---- Windows and their captions ----

TCaptionPublisher::TCaptionPublisher() = default;

// Nothing to withdraw, as Publish opens no file on this system.
TCaptionPublisher::~TCaptionPublisher() = default;

// The system lists every top-level window with its caption: nothing to publish.
bool TCaptionPublisher::Publish(const QString&) {
    // True, because the window can be found without any publishing.
    return true;
}

void TCaptionPublisher::Withdraw() {}

// The walk follows the stacking order from the top down, so of several matching windows the
// uppermost is returned.
std::optional<TFoundWindow> FindWindowByTitle(const QString& AText) {
    if (AText.isEmpty())
        return std::nullopt;
    // The first window of the search is where the walk starts; it is not tested itself.
    HWND wnd = ::FindWindowW(nullptr, nullptr);
    while (wnd != nullptr) {
        // Stepping on at the head of the loop lets the "continue" below move to the next window.
        wnd = ::GetWindow(wnd, GW_HWNDNEXT);
        if (wnd == nullptr)
            break;
        const QString caption = windowCaption(wnd);
        if (caption.isEmpty() || !CaptionMatches(caption, AText))
            continue;
        DWORD pid = 0;
        ::GetWindowThreadProcessId(wnd, &pid);
        // The handle travels as quintptr, the form in which ForceForegroundWindow takes it.
        return TFoundWindow{pid, caption, reinterpret_cast<quintptr>(wnd)};
    }
    return std::nullopt;
}

bool ForceForegroundWindow(quintptr AWnd) {
    const HWND wnd = reinterpret_cast<HWND>(AWnd);
    if (wnd == nullptr)
        return false;
    // Done before the early return, so a minimised window is restored even if it already counts as
    // the foreground window.
    if (::IsIconic(wnd))
        ::ShowWindow(wnd, SW_RESTORE);
    if (::GetForegroundWindow() == wnd)
        return true;
    // Windows lets a program take the foreground only while it has the input, so
    // borrow the input of the foreground window's thread for the moment.
    const DWORD foregroundThread = ::GetWindowThreadProcessId(::GetForegroundWindow(), nullptr);
    // This is the thread that owns the window, not the calling one. Attaching fails when it is
    // also the foreground thread or when there is no foreground window; the second way below is
    // then tried.
    const DWORD ownThread = ::GetWindowThreadProcessId(wnd, nullptr);
    bool done = false;
    if (::AttachThreadInput(ownThread, foregroundThread, TRUE)) {
        ::BringWindowToTop(wnd);
        ::SetForegroundWindow(wnd);
        ::AttachThreadInput(ownThread, foregroundThread, FALSE);
        // Judged by the window that is really in front, not by what SetForegroundWindow reports.
        done = ::GetForegroundWindow() == wnd;
    }
    // Setting the timeout takes the number itself in the pointer argument: nullptr means 0, and
    // the cast value puts back what was read. Reading it takes a real address. The setting reaches
    // beyond this process, so the restoring call must follow the attempt.
    if (!done) {
        // Else lift the foreground lock timeout for the moment.
        DWORD timeout = 0;
        ::SystemParametersInfoW(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0);
        ::SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, SPIF_SENDCHANGE);
        ::BringWindowToTop(wnd);
        ::SetForegroundWindow(wnd);
        ::SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0,
                                reinterpret_cast<void*>(static_cast<quintptr>(timeout)),
                                SPIF_SENDCHANGE);
    }
    return ::GetForegroundWindow() == wnd;
}

// ---- Windows only ----

bool IsWindows64() {
    using TIsWow64Process = BOOL(WINAPI*)(HANDLE, PBOOL);
    // GetModuleHandleW adds no reference, so there is nothing to release. Looking the function up
    // by name lets a system without it answer false.
    const HMODULE kernel = ::GetModuleHandleW(L"kernel32");
    const auto isWow64 = kernel ? reinterpret_cast<TIsWow64Process>(reinterpret_cast<void*>(
                                      ::GetProcAddress(kernel, "IsWow64Process")))
                                : nullptr;
    if (!isWow64)
        return false;
    BOOL result = FALSE;
    // A failed query throws instead of answering false; GetProgramFilesDir does not catch it, nor
    // does OpenTextFile, which calls that.
    if (!isWow64(::GetCurrentProcess(), &result))
        throw std::runtime_error("IsWindows64: bad process handle");
    return result != FALSE;
}

QString GetProgramFilesDir() {
    // A 32-bit program on 64-bit Windows is shown a redirected part of the registry;
    // KEY_WOW64_64KEY asks for the native one.
    const REGSAM access = IsWindows64() ? (KEY_READ | KEY_WOW64_64KEY) : KEY_READ;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0,
                        access, &key) != ERROR_SUCCESS)
        return {};
    wchar_t buffer[MAX_PATH + 1] = {};
    // One character is held back: of the 522 bytes 520 are offered, so the zeroed last one ends
    // the text even if the stored value has no null.
    DWORD size = sizeof(buffer) - sizeof(wchar_t);
    DWORD type = 0;
    const LONG rc = ::RegQueryValueExW(key, L"ProgramFilesDir", nullptr, &type,
                                       reinterpret_cast<BYTE*>(buffer), &size);
    ::RegCloseKey(key);
    // A value too long for the buffer ends here as well, with an empty result. Variables in a
    // REG_EXPAND_SZ value are not expanded.
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return {};
    return withBackslash(QString::fromWCharArray(buffer));
}

// ---- Files and the desktop ----

QString ProgramFilePath(const char*) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        // A length equal to the buffer size means the path was cut off, so the buffer is doubled,
        // from 260 to 520 to 1040, until the length stays below it.
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    const QString path = fromNative(buffer.c_str());
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // If the links cannot be resolved, the path as Windows reported it still serves.
    return canonical.isEmpty() ? path : canonical;
}

QString GetTempDir(const QProcessEnvironment&) {
    wchar_t buffer[261] = {};
    const DWORD length = ::GetTempPathW(261, buffer);
    // 0 is a failure; more than 260 is the size that would have been needed, and the buffer then
    // holds no usable path.
    if (length == 0 || length > 260)
        return {};
    return WithSlash(fromNative(buffer));
}

QString GetTempDir() {
    return GetTempDir(QProcessEnvironment());
}

bool ShellOpen(const QString& AFileName, const QStringList& AParameters, const QString& AFolder) {
    if (AFileName.isEmpty())
        return false;
    // Inner quotes are escaped with a backslash here, unlike in quotedIfBlank: say "hi" becomes
    // "say \"hi\"". An empty parameter becomes "" so that it keeps its place.
    QStringList quoted;
    for (const QString& parameter : AParameters)
        quoted += parameter.isEmpty() || parameter.contains(u' ') || parameter.contains(u'"')
                      ? u'"' + QString(parameter).replace(u'"', QStringLiteral("\\\"")) + u'"'
                      : parameter;
    const std::wstring folder = AFolder.isEmpty() ? std::wstring() : native(AFolder);
    ::ShellExecuteW(nullptr, L"open", native(AFileName).c_str(),
                    quoted.join(u' ').toStdWString().c_str(), folder.c_str(), SW_SHOWNORMAL);
    return true;
}

bool OpenTextFile(const QString& AFileName) {
    if (!isFile(AFileName))
        return false;
    const QString file = QDir::toNativeSeparators(QFileInfo(AFileName).absoluteFilePath());
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    QString notepad = withBackslash(env.value(QStringLiteral("SystemRoot"))) +
                      QStringLiteral("System32\\notepad.exe");
    // Variable names ignore case on Windows, so "path" also finds "Path".
    if (!isFile(notepad))
        notepad = searchFile(QStringLiteral("notepad.exe"), env.value(QStringLiteral("path")));

    QString wordpad = withBackslash(env.value(QStringLiteral("ProgramFiles"))) +
                      QStringLiteral("Windows NT\\Accessories\\wordpad.exe");
    if (!isFile(wordpad)) {
        const QString programFiles = GetProgramFilesDir();
        // Searched in this order after the working folder. programFiles brings its own closing
        // backslash, so the folder names follow it directly; "Zubehör" is the German name of the
        // Accessories folder.
        const QString folders =
            QStringLiteral("c:\\Program Files (x86)\\Windows Nt\\Accessories\\;") +
            env.value(QStringLiteral("path")) + u';' + programFiles +
            QStringLiteral("Windows Nt\\Zubeh\u00f6r\\;") + programFiles +
            QStringLiteral("Windows Nt\\Accessories\\;") + programFiles +
            QStringLiteral("Zubeh\u00f6r\\");
        wordpad = searchFile(QStringLiteral("WordPad.exe"), folders);
    }

    // Already shown: that window comes to the front instead of a second one.
    const QString name = QFileInfo(AFileName).fileName();
    // For a.txt these are "a.txt - WordPad", "a.txt - Editor" and "*a.txt - Editor". "Editor" is
    // Notepad's German name, and the star marks unsaved changes.
    for (const QString& title :
         {name + QStringLiteral(" - WordPad"), name + QStringLiteral(" - Editor"),
          u'*' + name + QStringLiteral(" - Editor")}) {
        if (const HWND wnd = findTopLevel(title)) {
            // The outcome is not used: the file is already on show, so no second viewer is started
            // even if the window stays behind.
            ForceForegroundWindow(reinterpret_cast<quintptr>(wnd));
            return true;
        }
    }

    if (isFile(wordpad))
        shellExecute(quotedIfBlank(QDir::toNativeSeparators(wordpad)), quotedIfBlank(file));
    else if (isFile(notepad))
        shellExecute(quotedIfBlank(QDir::toNativeSeparators(notepad)), quotedIfBlank(file));
    else
        shellExecute(quotedIfBlank(file), QString());
    return true;
}

bool CreateShellLink(const QString& ALinkFile, const QString& ATarget,
                     const QStringList& AArguments, const QString& ADescription,
                     const QString& AWorkDir) {
    if (ALinkFile.isEmpty() || ATarget.isEmpty())
        return false;
    // Keeps the system from showing its own critical-error box, for instance for a drive without a
    // medium; the failing call reports the error instead.
    const TErrorMode quiet(SEM_FAILCRITICALERRORS);
    // Must be declared before the interface pointers: locals are destroyed in reverse order, so
    // both are released before COM is ended.
    const TComUse com;
    TComPtr<IShellLinkW> link;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  link.OutVoid())))
        return false;
    // A second interface of the same object: what is set through link stays in memory until Save
    // on this one writes it to disk.
    TComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.OutVoid())))
        return false;
    QStringList arguments;
    for (const QString& argument : AArguments)
        arguments += quotedIfBlank(argument);
    const QString workDir = AWorkDir.isEmpty() ? QFileInfo(ATarget).absolutePath() : AWorkDir;
    link->SetPath(native(ATarget).c_str());
    link->SetArguments(arguments.join(u' ').toStdWString().c_str());
    link->SetDescription(ADescription.toStdWString().c_str());
    link->SetWorkingDirectory(native(workDir).c_str());
    link->SetHotkey(0);
    link->SetShowCmd(SW_SHOWNORMAL);
    // Success rests on this call; the results of the setters above are not looked at.
    return SUCCEEDED(file->Save(native(ALinkFile).c_str(), FALSE));
}

} // namespace Kelvaro
