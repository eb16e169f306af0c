#include "app/ZqRegistry.h"
#include "platform/FileDescriptor.h"

#include "app/RuntimeDir.h"

#include <QFile>
#include <QSaveFile>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kelvaro {
namespace {

// A value larger than this is not a request of ours; reading stops there.
constexpr qsizetype MaxValueBytes = 16 * 1024 * 1024;

bool validAppName(const QString& name) {
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(QChar(0));
}

QString storeFolder(const QString& appName) {
    if (!validAppName(appName))
        return {};
    const QString runtime = RuntimeDir();
    return runtime.isEmpty() ? QString() : runtime + appName;
}

bool writeValue(const QString& folder, const QString& name, const QString& text) {
    // The reader removes the folder when it has emptied it, possibly between our
    // creating it and writing into it; then it is simply made again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!EnsurePrivateFolder(folder))
            return false;
        QSaveFile file(folder + u'/' + name);
        const QByteArray bytes = text.toUtf8();
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
            return true;
    }
    return false;
}

enum class TTake { Absent, Taken, Error };

TTake takeValue(const QString& folder, const QString& name, QString& field) {
    const QByteArray path = QFile::encodeName(folder + u'/' + name);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return errno == ENOENT ? TTake::Absent : TTake::Error;
    if (!S_ISREG(st.st_mode))
        return TTake::Error; // not a value we can read as text
    QByteArray bytes;
    {
        const TFileDescriptor fd(
            ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (!fd.ok())
            return errno == ENOENT ? TTake::Absent : TTake::Error;
        if (!ReadAll(fd.get(), MaxValueBytes, bytes))
            return TTake::Error;
    }
    field = QString::fromUtf8(bytes);
    if (::unlink(path.constData()) != 0 && errno != ENOENT)
        return TTake::Error;
    return TTake::Taken;
}

} // namespace

bool WriteRegistrySettings(const QString& AAppName, const TRegistrySettings& Settings) {
    const std::array<std::pair<const char16_t*, const QString*>, 3> values{{
        {ValueProgramParameters, &Settings.Parameters},
        {ValueProgramSetFocus, &Settings.SetFocus},
        {ValueProgramClose, &Settings.Close},
    }};
    if (Settings.Parameters.isEmpty() && Settings.SetFocus.isEmpty() && Settings.Close.isEmpty())
        return true;
    const QString folder = storeFolder(AAppName);
    if (folder.isEmpty())
        return false;
    for (const auto& [name, text] : values) {
        if (!text->isEmpty() && !writeValue(folder, QString::fromUtf16(name), *text))
            return false;
    }
    return true;
}

bool ReadRegistrySettings(const QString& AAppName, TRegistrySettings& Settings) {
    Settings = {};
    const QString folder = storeFolder(AAppName);
    // A missing store costs this one look; a foreign or open one is not touched.
    if (folder.isEmpty() || !IsPrivateFolder(folder))
        return false;
    const std::array<std::pair<const char16_t*, QString*>, 3> values{{
        {ValueProgramParameters, &Settings.Parameters},
        {ValueProgramSetFocus, &Settings.SetFocus},
        {ValueProgramClose, &Settings.Close},
    }};
    bool result = false;
    for (const auto& [name, field] : values) {
        switch (takeValue(folder, QString::fromUtf16(name), *field)) {
        case TTake::Absent:
            break;
        case TTake::Taken:
            result = true;
            break;
        case TTake::Error:
            return false;
        }
    }
    // Fails, as it should, while anything else is left in the folder.
    ::rmdir(QFile::encodeName(folder).constData());
    return result;
}

// No system messages here: the hand-over goes through the window's own thread.
bool SendSystemMessage(quintptr, unsigned, const TCopyDataStruct*) {
    return false;
}

void DeliverSystemSentMessages() {}

} // namespace Kelvaro
