#include "app/HeapPages.h"

namespace Kelvaro {

bool StartWithLargeHeapPages(char**) {
    // Windows gives large pages only to programs holding the "Lock pages in memory"
    // privilege, which ordinary users lack; there is no setting to start with.
    return false;
}

} // namespace Kelvaro
