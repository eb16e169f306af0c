// Writes a generated data file for benchmarks and trials:
//   kelvaro-gen DATEI [ANZAHL [SAAT]]
#include "DataGenerator.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args[0] == "--help") {
        std::fprintf(stderr, "Aufruf: kelvaro-gen DATEI [ANZAHL [SAAT]]\n"
                             "Schreibt eine erzeugte Telefonliste mit ANZAHL Zeilen (Standard "
                             "1000000) in Windows-1252.\n");
        // A missing file name counts as a usage error and gives 2, while a requested help text is
        // a success.
        return args.isEmpty() ? 2 : 0;
    }
    // Text that is no number parses to 0, which gives a file with just the title.
    const long long count = args.size() > 1 ? args[1].toLongLong() : 1000000;
    const unsigned seed = args.size() > 2 ? args[2].toUInt() : 1;
    // The generator reports only success or failure, so the message names the path but no cause.
    if (!Kelvaro::GenerateDataFile(args[0], count, seed)) {
        std::fprintf(stderr, "Die Datei \"%s\" konnte nicht geschrieben werden!\n",
                     qPrintable(args[0]));
        return 2;
    }
    return 0;
}
