#include "speech/ScreenReaderDriver.h"

namespace Kelvaro {

// No speaking driver on Linux: Orca already speaks and brailles the accessible name of
// every control that receives the focus, and the texts the program would announce are
// exactly those names. Speaking them here as well would make Orca say everything twice.
TScreenReaderDriverList CreateScreenReaderDrivers() {
    return {};
}

} // namespace Kelvaro
