// A second process for the data file tests:
//
//   kelvaro_data_child save-loop <data file>
//     loads the file as it is on disk, prints "loaded", then saves new versions until it
//     is killed (or after a few hundred): each has the title "Stand <n>" and "Ende <n>"
//     as its last line, after the unchanged lines the file started with.
//   kelvaro_data_child load <data file> <notes folder> <headroom MB>
//     limits its address space to what it uses now plus the headroom, then loads the
//     data file and the notes of the folder and prints each result or message.
#include "data/DatendateiC.h"
#include "data/NotizenC.h"
#include "data/SettingsC.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <cstring>
#ifndef _WIN32
#include <sys/resource.h>
#endif

using namespace Kelvaro;

namespace {

void say(const QString& text) {
    std::printf("%s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

int saveLoop(const QString& path) {
    TDatendatei d;
    if (!d.LoadFile(path)) {
        say(d.LastErrorString);
        return 2;
    }
    int n = d.Titel().section(u' ', 1, 1).toInt();
    say(QStringLiteral("loaded"));
    for (int saves = 0; saves < 500; ++saves) {
        d.SetTitel(QStringLiteral("Stand %1").arg(n + 1), false);
        d.Delete(QStringLiteral("Ende %1").arg(n));
        ++n;
        d.New(QStringLiteral("Ende %1").arg(n));
        if (!d.SaveFile()) {
            say(d.LastErrorString);
            return 3;
        }
    }
    return 0;
}

#ifdef _WIN32
// Loading with little memory is tried where the address space can be limited.
bool limitAddressSpace(long long) {
    return false;
}
#else
// The address space in use now, from the kernel's account of this process.
long long addressSpaceBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').front().toLongLong() * 1024;
    return -1;
}

// Leaves the process headroomMb more address space than it uses now.
bool limitAddressSpace(long long headroomMb) {
    const long long used = addressSpaceBytes();
    if (used < 0)
        return false;
    const rlimit limit{static_cast<rlim_t>(used + headroomMb * 1024 * 1024),
                       static_cast<rlim_t>(used + headroomMb * 1024 * 1024)};
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}
#endif

int load(const QString& path, const QString& notesFolder, long long headroomMb) {
    if (!limitAddressSpace(headroomMb))
        return 5;
    TDatendatei d;
    say(d.LoadFile(path) ? QStringLiteral("loaded") : d.LastErrorString);
    TNotizen notes;
    say(LoadNotizen(notes, notesFolder) ? QStringLiteral("notes loaded") : notes.NotizenError);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "save-loop") == 0)
        return saveLoop(QString::fromLocal8Bit(argv[2]));
    if (argc == 5 && std::strcmp(argv[1], "load") == 0)
        return load(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                    std::atoll(argv[4]));
    return 64;
}
