/*
 * Picks the program's own window messages out of the native Windows message stream and hands them
 * to the main window's handlers; every other event goes on to QMainWindow.
 */
#include "ui/Haupt.h"

#include <windows.h>

namespace Kelvaro {

bool TForm1_LF::nativeEvent(const QByteArray& AEventType, void* AMessage, qintptr* AResult) {
    if (AEventType != "windows_generic_MSG")
        return QMainWindow::nativeEvent(AEventType, AMessage, AResult);
    const MSG* msg = static_cast<const MSG*>(AMessage);
    switch (msg->message) {
    case WM_PROGRAMCLOSE:
    case WM_PROGRAMCLOSE2:
        WMProgramClose();
        break;
    case WM_PROGRAMSETFOCUS:
        WMProgramSetFocus();
        break;
    default: // WM_COPYDATA among them: the default processing
        return QMainWindow::nativeEvent(AEventType, AMessage, AResult);
    }
    *AResult = 0;
    // True ends Qt's processing of the message, with the zero above as its result.
    return true;
}

} // namespace Kelvaro
