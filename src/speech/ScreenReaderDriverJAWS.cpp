#include "speech/ScreenReaderDriverJAWS.h"

// The parts of the JAWS driver that need no Windows, so that every platform builds and
// tests them.
namespace Kelvaro {

std::wstring TScreenReaderDriverJAWS::BrailleStringCall(const std::wstring& S) {
    // The text becomes a string literal of JAWS's script language, which has no way to
    // escape a double quote; an apostrophe reads the same on the braille display.
    std::wstring quoted = S;
    for (wchar_t& c : quoted) {
        if (c == L'"')
            c = L'\'';
    }
    return L"BrailleString(\"" + quoted + L"\")";
}

} // namespace Kelvaro
