/*
 * Gives the benchmarks their generated input file and two figures to set against each other,
 * process memory and file size.
 */
#include "BenchSupport.h"

#include "DataGenerator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace Kelvaro::Bench {

QString DataFile(std::int64_t entries) {
    const char* env = std::getenv("KELVARO_BENCH_DIR");
    const QString dir =
        env && *env ? QString::fromLocal8Bit(env) : QStringLiteral(KELVARO_BENCH_DEFAULT_DIR);
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/generated-v2-%1.txt").arg(entries);
    if (!QFileInfo::exists(path)) {
        // Written under another name and renamed only once complete, so a run broken off midway
        // leaves nothing that the exists check above would take for a finished file.
        const QString part = path + QStringLiteral(".part");
        if (!GenerateDataFile(part, entries) || !QFile::rename(part, path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(2);
        }
    }
    return path;
}

std::int64_t ResidentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The number stands before the unit in kB: "VmRSS:  1234 kB" yields 1234, times 1024 gives
    // 1263616 bytes.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

std::int64_t FileSize(const QString& path) {
    return QFileInfo(path).size();
}

} // namespace Kelvaro::Bench
