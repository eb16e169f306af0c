#pragma once

#include "data/DurableFile.h"

#include <QString>

// The notes file "Notizen.txt" of the data folder: free text the user keeps beside the
// data files, edited in the editor. Never a data file, never searched.
namespace Kelvaro {

inline constexpr char16_t NotizenName[] = u"Notizen.txt";

extern QString NotizenFilename; // DatenPath + "Notizen.txt", set by LoadNotizen
extern QString NotizenText;     // the whole text, with its line breaks
extern QString NotizenError;    // the last error of LoadNotizen or SaveNotizen

// Reads the notes of the data folder DatenPath. True when they were read or there are
// none yet (an empty text); false, with NotizenError set, when they cannot be read.
bool LoadNotizen();
// Writes NotizenText to NotizenFilename, each line followed by CR LF, after copying the
// previous file to "Notizen.bak". False, with NotizenError set, when the backup or the
// write failed after every attempt; a success leaves NotizenError as it was.
bool SaveNotizen(const TRetryPolicy& ARetry = TRetryPolicy::Default());

} // namespace Kelvaro
