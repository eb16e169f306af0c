/*
 * Loads the notes of a data folder into a TNotizen and saves them again with a backup. LoadNotizen
 * sets the NotizenFilename that SaveNotizen later writes to. Both return false on failure and
 * leave a German message in NotizenError.
 */
#include "data/NotizenC.h"

#include "data/DatendateiC.h"
#include "data/TextCodec.h"

namespace Kelvaro {

namespace {

// The file's text: every line of the text followed by CR LF. A final line break ends
// the last line rather than starting an empty one.
QString fileText(const QString& text) {
    // "a\n\nb" becomes "a\r\n\r\nb\r\n", and an empty text stays empty. A lone CR or LF also ends
    // a line.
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
        // CR LF is one break; without this step its LF would add an empty line.
        if (end < n && text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
    return out;
}

} // namespace

bool LoadNotizen(TNotizen& ANotizen, const QString& ADatenPath) {
    ANotizen.NotizenError.clear();
    ANotizen.NotizenText.clear();
    ANotizen.NotizenFilename = ADatenPath + QString::fromUtf16(NotizenName);
    // A missing file is no error: the notes are simply empty.
    if (!DurableFile::Exists(ANotizen.NotizenFilename))
        return true;
    if (LoadTextFile(ANotizen.NotizenFilename, ANotizen.NotizenText))
        return true;
    // Drops whatever a failed load may have left in the text.
    ANotizen.NotizenText.clear();
    ANotizen.NotizenError = QStringLiteral("Die Notizendatei \"%1\" konnte nicht geladen werden!")
                                .arg(ANotizen.NotizenFilename);
    return false;
}

// NotizenError is set only on failure and not cleared on success, so the return value is what
// tells the outcome.
bool SaveNotizen(TNotizen& ANotizen, const TRetryPolicy& ARetry) {
    const QString& filename = ANotizen.NotizenFilename;
    const QString backup = DurableFile::ChangeExtension(filename, QStringLiteral(".bak"));
    // Windows-1252 as the notes always were, unless that would change the text.
    const QByteArray bytes = EncodeTextFile(fileText(ANotizen.NotizenText));
    const SaveResult result = DurableFile::SaveWithBackup(
        filename, backup,
        [&bytes](const ByteSink& sink) {
            return sink(
                std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        },
        ARetry);
    switch (result) {
    case SaveResult::BackupFailed:
        ANotizen.NotizenError =
            QStringLiteral("Die Notizen-Backupdatei \"%1\" konnte nicht gespeichert werden!")
                .arg(backup);
        return false;
    case SaveResult::WriteFailed:
        ANotizen.NotizenError =
            QStringLiteral("Die Notizendatei \"%1\" konnte nicht gespeichert werden!")
                .arg(filename);
        return false;
    case SaveResult::Saved:
        break;
    }
    return true;
}

} // namespace Kelvaro
