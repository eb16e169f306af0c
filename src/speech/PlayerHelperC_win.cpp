#include "speech/PlayerHelperC.h"

#include <QDir>

#include <windows.h>

#include <mmsystem.h>

namespace Kelvaro {

namespace {

// Plays through the system's wave playback, which plays one sound at a time for the
// whole process: a new sound cuts the one before off.
class TWindowsSoundPlayer final : public TSoundPlayer {
public:
    // Synchronous with no sound: plays nothing, stops what plays and returns at once.
    void Stop() override { ::sndPlaySoundW(nullptr, SND_SYNC); }

    // Starts the file and returns at once.
    void Play(const QString& APath) override {
        ::sndPlaySoundW(QDir::toNativeSeparators(APath).toStdWString().c_str(), SND_ASYNC);
    }
};

} // namespace

std::unique_ptr<TSoundPlayer> CreateSystemSoundPlayer() {
    return std::make_unique<TWindowsSoundPlayer>();
}

} // namespace Kelvaro
