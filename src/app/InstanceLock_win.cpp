#include "app/InstanceLock.h"

#include <windows.h>

// On Windows the instance is the named mutex AName of the session, owned by the thread
// that created it from the start. Its name lives as long as a handle to it is open, and
// the system closes the handles of a process that ends, crashed or not.
namespace Kelvaro {

TInstanceLock::TInstanceLock(const QString& AName) {
    if (AName.isEmpty() || AName.contains(u'\\'))
        return;
    TFileDescriptor mutex(::CreateMutexW(nullptr, TRUE, AName.toStdWString().c_str()));
    // Read at once: the next system call may change it.
    const DWORD error = ::GetLastError();
    if (!mutex.ok())
        return; // the program runs as the first instance without a handle
    if (error == ERROR_ALREADY_EXISTS) {
        FAlreadyExisted = true;
        return; // the handle closes with this scope; the running instance keeps the name
    }
    FFd = std::move(mutex);
}

TInstanceLock::~TInstanceLock() {
    Close();
}

void TInstanceLock::Close() {
    FFd.close();
}

} // namespace Kelvaro
