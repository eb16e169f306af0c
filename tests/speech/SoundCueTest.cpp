#include "SoundServer.h"

#include "speech/PlayerHelperC.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace Kelvaro;

namespace {

// Every test plays through the real sound client into a PulseAudio daemon of its own
// and records what the daemon's sink plays.
class SoundCues : public ::testing::Test {
protected:
    void SetUp() override {
        // Never reach the user's sound server, and never let the client start one.
        ASSERT_TRUE(
            writeFileBytes(FClient.path(QStringLiteral("client.conf")), "autospawn = no\n"));
        qputenv("PULSE_CLIENTCONFIG", FClient.path(QStringLiteral("client.conf")).toLocal8Bit());
        qputenv("PULSE_SERVER",
                QByteArray("unix:") + FClient.path(QStringLiteral("no-server")).toLocal8Bit());
    }
    void TearDown() override {
        FPlayer.reset(); // before the server goes
        FRecorder.reset();
        FServer.reset();
    }

    // Starts the daemon and the recorder; the sound client then finds the daemon.
    void startServer() {
        FServer = std::make_unique<SoundServer>();
        ASSERT_TRUE(FServer->start()) << FServer->error().toStdString();
        qputenv("PULSE_SERVER", FServer->address().toLocal8Bit());
        FRecorder = std::make_unique<SoundRecorder>(FServer->address());
        ASSERT_TRUE(FRecorder->start()) << FRecorder->error().toStdString();
    }

    // A cue as the program plays it, with this test's sounds folder and switch.
    void play(const QString& file) { PlayWav(player(), SoundsPath, SoundsEnabled, file); }

    TSoundPlayer& player() {
        if (!FPlayer)
            FPlayer = CreateSystemSoundPlayer();
        return *FPlayer;
    }

    static QString shippedSounds() {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/Sounds/");
    }

    TempDir FClient;
    std::unique_ptr<SoundServer> FServer;
    std::unique_ptr<SoundRecorder> FRecorder;
    std::unique_ptr<TSoundPlayer> FPlayer;
    QString SoundsPath;
    bool SoundsEnabled = true;
};

TEST_F(SoundCues, ShippedCuesBesideTheProgramSoundShort) {
    startServer();
    SoundsPath = shippedSounds();
    for (const char* cue : {"Found.wav", "NotFound.wav"}) {
        SCOPED_TRACE(cue);
        FRecorder->clear();
        play(QString::fromLatin1(cue));
        ASSERT_TRUE(FRecorder->recordUntilSound(10000)) << "the cue was not heard";
        ASSERT_TRUE(FRecorder->recordSeconds(1.0));
        const SoundSpan span = findSound(FRecorder->samples());
        EXPECT_GE(span.seconds(), 0.1);
        EXPECT_LE(span.seconds(), 0.5); // the files last under 0.3 s
    }
}

TEST_F(SoundCues, NextCallStopsTheCueStillPlaying) {
    // A three-second low tone is playing when the next call comes; a short high tone
    // is what the next call may start.
    constexpr double longTone = 300, shortTone = 1500;
    TempDir sounds;
    ASSERT_TRUE(writeToneWav(sounds.path(QStringLiteral("Long.wav")), longTone, 3.0));
    ASSERT_TRUE(writeToneWav(sounds.path(QStringLiteral("Short.wav")), shortTone, 0.25));
    SoundsPath = sounds.folder();

    struct Case {
        const char* name;
        const char* file;
        bool enabled;
        bool nextHeard;
    };
    const Case cases[] = {
        {"the next cue", "Short.wav", true, true},
        {"sounds switched off", "Short.wav", false, false},
        {"a missing cue file", "Missing.wav", true, false},
    };
    startServer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundsEnabled = true;
        FRecorder->clear();
        play(QStringLiteral("Long.wav"));
        ASSERT_TRUE(FRecorder->recordUntilSound(10000)) << "the first cue was not heard";
        ASSERT_TRUE(FRecorder->recordSeconds(0.2));

        SoundsEnabled = c.enabled;
        play(QString::fromLatin1(c.file));
        ASSERT_TRUE(FRecorder->recordSeconds(3.5));

        const auto& samples = FRecorder->samples();
        const SoundSpan span = findSound(samples);
        EXPECT_LT(span.seconds(), 1.5) << "the first cue was not cut off";
        const std::size_t tail = span.last - SoundRecorder::Rate / 10;
        if (c.nextHeard) {
            EXPECT_NEAR(pitchOf(samples, tail, span.last), shortTone, 200);
        } else {
            EXPECT_NEAR(pitchOf(samples, span.first, span.last), longTone, 60);
        }
    }
}

TEST_F(SoundCues, WithoutSoundServerNothingHappensQuickly) {
    SoundsPath = shippedSounds();
    QElapsedTimer timer;
    timer.start();
    for (const char* cue : {"Found.wav", "NotFound.wav", "Found.wav"})
        play(QString::fromLatin1(cue));
    EXPECT_LT(timer.elapsed(), 5000); // a sanity bound; it takes milliseconds
}

TEST_F(SoundCues, SoundServerStartedLaterIsUsedByTheNextCue) {
    SoundsPath = shippedSounds();
    play(QStringLiteral("Found.wav")); // no server yet
    startServer();
    play(QStringLiteral("Found.wav"));
    EXPECT_TRUE(FRecorder->recordUntilSound(10000)) << "the cue was not heard";
}

} // namespace
