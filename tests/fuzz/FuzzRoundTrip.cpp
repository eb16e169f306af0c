// Load, save, load on any bytes as a data file: a file that loads is saved, and the
// saved file loads with the same title and lines; a second save writes the same bytes.
#include "FuzzCheck.h"

#include "data/DatendateiC.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace Kelvaro;

namespace {

// One folder for the whole run, in memory where the system offers it: every save
// flushes to disk, which on a real disk would make each run take milliseconds.
const QTemporaryDir& folder() {
    static const std::unique_ptr<QTemporaryDir> dir = [] {
        const QString shm = QStringLiteral("/dev/shm");
        const QString base = QDir(shm).exists() ? shm : QDir::tempPath();
        return std::make_unique<QTemporaryDir>(base + QStringLiteral("/kelvaro-fuzz-XXXXXX"));
    }();
    return *dir;
}

bool writeBytes(const QString& path, const std::uint8_t* data, std::size_t size) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) ==
               static_cast<qint64>(size);
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = folder().filePath(QStringLiteral("Runde.txt"));
    FUZZ_CHECK(writeBytes(path, data, size));
    TDatendatei loaded;
    if (!loaded.LoadFile(path))
        return 0;
    FUZZ_CHECK(loaded.SaveFile());
    const QByteArray first = readBytes(path);
    TDatendatei again;
    FUZZ_CHECK(again.LoadFile(path));
    FUZZ_CHECK(again.Titel() == loaded.Titel());
    FUZZ_CHECK(again.Ident(loaded));
    FUZZ_CHECK(again.Count() == loaded.Count());
    FUZZ_CHECK(again.SaveFile());
    FUZZ_CHECK(readBytes(path) == first);
    return 0;
}
