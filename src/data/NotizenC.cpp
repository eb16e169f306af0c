#include "data/NotizenC.h"

#include "data/DatendateiC.h"
#include "data/SettingsC.h"
#include "data/TextCodec.h"

namespace Kelvaro {

QString NotizenFilename;
QString NotizenText;
QString NotizenError;

namespace {

// The file's text: every line of the text followed by CR LF. A final line break ends
// the last line rather than starting an empty one.
QString fileText(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 16 + 2);
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        out.append(QStringView(text).mid(start, end - start));
        out.append(u"\r\n");
        if (end < n && text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
    return out;
}

} // namespace

bool LoadNotizen() {
    NotizenFilename.clear();
    NotizenError.clear();
    NotizenText.clear();
    NotizenFilename = DatenPath + QString::fromUtf16(NotizenName);
    if (!DurableFile::Exists(NotizenFilename))
        return true;
    if (LoadTextFile(NotizenFilename, NotizenText))
        return true;
    NotizenText.clear();
    NotizenError =
        QStringLiteral("Die Notizendatei \"%1\" konnte nicht geladen werden!").arg(NotizenFilename);
    return false;
}

bool SaveNotizen(const TRetryPolicy& ARetry) {
    const QString backup = DurableFile::ChangeExtension(NotizenFilename, QStringLiteral(".bak"));
    // Windows-1252 as the notes always were, unless that would change the text.
    const QByteArray bytes = EncodeTextFile(fileText(NotizenText));
    const SaveResult result = DurableFile::SaveWithBackup(
        NotizenFilename, backup,
        [&bytes](const ByteSink& sink) {
            return sink(
                std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        },
        ARetry);
    switch (result) {
    case SaveResult::BackupFailed:
        NotizenError =
            QStringLiteral("Die Notizen-Backupdatei \"%1\" konnte nicht gespeichert werden!")
                .arg(backup);
        return false;
    case SaveResult::WriteFailed:
        NotizenError = QStringLiteral("Die Notizendatei \"%1\" konnte nicht gespeichert werden!")
                           .arg(NotizenFilename);
        return false;
    case SaveResult::Saved:
        break;
    }
    return true;
}

} // namespace Kelvaro
