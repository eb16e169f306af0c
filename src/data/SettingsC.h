#pragma once

#include <QString>

// The settings the ini file stores, shared by the whole program. They are read and
// written on the user interface thread only.
namespace Kelvaro {

extern bool CloseCheck;        // ask before the program closes
extern QString DatenPath;      // data folder, with a trailing "/" when not empty
extern QString DatendateiName; // file name (no folder) of the current data file
extern bool SortList;          // results and entries listed sorted
extern bool SoundsEnabled;     // sound cues are played

// Puts every setting back to its start value (for tests and a fresh start).
void ResetSettings();

} // namespace Kelvaro
