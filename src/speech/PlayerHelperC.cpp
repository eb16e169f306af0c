#include "speech/PlayerHelperC.h"

#include <QFileInfo>

namespace Kelvaro {

TSoundPlayer& DefaultSoundPlayer() {
    static const std::unique_ptr<TSoundPlayer> player = CreateSystemSoundPlayer();
    return *player;
}

void PlayWav(TSoundPlayer& APlayer, const QString& ASoundsPath, bool ASoundsEnabled,
             const QString& FileName) {
    // Stopping comes first and always: switching sounds off must also silence the cue
    // of the search before, and a new cue must never overlap an old one.
    APlayer.Stop();
    const QString path = ASoundsPath + FileName;
    if (ASoundsEnabled && QFileInfo(path).isFile())
        APlayer.Play(path);
}

} // namespace Kelvaro
