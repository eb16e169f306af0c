#pragma once

#include "platform/FileDescriptor.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

// Small services of the operating system that the rest of the program asks for by
// name. One header, one implementation file per operating system.
namespace Kelvaro {

// The shell's special folder identifiers the program asks for.
enum : int {
    CSIDL_DESKTOP = 0x0000,
    CSIDL_COMMON_DESKTOPDIRECTORY = 0x0019,
    CSIDL_APPDATA = 0x001A,
    CSIDL_PROFILE = 0x0028,
};

// The folder's path with a trailing "/", or an empty text when the folder cannot be
// determined or has no path on this system. Never fails. On Windows the shell names
// the folder (SHGetSpecialFolderLocation, SHGetPathFromIDListW).
QString GetSpecialFolderPath(int Csidl);
// The same, computed from the given environment instead of the process's own (on
// Windows the shell decides, and AEnv is not used).
QString GetSpecialFolderPath(int Csidl, const QProcessEnvironment& Env);

// ---- Finding the running instance's window ----
//
// On Windows FindWindowByTitle searches the system's list of top-level windows, and
// TCaptionPublisher does nothing. Elsewhere there is no window list a second start
// could search on every display system (Wayland has none, the offscreen platform no
// windows at all), so a window makes its caption findable itself: a TCaptionPublisher writes it
// into a per-user folder of the runtime folder and holds a lock on that file for as long as it
// lives. The lock dies with the process, so a caption left behind by a crashed instance never
// matches, even if its process id has been given to another program since.
class TCaptionPublisher {
public:
    TCaptionPublisher();
    ~TCaptionPublisher(); // withdraws the caption
    TCaptionPublisher(const TCaptionPublisher&) = delete;
    TCaptionPublisher& operator=(const TCaptionPublisher&) = delete;

    // Publishes ACaption in place of the previous one; the window calls it on every
    // caption change. False when the runtime folder cannot be used (the window is
    // then simply not findable).
    bool Publish(const QString& ACaption);
    // Makes the window unfindable again.
    void Withdraw();

private:
    TFileDescriptor FFd; // the published file, locked while open
    QString FPath;
};

// A window found by FindWindowByTitle.
struct TFoundWindow {
    qint64 Pid = 0; // the process that owns it
    QString Caption;
    quintptr Handle = 0; // Windows: the window's HWND; 0 elsewhere
};

// The most recently published live caption that ends with AText and holds it nowhere
// earlier (exact comparison; only the first 260 characters of a caption count), or
// nothing. An empty text never matches.
std::optional<TFoundWindow> FindWindowByTitle(const QString& AText);

// The matching rule on its own: ACaption (cut to 260 characters) ends with AText and
// holds it nowhere earlier.
bool CaptionMatches(const QString& ACaption, const QString& AText);

// ---- Windows only ----

// Restores the window AWnd (an HWND) if it is minimised and makes it the foreground
// window, with the input of its thread attached to the foreground thread's, or with
// the foreground lock timeout lifted for the moment. True when it is the foreground
// window afterwards. Always false elsewhere.
bool ForceForegroundWindow(quintptr AWnd);

// Whether a 32-bit program runs on 64-bit Windows (IsWow64Process); always false
// elsewhere, and for a 64-bit program, which sees the native registry anyway.
bool IsWindows64();
// The native Program Files folder with trailing separator; empty elsewhere.
QString GetProgramFilesDir();

// ---- Files and the desktop ----

// The running program file's full path with links resolved, found before the
// application object exists; AArgv0 is the first argument of main.
QString ProgramFilePath(const char* AArgv0);

// Windows: the user's folder for temporary files as GetTempPathW reports it, with "/"
// for separators and a trailing "/". Elsewhere: the user's private folder for temporary files, with
// trailing "/": a folder "kelvaro-<uid>" of mode 0700 in the system's temporary folder ($TMPDIR,
// else /tmp), or, when someone else has taken that name, "kelvaro-tmp" in the cache folder. Never
// the shared temporary folder itself: a fixed file name there could be planted by
// another user. Empty when no private folder can be made.
QString GetTempDir();
QString GetTempDir(const QProcessEnvironment& AEnv);

// Windows: ShellExecuteW with the operation "open", SW_SHOWNORMAL and the parameters
// joined as a command line (quoted where needed); the outcome is not noticed and the
// result is true for a non-empty file name. Elsewhere:
// opens AFileName (a document, folder or web address) with the desktop's opener
// ("xdg-open"), or, when AParameters are given, starts the program AFileName with
// them, in AFolder when that is not empty. Arguments are passed as a list, never
// through a shell. True when the opener or program could be started; callers may
// ignore it.
bool ShellOpen(const QString& AFileName, const QStringList& AParameters = {},
               const QString& AFolder = {});

// Shows a text file: on Windows in WordPad, else Notepad, else the program associated
// with it, or brings a WordPad or Notepad window that shows it already to the front;
// elsewhere in the desktop's viewer for text files. False only when AFileName is not an
// existing file; whether the viewer starts is not noticed.
bool OpenTextFile(const QString& AFileName);

// Windows: saves a shell link ALinkFile (".lnk", made through the shell link object)
// to ATarget with AArguments, ADescription, the working folder AWorkDir or else the
// target's folder, no hot key and SW_SHOWNORMAL. Elsewhere:
// writes a desktop entry file ALinkFile that starts ATarget with AArguments:
// Type=Application, Name = ADescription, Exec = the target and arguments quoted as
// desktop entries require, Path = AWorkDir or else the target's folder; the file is
// made executable, as desktops require before they start it. False when the file
// cannot be written.
bool CreateShellLink(const QString& ALinkFile, const QString& ATarget,
                     const QStringList& AArguments, const QString& ADescription,
                     const QString& AWorkDir);

// ---- Text ----

// A folder path with its closing "/"; an empty path stays empty.
QString WithSlash(QString APath);

// AText without any "&" (turns a caption with accelerator marks into plain text).
QString StripAmpersands(const QString& AText);
// The UTF-16 code units of AText in reverse order.
QString ReverseText(const QString& AText);

} // namespace Kelvaro
