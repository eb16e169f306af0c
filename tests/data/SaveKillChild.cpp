// A program that saves a data file over and over until it is killed, as the program
// would when the machine fails in the middle of a save:
//
//   kelvaro_save_child <data file>
//
// It loads the file as it is on disk, prints "loaded", then saves new versions: each
// one has the title "Stand <n>" and "Ende <n>" as its last line, after the unchanged
// lines the file started with. It stops on its own after a few hundred saves.
#include "data/DatendateiC.h"

#include <QString>

#include <cstdio>

using namespace Kelvaro;

namespace {

void say(const QString& text) {
    std::printf("%s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 64;
    const QString path = QString::fromLocal8Bit(argv[1]);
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
