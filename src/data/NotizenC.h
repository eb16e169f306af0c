#pragma once

#include "platform/DurableFile.h"

#include <QString>

// The notes file "Notizen.txt" of the data folder: free text the user keeps beside the
// data files, edited in the editor. Never a data file, never searched.
namespace Kelvaro {

inline constexpr char16_t NotizenName[] = u"Notizen.txt";

struct TNotizen {
    QString NotizenFilename; // the data folder + "Notizen.txt", set by LoadNotizen
    QString NotizenText;     // the whole text, with its line breaks
    QString NotizenError;    // the last error of LoadNotizen or SaveNotizen
};

// Reads the notes of the data folder ADatenPath. True when they were read or there are
// none yet (an empty text); false, with NotizenError set, when they cannot be read.
bool LoadNotizen(TNotizen& ANotizen, const QString& ADatenPath);
// Writes NotizenText to NotizenFilename, each line followed by CR LF, after copying the
// previous file to "Notizen.bak". False, with NotizenError set, when the backup or the
// write failed after every attempt; a success leaves NotizenError as it was.
bool SaveNotizen(TNotizen& ANotizen, const TRetryPolicy& ARetry = TRetryPolicy::Default());

} // namespace Kelvaro
