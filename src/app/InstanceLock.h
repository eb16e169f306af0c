#pragma once

#include "data/PathsC.h"
#include "platform/FileDescriptor.h"

#include <QString>

// The single-instance lock: on Windows the named mutex of the instance, elsewhere an
// advisory lock on a file named after the instance in the user's runtime folder. The
// lock belongs to the process and dies with it, so a crashed instance never blocks the
// next start.
namespace Kelvaro {

inline constexpr const char16_t* InstanceName = ProgramCaption;

class TInstanceLock {
public:
    // Tries to take the lock AName (a file name) at once, without waiting.
    explicit TInstanceLock(const QString& AName = QString::fromUtf16(InstanceName));
    ~TInstanceLock(); // gives the lock back
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    // Another live process holds the lock: this start is a second start.
    bool AlreadyExisted() const { return FAlreadyExisted; }
    // This object holds the lock. Neither flag is set when the lock could not be
    // made at all (no usable runtime folder); the program then runs as the first
    // instance without a lock.
    bool Held() const { return FFd.ok(); }
    // Gives the lock back early.
    void Close();

private:
    TFileDescriptor FFd;
    bool FAlreadyExisted = false;
};

} // namespace Kelvaro
