#pragma once

#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class QObject;

// The single-instance hand-over. A second start never talks to the running instance
// directly: it leaves a request in a per-user store, and the running instance's
// watcher thread takes it out and hands it to the main window on the main window's
// own thread.
//
// On Windows the store is the registry key HKEY_CURRENT_USER\<application name>, one
// string value per request, and the key exists only while values are in it. Elsewhere
// the store is a folder named after the application in the user's runtime folder
// (see app/RuntimeDir.h), one file per value: the file name is the value name, the
// content the value's text in UTF-8. A value that exists is a pending request. The
// folder exists only while values are in it. A store folder that another user owns
// or could write into is refused: nothing is read from it or written to it, so no
// other user can close or raise our instance.
namespace Kelvaro {

// The hand-over requests; an empty text means there is no such request.
struct TRegistrySettings {
    QString Parameters; // "ProgramParameters": a text handed to the running instance
    QString SetFocus;   // "ProgramSetFocus": bring the running instance to the front
    QString Close;      // "ProgramClose": close it without its close question

    bool operator==(const TRegistrySettings&) const = default;
};

inline constexpr char16_t ValueProgramParameters[] = u"ProgramParameters";
inline constexpr char16_t ValueProgramSetFocus[] = u"ProgramSetFocus";
inline constexpr char16_t ValueProgramClose[] = u"ProgramClose";

// Makes Settings a front request: SetFocus = AText, or "1" when AText is empty, and
// no other request.
void SetFocusRegistrySettings(const QString& AText, TRegistrySettings& Settings);

// Writes the non-empty fields into the store AAppName, each value atomically, in the
// order Parameters, SetFocus, Close; empty fields leave their values alone. True when
// there was nothing to write or everything was written.
bool WriteRegistrySettings(const QString& AAppName, const TRegistrySettings& Settings);

// Takes the pending requests out of the store AAppName into Settings (emptied first):
// every value taken is deleted, and the store folder too when nothing else is left in
// it; other files are neither read nor deleted. True when at least one of the three
// values was present (an empty value counts). A value that is not a plain file, or
// any other error, ends the read with false; values read before keep their text.
bool ReadRegistrySettings(const QString& AAppName, TRegistrySettings& Settings);

// ---- Messages to the main window ----

inline constexpr unsigned WM_COPYDATA = 0x004A;
inline constexpr unsigned WM_USER = 0x0400;
inline constexpr unsigned WM_PROGRAMCLOSE = WM_USER + 100;    // $0464: close request
inline constexpr unsigned WM_PROGRAMCLOSE2 = WM_USER + 101;   // $0465: the same
inline constexpr unsigned WM_PROGRAMSETFOCUS = WM_USER + 200; // $04C8: front request

// The payload of WM_COPYDATA.
struct TCopyDataStruct {
    quintptr dwData = 0;
    quint32 cbData = 0;           // bytes at lpData
    const void* lpData = nullptr; // valid only while the handler runs
};

// The receiving side of the hand-over: the main window derives from it (beside its
// widget base class) and implements the handlers. Messages sent from another thread
// run on the thread that constructed the window, and the sender waits until the
// handler has returned.
class THandOverWindow {
public:
    THandOverWindow();
    virtual ~THandOverWindow();
    THandOverWindow(const THandOverWindow&) = delete;
    THandOverWindow& operator=(const THandOverWindow&) = delete;

    // Runs the handler of AMsg on the window's thread and returns when it has
    // returned; called on that thread itself, it runs the handler directly. False
    // when the window has no handler for AMsg or is gone.
    bool Send(unsigned AMsg, const TCopyDataStruct* AData = nullptr);

    // Runs the messages other threads are waiting to deliver. For the window's thread
    // while it waits for such a thread without running its event loop.
    void DeliverSentMessages();

    // The window's handle in the window system (an HWND on Windows), once it has one:
    // messages from other threads then go through the system's send-message call, as
    // those of other programs do, and arrive at the window's native event handler.
    // Set on the window's thread before the watcher starts.
    void SetNativeHandle(quintptr AHandle) { FNativeHandle = AHandle; }

protected:
    // WM_COPYDATA. The program hands no parameters on; the text is not used.
    virtual void WMCopyData(const TCopyDataStruct& AData);
    // WM_PROGRAMCLOSE and WM_PROGRAMCLOSE2.
    virtual void WMProgramClose() = 0;
    // WM_PROGRAMSETFOCUS.
    virtual void WMProgramSetFocus() = 0;

private:
    bool Dispatch(unsigned AMsg, const TCopyDataStruct* AData);

    std::unique_ptr<QObject> FMailbox; // lives on the window's thread
    std::atomic<quintptr> FNativeHandle{0};
};

// Sends AMsg (with AData for WM_COPYDATA) to the system window AWnd and waits until it
// was handled; true when it was delivered (for WM_COPYDATA: when the window's handler
// said it took it). False where the system has no such call (everywhere but Windows).
bool SendSystemMessage(quintptr AWnd, unsigned AMsg, const TCopyDataStruct* AData);
// Runs the system messages other threads are waiting to deliver to this thread's
// windows (nothing to do where there are none).
void DeliverSystemSentMessages();

// Sends the trimmed AText to AWnd as WM_COPYDATA: data word 0, the text in UTF-16
// with its terminating null, the byte count including that null. Nothing is sent
// for a text that is empty after trimming. True when AWnd handled the message.
bool SendParameters(THandOverWindow* AWnd, const QString& AText);

// The watcher thread: polls the store every 100 ms and turns each request into a
// message to the main window. Requests left from before its start are dropped unseen.
class TWatchRegistrySettings : public QThread {
    Q_OBJECT

public:
    // Starts the thread at once. AAppHandle must outlive the watcher.
    TWatchRegistrySettings(THandOverWindow* AAppHandle, const QString& AAppName);
    // Terminates and waits for the thread.
    ~TWatchRegistrySettings() override;

    // Asks the thread to end; it notices at once, or after the message it is sending.
    void Terminate();
    // Waits until the thread has ended. On the window's thread, the messages the
    // watcher sends meanwhile are delivered, so a watcher blocked in a send finishes.
    void WaitFor();

protected:
    void run() override;

private:
    // Four sleeps of 25 ms; false as soon as the thread is terminated.
    bool Pause();
    bool Terminated();

    THandOverWindow* FAppHandle;
    QString FAppName;
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FTerminated = false;
};

} // namespace Kelvaro
