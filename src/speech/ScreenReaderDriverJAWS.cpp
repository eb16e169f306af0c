#include "speech/ScreenReaderDriverJAWS.h"

// The parts of the JAWS driver that need no Windows, so that every platform builds and
// tests them.
namespace Kelvaro {

std::wstring TScreenReaderDriverJAWS::BrailleStringCall(const std::wstring& S) {
    // The text goes into a string literal of JAWS's script language, where a double
    // quote would end it early; an apostrophe reads much the same on the display.
    std::wstring quoted = S;
    for (wchar_t& c : quoted) {
        if (c == L'"')
            c = L'\'';
    }
    return L"BrailleString(\"" + quoted + L"\")";
}

} // namespace Kelvaro
