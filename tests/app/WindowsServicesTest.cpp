// The program's Windows services against the real system (under Wine in the Windows
// stage): the hand-over key in the registry and its watcher, the instance mutex, the
// window search, the special folders and paths, the shell link and the small helpers.
#include "app/InstanceLock.h"
#include "app/StartPaths.h"
#include "app/ZqRegistry.h"
#include "app/ZqUtils.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Kelvaro;

namespace {

// A key name of this process's own, so that test programs running side by side and a
// running Kelvaro never see each other's requests.
QString testAppName() {
    return QStringLiteral("KelvaroTest-%1").arg(::GetCurrentProcessId());
}

// Callers use wide(x).c_str() directly as an argument. The temporary string lives until the end of
// that call, so the pointer must not be stored for later use.
std::wstring wide(const QString& s) {
    return s.toStdWString();
}

// Any failure to open the key counts as absent, not only a missing key.
bool keyExists(const QString& app) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, wide(app).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

// Writes a value as another program would; REG_SZ unless told otherwise.
void writeValue(const QString& app, const QString& name, const QString& text, DWORD type = REG_SZ) {
    HKEY key = nullptr;
    // Creates the key if it is not there yet and opens it otherwise, so several calls add values
    // to the same key. ASSERT_EQ is possible here because the function returns void.
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, wide(app).c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring data = wide(text);
    // For REG_DWORD the text is ignored and the number 1 is stored. For strings the size is given
    // in bytes and includes the terminating null: "1" takes (1 + 1) * 2 = 4 bytes.
    if (type == REG_DWORD) {
        const DWORD number = 1;
        ::RegSetValueExW(key, wide(name).c_str(), 0, REG_DWORD,
                         reinterpret_cast<const BYTE*>(&number), sizeof number);
    } else {
        ::RegSetValueExW(key, wide(name).c_str(), 0, type,
                         reinterpret_cast<const BYTE*>(data.c_str()),
                         static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    }
    ::RegCloseKey(key);
}

// A key that cannot be opened gives an empty list, the same as a key without values. Tests that
// need to tell the two apart use keyExists.
QStringList valueNames(const QString& app) {
    QStringList names;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, wide(app).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        // RegEnumValueW takes the buffer size in this variable and returns the length of the name
        // in it. It has to be set again in each round, or a short name would leave too little room
        // for the next.
        DWORD length = 256;
        if (::RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        names << QString::fromWCharArray(name, length);
    }
    ::RegCloseKey(key);
    // The registry promises no order when listing values, so the names are sorted to make them
    // comparable with a fixed list.
    names.sort();
    return names;
}

// The result is ignored, because the key is often gone already when this is called. Subkeys are
// removed with it.
void deleteKey(const QString& app) {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, wide(app).c_str());
}

// The condition is tested before the time limit, so one that already holds returns at once. Events
// are processed between the tests, which lets calls queued for this thread run during the wait; a
// plain sleep would hold them up. After ten seconds the wait gives up and the caller's assertion
// fails.
bool waitFor(const std::function<bool()>& condition) {
    const QDeadlineTimer deadline(10000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The key is deleted before and after each test. Process numbers are used again by the system, so
// a run that was broken off may have left a key under the same name.
class HandOverKey : public ::testing::Test {
protected:
    void SetUp() override { deleteKey(App); }
    void TearDown() override { deleteKey(App); }
    const QString App = testAppName();
};

// A main window as far as the hand-over sees it.
class RecordingWindow : public THandOverWindow {
public:
    // Message numbers in the order of their arrival. The data that came with WM_COPYDATA is not
    // kept.
    std::vector<unsigned> Received;

protected:
    void WMCopyData(const TCopyDataStruct&) override { Received.push_back(WM_COPYDATA); }
    void WMProgramClose() override { Received.push_back(WM_PROGRAMCLOSE); }
    void WMProgramSetFocus() override { Received.push_back(WM_PROGRAMSETFOCUS); }
};

// A top-level window of the system with a caption (and a class, for the screen reader
// windows other tests fake), destroyed with the object.
class SystemWindow {
public:
    // The window is created but never shown, as WS_VISIBLE is missing from the style. If creation
    // fails the handle stays null, which get() passes on for the test to check. The object has to
    // be destroyed in the thread that created it, since DestroyWindow works only there.
    explicit SystemWindow(const QString& caption) {
        static const wchar_t* const Class = L"KelvaroTestWindow";
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = Class;
        ::RegisterClassExW(&wc); // fails harmlessly when registered before
        FWnd = ::CreateWindowExW(0, Class, wide(caption).c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 200,
                                 100, nullptr, nullptr, wc.hInstance, nullptr);
    }
    ~SystemWindow() {
        if (FWnd)
            ::DestroyWindow(FWnd);
    }
    // A copy would hold the same handle, and the window would be destroyed twice.
    SystemWindow(const SystemWindow&) = delete;
    SystemWindow& operator=(const SystemWindow&) = delete;
    HWND get() const { return FWnd; }

private:
    HWND FWnd = nullptr;
};

} // namespace

// Reading is also taking: the values are deleted as they are read, and the key goes when nothing
// is left in it. A request can therefore be acted on only once.
TEST_F(HandOverKey, WrittenRequestsAreTakenOnceAndTheEmptyKeyGoes) {
    TRegistrySettings request;
    request.Parameters = "Datei.txt";
    request.Close = "1";
    ASSERT_TRUE(WriteRegistrySettings(App, request));
    // SetFocus was left empty, so no value was written for it.
    EXPECT_EQ(valueNames(App), (QStringList{"ProgramClose", "ProgramParameters"}));

    TRegistrySettings taken;
    ASSERT_TRUE(ReadRegistrySettings(App, taken));
    EXPECT_EQ(taken, request);
    EXPECT_FALSE(keyExists(App));
    // taken still holds the first request at this point. The failed read has to clear it, so that
    // a caller cannot mistake old contents for a new request.
    EXPECT_FALSE(ReadRegistrySettings(App, taken));
    EXPECT_EQ(taken, TRegistrySettings{});

    // Nothing to write touches nothing.
    EXPECT_TRUE(WriteRegistrySettings(App, TRegistrySettings{}));
    EXPECT_FALSE(keyExists(App));
}

TEST_F(HandOverKey, AFrontRequestCarriesOnlySetFocus) {
    TRegistrySettings request;
    // Both fields are filled beforehand to show that SetFocusRegistrySettings clears them.
    // Otherwise the request would also carry parameters and a close.
    request.Parameters = "alt";
    request.Close = "alt";
    SetFocusRegistrySettings(QString(), request);
    ASSERT_TRUE(WriteRegistrySettings(App, request));
    EXPECT_EQ(valueNames(App), QStringList{"ProgramSetFocus"});
    TRegistrySettings taken;
    ASSERT_TRUE(ReadRegistrySettings(App, taken));
    EXPECT_EQ(taken.SetFocus, "1");
}

TEST_F(HandOverKey, ForeignValuesStayAndKeepTheKey) {
    writeValue(App, "ProgramSetFocus", "1");
    writeValue(App, "Fremd", "bleibt");
    writeValue(App, "ProgramClose", ""); // empty: taken, but no request
    TRegistrySettings taken;
    ASSERT_TRUE(ReadRegistrySettings(App, taken));
    EXPECT_EQ(taken.SetFocus, "1");
    EXPECT_TRUE(taken.Close.isEmpty());
    // Both of the program's own values are gone, including the empty one. The foreign value
    // prevents the key from being removed.
    EXPECT_EQ(valueNames(App), QStringList{"Fremd"});
}

// The values are read in the order parameters, focus, close. The number in the second place ends
// the read: the first value has already been taken and deleted, while the other two stay in the
// key.
TEST_F(HandOverKey, AValueOfAnotherTypeStopsTheReadThere) {
    writeValue(App, "ProgramParameters", "vorher");
    writeValue(App, "ProgramSetFocus", "", REG_DWORD);
    writeValue(App, "ProgramClose", "1");
    TRegistrySettings taken;
    EXPECT_FALSE(ReadRegistrySettings(App, taken));
    EXPECT_EQ(taken.Parameters, "vorher"); // read before the error
    EXPECT_EQ(valueNames(App), (QStringList{"ProgramClose", "ProgramSetFocus"}));
}

TEST_F(HandOverKey, TheWatcherDropsOldRequestsAndHandsOnNewOnes) {
    writeValue(App, "ProgramClose", "1"); // left from before the start
    RecordingWindow window;
    TWatchRegistrySettings watcher(&window, App);
    // Waiting for the first read to finish is necessary. A request written before that would be
    // dropped together with the old one, and the next wait would run into its time limit.
    ASSERT_TRUE(waitFor([&] { return !keyExists(App); }));
    // Its first read took the old request without acting on it.
    writeValue(App, "ProgramSetFocus", "1");
    ASSERT_TRUE(waitFor([&] { return !window.Received.empty(); }));
    EXPECT_EQ(window.Received, std::vector<unsigned>{WM_PROGRAMSETFOCUS});

    // An outside program closes the instance by writing ProgramClose.
    writeValue(App, "ProgramClose", "ja");
    ASSERT_TRUE(waitFor([&] { return window.Received.size() == 2; }));
    EXPECT_EQ(window.Received.back(), WM_PROGRAMCLOSE);

    // Parameters win over the others taken in the same read, which are dropped.
    TRegistrySettings both;
    both.Parameters = "Text";
    both.SetFocus = "1";
    ASSERT_TRUE(WriteRegistrySettings(App, both));
    ASSERT_TRUE(waitFor([&] { return window.Received.size() == 3; }));
    EXPECT_EQ(window.Received.back(), WM_COPYDATA);
    EXPECT_TRUE(waitFor([&] { return !keyExists(App); }));

    // The thread is told to stop and then waited for before the list is read for the last time.
    // The count of 3 shows that the dropped focus request did not arrive after all. The window is
    // declared before the watcher, so it is also destroyed after it.
    watcher.Terminate();
    watcher.WaitFor();
    EXPECT_EQ(window.Received.size(), 3u);
}

TEST(InstanceMutex, ASecondStartFindsTheNameTakenUntilTheFirstCloses) {
    const QString name = QStringLiteral("Kelvaro Test %1").arg(::GetCurrentProcessId());
    TInstanceLock first(name);
    ASSERT_TRUE(first.Held());
    EXPECT_FALSE(first.AlreadyExisted());
    {
        // The second lock lives only in this block. A named mutex exists until its last handle is
        // closed, so if the losing lock kept its handle, the third one would still find the name
        // taken after first.Close().
        TInstanceLock second(name);
        EXPECT_TRUE(second.AlreadyExisted());
        EXPECT_FALSE(second.Held());
    }
    first.Close();
    TInstanceLock third(name);
    EXPECT_TRUE(third.Held());
    EXPECT_FALSE(third.AlreadyExisted());
}

TEST(WindowSearch, FindsTheWindowWhoseCaptionEndsWithTheText) {
    // A text of this process's own: windows of other test programs never match.
    const QString text = QStringLiteral("Kelvaro Test V%1").arg(::GetCurrentProcessId());
    // The order in which these windows are created matters, because a new one is placed in front
    // of the older ones. The one to be found is made first and so lies behind the other three,
    // which the search has to pass.
    const auto match = std::make_unique<SystemWindow>("Liste - " + text);
    ASSERT_NE(match->get(), nullptr);
    // Made later, so in front of it; the search starts behind the frontmost window.
    const SystemWindow twice(text + " - " + text);
    // Contains the text but goes on after it, so it must not match. The window made before it does
    // end with the text, yet is passed over as well because the text also occurs earlier in its
    // caption.
    const SystemWindow before(text + " (alt)");
    const SystemWindow front("Vorne");

    const auto found = FindWindowByTitle(text);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Handle, reinterpret_cast<quintptr>(match->get()));
    EXPECT_EQ(found->Caption, "Liste - " + text);
    EXPECT_EQ(found->Pid, qint64(::GetCurrentProcessId()));
    EXPECT_FALSE(FindWindowByTitle(text.toLower())) << "the comparison is exact";
    // Every caption ends with an empty text, so without a rule of its own this search would return
    // some arbitrary window.
    EXPECT_FALSE(FindWindowByTitle(QString()));
}

TEST(SpecialFolders, TheShellNamesTheFoldersWithATrailingSlash) {
    const struct {
        int Csidl;
        const char* Variable; // the environment's name for the same folder
    } cases[] = {
        {CSIDL_APPDATA, "APPDATA"},
        {CSIDL_PROFILE, "USERPROFILE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Variable);
        const QString path = GetSpecialFolderPath(c.Csidl);
        EXPECT_TRUE(path.endsWith(u'/'));
        // cleanPath turns the backslashes of the variable into slashes and drops the slash at the
        // end of the other path. Case is levelled because Windows paths do not distinguish it.
        EXPECT_EQ(QDir::cleanPath(path).toLower(),
                  QDir::cleanPath(qEnvironmentVariable(c.Variable)).toLower());
    }
    // These folders have no variable to compare with, so only the form is checked. "C:/" has three
    // characters, so a longer path must name more than the root of a drive.
    for (int csidl : {int(CSIDL_DESKTOP), int(CSIDL_COMMON_DESKTOPDIRECTORY)}) {
        const QString path = GetSpecialFolderPath(csidl);
        EXPECT_TRUE(path.endsWith(u'/') && path.size() > 3) << path.toStdString();
    }
    EXPECT_EQ(GetSpecialFolderPath(0x0011), QString()) << "My Computer has no path";
}

// The settings go to the application data folder only if the file is called Kelvaro.exe, in any
// case. The link takes the spelling of the file without its extension, so KELVARO.EXE gives
// KELVARO.lnk.
TEST(SpecialFolders, TheProgramFileNameDecidesWhereSettingsAndLinksGo) {
    const QString appData = GetSpecialFolderPath(CSIDL_APPDATA);
    const QString desktop = GetSpecialFolderPath(CSIDL_DESKTOP);
    const QString common = GetSpecialFolderPath(CSIDL_COMMON_DESKTOPDIRECTORY);
    const struct {
        QString Program;
        QString Settings;
        QString Link;
    } cases[] = {
        {"C:/Programme/Kelvaro/Kelvaro.exe", appData + "Kelvaro/", "Kelvaro.lnk"},
        {"C:/Programme/Kelvaro/KELVARO.EXE", appData + "Kelvaro/", "KELVARO.lnk"},
        {"D:/Stick/Kelvaro-mobil.exe", "D:/Stick/", "Kelvaro-mobil.lnk"},
        {"D:/Größe/Kelvaro.exe", appData + "Kelvaro/", "Kelvaro.lnk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Program.toStdString());
        // The environment is left empty, because the special folders come from the shell here.
        const TStartPaths paths = ComputeStartPaths(c.Program, {});
        EXPECT_EQ(paths.SettingsPath, c.Settings);
        EXPECT_EQ(paths.DesktopLinkPath, desktop + c.Link);
        EXPECT_EQ(paths.CommonDesktopLinkPath, common + c.Link);
        EXPECT_EQ(paths.ProgramPath, QFileInfo(c.Program).path() + "/");
    }
}

namespace {

// All members start empty or zero. A step of readLink that fails leaves its member that way, and
// the test sees it as a difference from the expected text.
struct LinkContent {
    QString Target, Arguments, Description, WorkDir;
    int ShowCmd = 0;
};

// Reads a shell link back through the shell's own link object.
LinkContent readLink(const QString& file) {
    // Each step is nested in the success of the one before, so only interfaces that were really
    // obtained are released. There is no error result: a file that cannot be loaded gives empty
    // contents.
    LinkContent content;
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IShellLinkW, reinterpret_cast<void**>(&link)))) {
        IPersistFile* persist = nullptr;
        // The link object offers loading through a second interface, which holds a reference of
        // its own. Both have to be released, and before CoUninitialize, because COM objects must
        // not be used after it.
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
            if (SUCCEEDED(persist->Load(wide(QDir::toNativeSeparators(file)).c_str(), STGM_READ))) {
                wchar_t buffer[1024];
                // SLGP_RAWPATH asks for the path as it is stored in the link, without environment
                // variables being expanded.
                if (SUCCEEDED(link->GetPath(buffer, 1024, nullptr, SLGP_RAWPATH)))
                    content.Target = QString::fromWCharArray(buffer);
                if (SUCCEEDED(link->GetArguments(buffer, 1024)))
                    content.Arguments = QString::fromWCharArray(buffer);
                if (SUCCEEDED(link->GetDescription(buffer, 1024)))
                    content.Description = QString::fromWCharArray(buffer);
                if (SUCCEEDED(link->GetWorkingDirectory(buffer, 1024)))
                    content.WorkDir = QString::fromWCharArray(buffer);
                link->GetShowCmd(&content.ShowCmd);
            }
            persist->Release();
        }
        link->Release();
    }
    ::CoUninitialize();
    return content;
}

} // namespace

TEST(ShellLink, TheLinkFileReadsBackAsWritten) {
    TempDir temp;
    const QString target = temp.write("Programm Ordner/Kelvaro.exe", "MZ");
    const QString native = QDir::toNativeSeparators(target);
    // Without a working folder the link gets the folder of its target. An argument containing a
    // blank is put in quotes, so "-a" and "mit Blank" become -a "mit Blank". The folder "Arbeit"
    // is never created, which shows that the path is stored without having to exist.
    const struct {
        QString Link;
        QStringList Arguments;
        QString WorkDir;
        QString ExpectedArguments, ExpectedWorkDir;
    } cases[] = {
        {temp.path("Kelvaro.lnk"),
         {},
         {},
         "",
         QDir::toNativeSeparators(temp.path("Programm Ordner"))},
        {temp.path("Grüße.lnk"),
         {"-a", "mit Blank"},
         temp.folder() + "Arbeit",
         "-a \"mit Blank\"",
         QDir::toNativeSeparators(temp.folder() + "Arbeit")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Link.toStdString());
        ASSERT_TRUE(CreateShellLink(c.Link, target, c.Arguments, "Kelvaro", c.WorkDir));
        const LinkContent read = readLink(c.Link);
        // Paths are compared without regard to case, arguments and description exactly.
        EXPECT_EQ(read.Target.toLower(), native.toLower());
        EXPECT_EQ(read.Arguments, c.ExpectedArguments);
        EXPECT_EQ(read.Description, "Kelvaro");
        EXPECT_EQ(read.WorkDir.toLower(), c.ExpectedWorkDir.toLower());
        EXPECT_EQ(read.ShowCmd, SW_SHOWNORMAL);
    }
    EXPECT_FALSE(CreateShellLink(temp.path("fehlt/ordner/Kelvaro.lnk"), target, {}, "Kelvaro", {}))
        << "a folder that does not exist";
}

TEST(WindowsHelpers, TemporaryFolderProgramFilesAndWordSize) {
    wchar_t buffer[MAX_PATH + 1];
    // GetTempPathW returns the length of the path, or 0 if it fails, in which case the buffer
    // would hold nothing to compare with.
    ASSERT_GT(::GetTempPathW(MAX_PATH + 1, buffer), 0u);
    EXPECT_EQ(GetTempDir(), QDir::fromNativeSeparators(QString::fromWCharArray(buffer)));
    EXPECT_TRUE(GetTempDir().endsWith(u'/'));

    // A 64-bit program is no 32-bit program on 64-bit Windows.
    EXPECT_FALSE(IsWindows64());
    const QString programFiles = GetProgramFilesDir();
    // This path keeps the backslashes of Windows, while GetTempDir above returns slashes.
    EXPECT_TRUE(programFiles.endsWith(u'\\')) << programFiles.toStdString();
    EXPECT_TRUE(QFileInfo(programFiles).isDir()) << programFiles.toStdString();

    // A null module stands for the running program itself. Only the file names are compared, so
    // different spellings of the folder do not matter.
    EXPECT_EQ(QFileInfo(ProgramFilePath(nullptr)).fileName().toLower(),
              QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLower());
    TempDir temp;
    // A missing file has to be reported as a failure.
    EXPECT_FALSE(OpenTextFile(temp.path("fehlt.txt")));
}
