#include "speech/ScreenReaderDriver.h"

#include "speech/ScreenReaderDriverJAWS.h"
#include "speech/ScreenReaderDriverNVDA.h"

namespace Kelvaro {

// JAWS first: when both readers run, the program speaks through JAWS only.
TScreenReaderDriverList CreateScreenReaderDrivers() {
    TScreenReaderDriverList list;
    list.push_back(std::make_unique<TScreenReaderDriverJAWS>(L"JAWS", true, true));
    list.push_back(std::make_unique<TScreenReaderDriverNVDA>(L"NVDA", true, true));
    return list;
}

} // namespace Kelvaro
