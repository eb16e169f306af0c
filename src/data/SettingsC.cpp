/*
 * Keeps option values as namespace-level variables and can return them to their starting state.
 */
#include "SettingsC.h"

namespace Kelvaro {

bool CloseCheck = true;
QString DatenPath;
QString DatendateiName;
bool SortList = true;
bool SoundsEnabled = true;

// Repeats the initializers above, so a changed default must be changed in both places.
void ResetSettings() {
    CloseCheck = true;
    DatenPath.clear();
    DatendateiName.clear();
    SortList = true;
    SoundsEnabled = true;
}

} // namespace Kelvaro
