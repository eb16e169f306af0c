/*
 * Runs a PulseAudio daemon in a temporary folder, records what its null sink plays and measures
 * the recording. A server has to be started before a recorder can attach to cue_sink.monitor at
 * its address. All audio arrives through readMore, which turns parec's bytes into samples;
 * recordSeconds and recordUntilSound call it until they have what they want. findSound and pitchOf
 * then work on the samples by index, and writeToneWav makes input files with a known pitch.
 */
#include "SoundServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <cmath>
#include <numbers>

namespace {

// Generous: the machines that run the tests are often busy.
constexpr int StartTimeoutMs = 30000;

// The daemon's socket argument, address() and the check in start() must name the same path, so
// they take it from here.
QString socketPath(const TempDir& home) {
    return home.path(QStringLiteral("pulse.sock"));
}

// Runs a PulseAudio command-line client against the server; its output, or a null
// string when it failed.
QString runClient(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // This wait also fails when the program could not be started, so a missing pactl gives a null
    // string too.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The sink's present latency in microseconds, or -1 when it cannot be read.
long long sinkLatencyUsec(const QString& server) {
    const QString sinks =
        runClient(QStringLiteral("pactl"),
                  {QStringLiteral("-s"), server, QStringLiteral("list"), QStringLiteral("sinks")});
    // The first match counts, which is enough because the server loads a single sink. "Latency:
    // 15000 usec" gives 15000; the null string of a failed pactl does not match and gives -1.
    static const QRegularExpression latency(QStringLiteral("Latency: (\\d+) usec"));
    const QRegularExpressionMatch match = latency.match(sinks);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

void stopProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    // Ask first, so that the program can shut down by itself, and kill it only after five seconds.
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

SoundServer::SoundServer() {
    // Into a file, not a pipe: an unread pipe that fills up would stall the daemon.
    FDaemon.setProcessChannelMode(QProcess::MergedChannels);
    FDaemon.setStandardOutputFile(FHome.path(QStringLiteral("pulseaudio.log")));
}

// Reads the file that receives the daemon's output and error messages; empty when it cannot be
// read.
QString SoundServer::log() const {
    return QString::fromLocal8Bit(readFileBytes(FHome.path(QStringLiteral("pulseaudio.log"))));
}

SoundServer::~SoundServer() {
    // Members are destroyed after this body, so the daemon is stopped while FHome, which holds its
    // socket and log, still exists.
    stopProcess(FDaemon);
}

QString SoundServer::address() const {
    return QStringLiteral("unix:") + socketPath(FHome);
}

bool SoundServer::start() {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (daemon.isEmpty()) {
        FError = QStringLiteral("pulseaudio is not installed (scripts/install-deps.sh)");
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), FHome.folder());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), FHome.folder());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), FHome.path(QStringLiteral("config")));
    // The test process may have set PULSE_SERVER for its own sound client; the daemon must not
    // inherit that.
    env.remove(QStringLiteral("PULSE_SERVER"));
    env.remove(QStringLiteral("DISPLAY"));
    FDaemon.setProcessEnvironment(env);
    // Root is allowed without --system; --disallow-exit keeps a client from ending it.
    FDaemon.start(daemon, {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                           QStringLiteral("-n"), QStringLiteral("--use-pid-file=no"),
                           QStringLiteral("--disallow-exit"), QStringLiteral("--log-target=stderr"),
                           QStringLiteral("--load=module-null-sink sink_name=cue_sink"),
                           QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 "
                                          "socket=") +
                               socketPath(FHome)});
    if (!FDaemon.waitForStarted(StartTimeoutMs)) {
        FError = QStringLiteral("pulseaudio did not start: ") + FDaemon.errorString();
        return false;
    }
    const QDeadlineTimer deadline(StartTimeoutMs);
    while (!deadline.hasExpired()) {
        if (FDaemon.state() == QProcess::NotRunning) {
            FError = QStringLiteral("pulseaudio ended: ") + log();
            return false;
        }
        // A started process is not yet a listening one. Looking for the socket first saves
        // launching pactl in vain, and only its answer proves that the daemon serves clients.
        if (QFileInfo::exists(socketPath(FHome)) &&
            !runClient(QStringLiteral("pactl"),
                       {QStringLiteral("-s"), address(), QStringLiteral("info")})
                 .isNull())
            return true;
        QThread::msleep(50);
    }
    FError = QStringLiteral("pulseaudio did not answer: ") + log();
    return false;
}

SoundRecorder::SoundRecorder(QString AServer) : FServer(std::move(AServer)) {
    FRecorder.setStandardErrorFile(QProcess::nullDevice());
}

SoundRecorder::~SoundRecorder() {
    stopProcess(FRecorder);
}

bool SoundRecorder::start() {
    // readMore expects exactly this format: no header, two bytes per sample with the low byte
    // first, one channel. Change both together.
    FRecorder.start(QStringLiteral("parec"),
                    {QStringLiteral("-s"), FServer, QStringLiteral("-d"),
                     QStringLiteral("cue_sink.monitor"), QStringLiteral("--raw"),
                     QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(Rate),
                     QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20")});
    if (!FRecorder.waitForStarted(StartTimeoutMs)) {
        FError = QStringLiteral("parec did not start: ") + FRecorder.errorString();
        return false;
    }
    // An idle null sink works in blocks of two seconds; the recorder's short latency
    // takes effect only when the block in progress ends. Until then a cue would be
    // heard late and cut off late, so wait for it.
    const QDeadlineTimer deadline(StartTimeoutMs);
    for (;;) {
        const long long latency = sinkLatencyUsec(FServer);
        // The limit is 0.1 s. A two-second block reports up to 2000000 and keeps the loop waiting,
        // as does -1 from a failed query.
        if (latency >= 0 && latency < 100000)
            break;
        if (deadline.hasExpired()) {
            FError = QStringLiteral("the sink's latency did not settle");
            return false;
        }
        // Serves as the pause between two queries and takes in what parec delivers meanwhile.
        readMore(100);
    }
    // A low latency alone does not show that samples arrive, so 4800 of them (0.3 s) are demanded
    // as proof.
    if (!recordSeconds(0.3)) {
        FError = QStringLiteral("no audio flows from the sink's monitor");
        return false;
    }
    clear();
    return true;
}

// A time-out without data is no failure: the result stays true while parec runs, so callers need a
// deadline of their own. False means that parec is not running and nothing is left to read.
bool SoundRecorder::readMore(int timeoutMs) {
    if (!FRecorder.waitForReadyRead(timeoutMs) && FRecorder.bytesAvailable() == 0)
        return FRecorder.state() == QProcess::Running;
    FPending += FRecorder.readAllStandardOutput();
    // Of five pending bytes, four become two samples and the fifth waits for its other half.
    // Dropping it would misalign everything after it.
    const qsizetype whole = FPending.size() / 2;
    for (qsizetype i = 0; i < whole; ++i) {
        // Unsigned bytes keep a low byte of 0x80 or more from spilling its sign into the high
        // half. The bytes 0x18 0xFC give 0xFC18, which is -1000.
        const auto lo = std::uint8_t(FPending[2 * i]);
        const auto hi = std::uint8_t(FPending[2 * i + 1]);
        FSamples.push_back(std::int16_t(std::uint16_t(lo | (hi << 8))));
    }
    FPending.remove(0, whole * 2);
    return true;
}

bool SoundRecorder::recordSeconds(double seconds) {
    // Counts audio on top of what is already recorded, not elapsed time; the deadline only guards
    // against a stalled stream.
    const std::size_t wanted = FSamples.size() + std::size_t(seconds * Rate);
    const QDeadlineTimer deadline(StartTimeoutMs + int(seconds * 1000));
    while (FSamples.size() < wanted) {
        if (deadline.hasExpired() || !readMore(200))
            return false;
    }
    return true;
}

bool SoundRecorder::recordUntilSound(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    // Marks how far earlier rounds have searched, so each round looks at new samples only. Sound
    // recorded before the call counts as well, so clear() first when waiting for a new one.
    std::size_t checked = 0;
    while (!deadline.hasExpired()) {
        if (findSound(FSamples, checked).found)
            return true;
        checked = FSamples.size();
        if (!readMore(100))
            return false;
    }
    // The last read before the deadline has not been searched yet.
    return findSound(FSamples, checked).found;
}

void SoundRecorder::clear() {
    // FPending stays: the other half of its sample is still to come, and without it low and high
    // bytes would be swapped from then on.
    FSamples.clear();
}

// The indices count from the start of the vector, not from the given offset. Quiet samples do not
// end a span, so two sounds with a pause between them form one.
SoundSpan findSound(const std::vector<std::int16_t>& samples, std::size_t from) {
    SoundSpan span;
    for (std::size_t i = from; i < samples.size(); ++i) {
        if (std::abs(int(samples[i])) < Threshold)
            continue;
        if (!span.found)
            span.first = i;
        span.found = true;
        span.last = i;
    }
    return span;
}

double pitchOf(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
    int crossings = 0;
    for (std::size_t i = from + 1; i < to && i < samples.size(); ++i) {
        if ((samples[i - 1] < 0) != (samples[i] < 0))
            ++crossings;
    }
    const double seconds = double(to - from) / SoundRecorder::Rate;
    // A tone crosses zero twice per period: 300 crossings in 1600 samples (0.1 s) give 1500 Hz. An
    // empty stretch gives 0.
    return seconds > 0 ? crossings / 2.0 / seconds : 0;
}

bool writeToneWav(const QString& path, double frequency, double seconds) {
    constexpr int rate = 44100;
    const auto count = std::uint32_t(seconds * rate);
    QByteArray data;
    auto put16 = [&data](std::uint16_t v) {
        data.append(char(v & 0xFF));
        data.append(char(v >> 8));
    };
    auto put32 = [&put16](std::uint32_t v) {
        put16(std::uint16_t(v & 0xFFFF));
        put16(std::uint16_t(v >> 16));
    };
    data.append("RIFF");
    // The size covers what follows this field: 36 more header bytes and two per sample. A tone of
    // 0.25 s has 11025 samples, so 22086 here and 22050 for the data.
    put32(36 + count * 2);
    data.append("WAVEfmt ");
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    data.append("data");
    put32(count * 2);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Half of full scale peaks near 16383, far above Threshold.
        const double value = 0.5 * std::sin(2 * std::numbers::pi * frequency * i / rate);
        put16(std::uint16_t(std::int16_t(value * 32767)));
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}
