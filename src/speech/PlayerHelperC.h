#pragma once

#include <QString>
#include <memory>

// Sound cues: short wave files that tell the user, without speech, whether a search
// found anything. At most one cue sounds at a time; a new cue cuts the previous one off.
namespace Kelvaro {

// Plays sound files without making the caller wait. The program's player talks to the
// desktop's sound server; tests hand in players of their own.
class TSoundPlayer {
public:
    virtual ~TSoundPlayer() = default;
    // Cuts off whatever this player still plays; returns at once.
    virtual void Stop() = 0;
    // Starts playing the file at APath and returns at once. Failures stay silent.
    virtual void Play(const QString& APath) = 0;
};

// A new player on the desktop's sound server (libcanberra on Linux). Without a sound
// server it plays nothing and returns quickly.
std::unique_ptr<TSoundPlayer> CreateSystemSoundPlayer();

// The program's player, made at its first use and kept until the program ends.
TSoundPlayer& DefaultSoundPlayer();

// Stops the cue still playing (always, also with sounds switched off), then, when
// ASoundsEnabled and ASoundsPath + FileName is a file, starts that file.
void PlayWav(TSoundPlayer& APlayer, const QString& ASoundsPath, bool ASoundsEnabled,
             const QString& FileName);

} // namespace Kelvaro
