// Searches a data file from the command line, with the program's own loading and search.
#include "data/DatendateiC.h"
#include "search/SuchThreadC.h"

#include <QCoreApplication>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <string>

using namespace Kelvaro;

namespace {

const char* const Hilfe =
    "Aufruf: kelvaro-suche [--exakt] [--dateireihenfolge] [--anzahl] [--zeit] DATEI [SUCHTEXT "
    "...]\n"
    "\n"
    "Sucht in der Datendatei DATEI alle Eintr\xC3\xA4ge, die jedes Wort des Suchtextes enthalten,\n"
    "und gibt sie als UTF-8 aus, einen Eintrag je Zeile. Ein klein geschriebenes Wort findet\n"
    "jede Schreibweise, ein Wort mit Gro\xC3\x9F"
    "buchstaben nur genau diese.\n"
    "\n"
    "  --exakt             jedes Wort genau so, wie es geschrieben ist (wie Umschalt+Eingabe)\n"
    "  --dateireihenfolge  Treffer in der Reihenfolge der Datei statt sortiert\n"
    "  --anzahl            nur die Anzahl der Treffer ausgeben\n"
    "  --zeit              Lade- und Suchzeit auf der Fehlerausgabe melden\n"
    "  --help              diese Hilfe\n"
    "\n"
    "Ohne Suchtext werden alle Eintr\xC3\xA4ge ausgegeben.\n"
    "R\xC3\xBC"
    "ckgabewert: 0 bei Treffern, 1 ohne Treffer, 2 bei einem Fehler.\n";

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bool exakt = false, dateireihenfolge = false, anzahl = false, zeit = false;
    QString datei;
    QStringList suchworte;
    bool optionsDone = false;
    for (const QString& arg : app.arguments().mid(1)) {
        if (!optionsDone && arg == "--help") {
            std::fputs(Hilfe, stdout);
            return 0;
        } else if (!optionsDone && arg == "--exakt") {
            exakt = true;
        } else if (!optionsDone && arg == "--dateireihenfolge") {
            dateireihenfolge = true;
        } else if (!optionsDone && arg == "--anzahl") {
            anzahl = true;
        } else if (!optionsDone && arg == "--zeit") {
            zeit = true;
        } else if (!optionsDone && arg == "--") {
            optionsDone = true;
        } else if (!optionsDone && arg.startsWith("--")) {
            std::fprintf(stderr, "Unbekannte Option \"%s\".\n\n%s", qPrintable(arg), Hilfe);
            return 2;
        } else if (datei.isEmpty()) {
            datei = arg;
        } else {
            suchworte << arg;
        }
    }
    if (datei.isEmpty()) {
        std::fputs(Hilfe, stderr);
        return 2;
    }

    const auto loadStart = std::chrono::steady_clock::now();
    TDatendatei d;
    if (!d.LoadFile(datei)) {
        std::fprintf(stderr, "%s\n", d.LastErrorString.toUtf8().constData());
        return 2;
    }
    const double loadMs = msSince(loadStart);

    const TDatensatzDynArray list = d.GetList(!dateireihenfolge);
    const QString text = suchworte.join(u' ').trimmed();
    const auto searchStart = std::chrono::steady_clock::now();
    TSuchThread search(text, list);
    search.WaitFor();
    const double searchMs = msSince(searchStart);
    const TIndexList& hits = exakt ? search.IndexListCaseSensitive() : search.IndexListIgnoreCase();

    if (zeit)
        std::fprintf(stderr, "Laden: %.1f ms\nSuche: %.1f ms\n", loadMs, searchMs);
    if (anzahl) {
        std::printf("%d\n", hits.size());
    } else {
        std::string out;
        for (std::int32_t i = 0; i < hits.size(); ++i) {
            out.append(list.textCaseSensitive(hits[i]));
            out.push_back('\n');
            if (out.size() > (1 << 20)) {
                std::fwrite(out.data(), 1, out.size(), stdout);
                out.clear();
            }
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
    }
    return hits.empty() ? 1 : 0;
}
