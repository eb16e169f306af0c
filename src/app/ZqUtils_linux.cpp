/*
 * Answers the program's requests to the operating system with environment variables, files and
 * detached child processes. The folder lookups read a QProcessEnvironment and give a path with a
 * closing slash, or an empty text when nothing absolute can be found. Window finding works between
 * processes through files: a publisher keeps its caption in a locked file of a private folder, and
 * the search takes a file for live only while its lock is refused. That lock hangs on the open
 * descriptor, so FFd must stay open as long as the caption is to be found. Launchers are written
 * as desktop entries whose text is escaped in two layers.
 */
#include "app/ZqUtils.h"

#include "app/RuntimeDir.h"
#include "platform/FileDescriptor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Kelvaro {
namespace {

// An unset or relative HOME counts as no home, so callers test for an empty text instead of
// building a path relative to the working folder.
QString homeFolder(const QProcessEnvironment& env) {
    const QString home = env.value(QStringLiteral("HOME"));
    return home.startsWith(u'/') ? home : QString();
}

// XDG base directory rule: an absolute $XDG_CONFIG_HOME, else ~/.config.
QString configHome(const QProcessEnvironment& env) {
    const QString xdg = env.value(QStringLiteral("XDG_CONFIG_HOME"));
    if (xdg.startsWith(u'/'))
        return xdg;
    const QString home = homeFolder(env);
    return home.isEmpty() ? QString() : home + QStringLiteral("/.config");
}

// The desktop folder as xdg-user-dirs records it ("$HOME/Desktop" style lines in
// user-dirs.dirs), else ~/Desktop.
QString desktopFolder(const QProcessEnvironment& env) {
    const QString home = homeFolder(env);
    const QString config = configHome(env);
    if (!config.isEmpty()) {
        QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
        if (dirs.open(QIODevice::ReadOnly | QIODevice::Text)) {
            // Anchored at both ends, so a line commented out with "#" does not match. Static, so
            // the pattern is built once for the process.
            static const QRegularExpression line(
                QStringLiteral(R"(^\s*XDG_DESKTOP_DIR\s*=\s*"([^"]*)\"\s*$)"));
            while (!dirs.atEnd()) {
                const auto m = line.match(QString::fromUtf8(dirs.readLine()).trimmed());
                if (!m.hasMatch())
                    continue;
                QString value = m.captured(1);
                if (value.startsWith(QStringLiteral("$HOME"))) {
                    // Without a home the recorded value cannot be resolved; the answer is then
                    // empty, with no further search.
                    if (home.isEmpty())
                        return {};
                    // "$HOME" has five characters: with the home /home/u, "$HOME/Desk" becomes
                    // /home/u/Desk.
                    value = home + value.mid(5);
                }
                // The first matching line decides. A relative value gives an empty text, not the
                // ~/Desktop default, which is kept for a missing file or a missing entry.
                return value.startsWith(u'/') ? value : QString();
            }
        }
    }
    return home.isEmpty() ? QString() : home + QStringLiteral("/Desktop");
}

} // namespace

QString GetSpecialFolderPath(int Csidl, const QProcessEnvironment& Env) {
    switch (Csidl) {
    case CSIDL_DESKTOP:
        // WithSlash leaves an empty text empty, so a failed lookup passes through unchanged.
        return WithSlash(desktopFolder(Env));
    case CSIDL_APPDATA:
        return WithSlash(configHome(Env));
    case CSIDL_PROFILE:
        return WithSlash(homeFolder(Env));
    case CSIDL_COMMON_DESKTOPDIRECTORY: // no all-users desktop on Linux
    default:
        return {};
    }
}

QString GetSpecialFolderPath(int Csidl) {
    return GetSpecialFolderPath(Csidl, QProcessEnvironment::systemEnvironment());
}

} // namespace Kelvaro

// ---- Published window captions ----

namespace Kelvaro {
namespace {

QString captionFolder() {
    const QString runtime = RuntimeDir();
    // The name is appended without a separator, which relies on RuntimeDir ending its path with a
    // slash.
    return runtime.isEmpty() ? QString() : runtime + QStringLiteral("kelvaro-windows");
}

// A live caption with its sort keys: the file's modification time first, then the file name.
struct TCaptionEntry {
    struct timespec Modified {};
    QString Name;
    TFoundWindow Window;
};

} // namespace

TCaptionPublisher::TCaptionPublisher() = default;

TCaptionPublisher::~TCaptionPublisher() {
    Withdraw();
}

// Each call puts a new file in the place of the old one instead of rewriting it. If opening,
// locking, writing or renaming fails, a caption published before under the same folder stays in
// place with its lock.
bool TCaptionPublisher::Publish(const QString& ACaption) {
    const QString folder = captionFolder();
    if (folder.isEmpty() || !EnsurePrivateFolder(folder))
        return false;
    // Shared by the publishers of the process, so that two of them never pick the same file name.
    static std::atomic<int> serial{0};
    // The path is chosen once and then reused. Only when the runtime folder has changed is the old
    // file withdrawn, and that must happen while FPath still names it.
    if (FPath.isEmpty() || !FPath.startsWith(folder + u'/')) {
        Withdraw();
        // Process 4242 gets "4242-1" for its first publisher and "4242-2" for the next;
        // FindWindowByTitle reads the process id back from the part before the dash.
        FPath = QStringLiteral("%1/%2-%3").arg(folder).arg(::getpid()).arg(++serial);
    }
    // The new caption is written and locked under a hidden name and then renamed into
    // place, so a reader never sees a half-written caption or an unlocked file.
    const QString temp = QStringLiteral("%1/.%2.new").arg(folder, FPath.section(u'/', -1));
    // For "4242-1" the temporary name is ".4242-1.new". The leading dot keeps it out of the
    // search, whose entryList does not ask for hidden files.
    const QByteArray tempName = QFile::encodeName(temp);
    TFileDescriptor fd(
        ::open(tempName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.ok())
        return false;
    // The order matters: lock, write, rename. The lock belongs to the open file and not to its
    // name, so it survives the rename.
    if (::flock(fd.get(), LOCK_EX) != 0 || !WriteAll(fd.get(), ACaption.toUtf8()) ||
        ::rename(tempName.constData(), QFile::encodeName(FPath).constData()) != 0) {
        ::unlink(tempName.constData());
        return false;
    }
    FFd = std::move(fd); // the file of the one before has just been replaced
    return true;
}

void TCaptionPublisher::Withdraw() {
    // Without an open descriptor nothing is published, so the call does nothing. FPath is kept,
    // and a later Publish takes the same name again.
    if (!FFd.ok())
        return;
    // Removed while still locked, so that no reader takes it for a live caption.
    ::unlink(QFile::encodeName(FPath).constData());
    FFd.close();
}

// Collects the captions with a living owner, sorts them newest first and returns the first that
// CaptionMatches accepts. Handle stays 0.
std::optional<TFoundWindow> FindWindowByTitle(const QString& AText) {
    const QString folder = captionFolder();
    if (AText.isEmpty() || folder.isEmpty() || !IsPrivateFolder(folder))
        return std::nullopt;
    std::vector<TCaptionEntry> live;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::System);
    for (const QString& name : names) {
        // O_NONBLOCK keeps the open from waiting on a FIFO and O_NOFOLLOW refuses a symbolic link;
        // the S_ISREG test then drops whatever is not a regular file.
        const QByteArray path = QFile::encodeName(folder + u'/' + name);
        TFileDescriptor fd(
            ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        // Asked of the descriptor, not the path, so type and time belong to the very file whose
        // lock is tested, even if the name is replaced meanwhile.
        struct stat st {};
        if (!fd.ok() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // A caption whose lock we can take has no living owner.
        if (::flock(fd.get(), LOCK_SH | LOCK_NB) == 0 || errno != EWOULDBLOCK)
            continue;
        // Reached only when the lock was refused with EWOULDBLOCK. The attempt uses a shared lock
        // so that two searches at the same moment do not take each other for the owner of a dead
        // file.
        TCaptionEntry entry;
        entry.Modified = st.st_mtim;
        entry.Name = name;
        // "4242-1" gives 4242; a name that does not start with a number gives 0.
        entry.Window.Pid = name.section(u'-', 0, 0).toLongLong();
        QByteArray caption;
        ReadAll(fd.get(), 64 * 1024, caption);
        entry.Window.Caption = QString::fromUtf8(caption);
        live.push_back(std::move(entry));
    }
    // The most recently changed caption comes first, as the most recently activated
    // window comes first in a window list.
    std::sort(live.begin(), live.end(), [](const TCaptionEntry& a, const TCaptionEntry& b) {
        if (a.Modified.tv_sec != b.Modified.tv_sec)
            return a.Modified.tv_sec > b.Modified.tv_sec;
        if (a.Modified.tv_nsec != b.Modified.tv_nsec)
            return a.Modified.tv_nsec > b.Modified.tv_nsec;
        // Equal times fall back to the name, so the result does not depend on the order of the
        // folder listing.
        return a.Name < b.Name;
    });
    for (const TCaptionEntry& entry : live) {
        // For the text "Editor", "My - Editor" matches (found at 5, which is 11 - 6), while
        // "Editor - Editor" does not (found at 0, not at 9).
        if (CaptionMatches(entry.Window.Caption, AText))
            return entry.Window;
    }
    return std::nullopt;
}

// ---- Windows only ----

bool ForceForegroundWindow(quintptr) {
    return false;
}

bool IsWindows64() {
    return false;
}

QString GetProgramFilesDir() {
    return {};
}

// ---- Files and the desktop ----

QString ProgramFilePath(const char* AArgv0) {
    // The kernel's link to the running program needs neither PATH nor the working folder. If it
    // does not resolve, AArgv0 is taken relative to the working folder.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return self.isEmpty() ? QFileInfo(QString::fromLocal8Bit(AArgv0)).canonicalFilePath() : self;
}

QString GetTempDir(const QProcessEnvironment& AEnv) {
    QString tmp = AEnv.value(QStringLiteral("TMPDIR"));
    if (!tmp.startsWith(u'/'))
        tmp = QStringLiteral("/tmp");
    // With TMPDIR unset and user id 1000 this is /tmp/kelvaro-1000.
    const QString own = WithSlash(tmp) + QStringLiteral("kelvaro-%1").arg(::geteuid());
    if (EnsurePrivateFolder(own))
        return WithSlash(own);
    // Someone else holds that name in the shared folder: fall back to our own space.
    QString cache = AEnv.value(QStringLiteral("XDG_CACHE_HOME"));
    if (!cache.startsWith(u'/')) {
        const QString home = homeFolder(AEnv);
        cache = home.isEmpty() ? QString() : home + QStringLiteral("/.cache");
    }
    if (cache.isEmpty() || !QDir().mkpath(cache))
        return {};
    const QString fallback = WithSlash(cache) + QStringLiteral("kelvaro-tmp");
    return EnsurePrivateFolder(fallback) ? WithSlash(fallback) : QString();
}

QString GetTempDir() {
    return GetTempDir(QProcessEnvironment::systemEnvironment());
}

bool ShellOpen(const QString& AFileName, const QStringList& AParameters, const QString& AFolder) {
    if (AFileName.isEmpty())
        return false;
    // With parameters AFileName is itself the program to start; without them it is handed to the
    // opener. An empty AFolder leaves the child in the current working folder.
    if (!AParameters.isEmpty())
        return QProcess::startDetached(AFileName, AParameters, AFolder);
    // A relative name that starts with "-" must not read as an option of the opener.
    const QString target =
        AFileName.startsWith(u'-') ? QStringLiteral("./") + AFileName : AFileName;
    return QProcess::startDetached(QStringLiteral("xdg-open"), {target}, AFolder);
}

bool OpenTextFile(const QString& AFileName) {
    if (AFileName.isEmpty() || !QFileInfo(AFileName).isFile())
        return false;
    // The absolute path starts with "/", so it cannot read as an option. The result is dropped, as
    // the return value speaks only of the file.
    ShellOpen(QFileInfo(AFileName).absoluteFilePath());
    return true;
}

namespace {

// A value of a desktop entry key: backslash, line breaks and tabs escaped.
QString escapeDesktopValue(const QString& value) {
    // Built character by character, so a backslash added here is not escaped a second time.
    QString out;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            out += c;
        }
    }
    // Readers skip blanks after the "=", so a leading one is written as "\s". The first is enough:
    // any blank after it no longer leads.
    if (out.startsWith(u' '))
        out.replace(0, 1, QStringLiteral("\\s"));
    return out;
}

// One argument of an Exec line: quoted when it holds a reserved character, with the
// characters that stay special inside quotes escaped; "%" is doubled because it
// starts a field code.
QString quoteExecArgument(const QString& argument) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument must be quoted too, or it would vanish when the arguments are joined with
    // blanks.
    const bool quote =
        argument.isEmpty() ||
        std::any_of(argument.begin(), argument.end(), [](QChar c) { return reserved.contains(c); });
    QString out;
    if (quote) {
        out += u'"';
        for (const QChar c : argument) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                out += u'\\';
            out += c;
        }
        out += u'"';
    } else {
        out = argument;
    }
    // Done last, for quoted and plain arguments alike: 50% becomes 50%%.
    out.replace(u'%', QStringLiteral("%%"));
    return out;
}

} // namespace

bool CreateShellLink(const QString& ALinkFile, const QString& ATarget,
                     const QStringList& AArguments, const QString& ADescription,
                     const QString& AWorkDir) {
    if (ALinkFile.isEmpty() || ATarget.isEmpty())
        return false;
    QStringList exec{quoteExecArgument(ATarget)};
    for (const QString& argument : AArguments)
        exec += quoteExecArgument(argument);
    const QString workDir = AWorkDir.isEmpty() ? QFileInfo(ATarget).absolutePath() : AWorkDir;
    // Without a description the target's file name serves, less its last suffix: tool.v2.bin gives
    // "tool.v2".
    const QString name =
        ADescription.isEmpty() ? QFileInfo(ATarget).completeBaseName() : ADescription;
    // Exec passes through both layers: the argument a$b is quoted as "a\$b" and stands in the file
    // as "a\\$b". The three texts go into one arg call, which fills the places in a single pass,
    // so a "%1" inside a name is not taken for a place.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Version=1.0\n"
                                        "Name=%1\n"
                                        "Exec=%2\n"
                                        "Path=%3\n"
                                        "Terminal=false\n")
                             .arg(escapeDesktopValue(name), escapeDesktopValue(exec.join(u' ')),
                                  escapeDesktopValue(workDir));
    // QSaveFile writes beside the target and replaces it only on commit, so a failed write leaves
    // an existing launcher as it was.
    QSaveFile file(ALinkFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        return false;
    // Desktops start a launcher only when it is executable.
    return QFile::setPermissions(
        ALinkFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                       QFile::WriteUser | QFile::ExeUser | QFile::ReadGroup | QFile::ExeGroup |
                       QFile::ReadOther | QFile::ExeOther);
}

} // namespace Kelvaro
