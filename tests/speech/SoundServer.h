#pragma once

#include "support/TempDir.h"

#include <QProcess>
#include <QString>
#include <cstdint>
#include <vector>

// A private PulseAudio daemon for one test: a null sink "cue_sink" that discards what it
// plays, and a socket in a temporary folder that only the test knows. Home, runtime
// and configuration folders of the daemon are temporary too, so the test never touches
// the user's sound setup. The daemon ends with the object.
class SoundServer {
public:
    SoundServer();
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // Starts the daemon and waits until it answers; false with a reason in error().
    bool start();
    // The address clients use ("unix:" + socket path), also for PULSE_SERVER.
    QString address() const;
    QString error() const { return FError; }
    // What the daemon wrote about itself.
    QString log() const;

private:
    TempDir FHome;
    QProcess FDaemon;
    QString FError;
};

// Records what the test server's sink plays (its monitor) as 16-bit mono samples.
class SoundRecorder {
public:
    static constexpr int Rate = 16000; // samples per second

    explicit SoundRecorder(QString AServer);
    ~SoundRecorder();
    SoundRecorder(const SoundRecorder&) = delete;
    SoundRecorder& operator=(const SoundRecorder&) = delete;

    // Starts recording and waits until the sink runs with the recorder's short latency
    // and audio flows; false with a reason in error().
    bool start();
    // Records for at least the given length of audio.
    bool recordSeconds(double seconds);
    // Records until a sample is louder than Threshold; false after the time-out.
    bool recordUntilSound(int timeoutMs);
    // Forgets what was recorded so far.
    void clear();

    const std::vector<std::int16_t>& samples() const { return FSamples; }
    QString error() const { return FError; }

private:
    bool readMore(int timeoutMs);

    QString FServer;
    QProcess FRecorder;
    QByteArray FPending; // an odd byte left over between reads
    std::vector<std::int16_t> FSamples;
    QString FError;
};

// Loud enough to be a cue, well above the dither and rounding noise of silence.
constexpr int Threshold = 1000;

// The first and last sample at or above Threshold from AFrom on; found false when none.
struct SoundSpan {
    bool found = false;
    std::size_t first = 0, last = 0;
    double seconds() const { return double(last - first) / SoundRecorder::Rate; }
};
SoundSpan findSound(const std::vector<std::int16_t>& samples, std::size_t from = 0);

// The pitch of a stretch of a pure tone, from how often it crosses zero.
double pitchOf(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to);

// Writes a sine tone as a 16-bit mono wave file; false on failure.
bool writeToneWav(const QString& path, double frequency, double seconds);
