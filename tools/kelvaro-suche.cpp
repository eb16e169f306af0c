// Searches a data file from the command line, with the program's own loading and search.
#include "app/HeapPages.h"
#include "data/DatendateiC.h"
#include "search/SuchThreadC.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace Kelvaro;

namespace {

// Encoded as UTF-8, unlike the data file. Some literals are split because a hex escape would
// otherwise swallow a following letter from a to f, as in "Gro\xC3\x9F" before "buchstaben".
const char* const Hilfe =
    "Aufruf: kelvaro-suche [--exakt] [--gleichsetzen] [--dateireihenfolge] [--anzahl] [--zeit]\n"
    "                     [--wiederholen N] DATEI [SUCHTEXT ...]\n"
    "\n"
    "Sucht in der Datendatei DATEI alle Eintr\xC3\xA4ge, die jedes Wort des Suchtextes enthalten,\n"
    "und gibt sie als UTF-8 aus, einen Eintrag je Zeile. Ein klein geschriebenes Wort findet\n"
    "jede Schreibweise, ein Wort mit Gro\xC3\x9F"
    "buchstaben nur genau diese.\n"
    "\n"
    "  --exakt             jedes Wort genau so, wie es geschrieben ist (wie Umschalt+Eingabe)\n"
    "  --gleichsetzen      Schreibweisen gleichsetzen (\xC3\xA4 = ae, \xC3\x9F = ss, \xC3\xA9 = "
    "e)\n"
    "  --dateireihenfolge  Treffer in der Reihenfolge der Datei statt sortiert\n"
    "  --anzahl            nur die Anzahl der Treffer ausgeben\n"
    "  --zeit              Lade- und Suchzeit auf der Fehlerausgabe melden (mit --gleichsetzen\n"
    "                      auch Zeit und Speicher der gleichgesetzten Schreibweisen)\n"
    "  --wiederholen N     die Suche N-mal ausf\xC3\xBChren; mit --zeit wird der Median gemeldet\n"
    "                      und die Zeit der ersten Suche dazu\n"
    "  --help              diese Hilfe\n"
    "\n"
    "Ohne Suchtext werden alle Eintr\xC3\xA4ge ausgegeben.\n"
    "R\xC3\xBC"
    "ckgabewert: 0 bei Treffern, 1 ohne Treffer, 2 bei einem Fehler.\n";

// Uses the steady clock, which a change of the system time does not move, and keeps fractions of a
// millisecond.
double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The middle value; for an even count the mean of the two middle ones.
double median(std::vector<double> values) {
    // Sorts its own copy, so the caller's list stays in run order and its first element is still
    // the first search. The list must not be empty, which the check for at least one run ensures.
    // For 4, 1, 2, 3 the sorted elements 1 and 2 give (2 + 3) / 2 = 2.5.
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

// Reads the options, loads the file, prepares the list, runs the searches and only then prints.
// Results go to stdout, while times and error messages go to stderr, so piped output holds nothing
// but hits.
int main(int argc, char** argv) {
    // The heap in large pages, as in the program, so the times are the program's.
    StartWithLargeHeapPages(argv);
    QCoreApplication app(argc, argv);
    bool exakt = false, gleichsetzen = false, dateireihenfolge = false, anzahl = false,
         zeit = false;
    int wiederholen = 1;
    QString datei;
    QStringList suchworte;
    // Set by a bare "--". Everything after it is a file name or search word, so "-- liste.txt
    // --exakt" searches for the text --exakt.
    bool optionsDone = false;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (!optionsDone && arg == "--help") {
            std::fputs(Hilfe, stdout);
            return 0;
        } else if (!optionsDone && arg == "--exakt") {
            exakt = true;
        } else if (!optionsDone && arg == "--gleichsetzen") {
            gleichsetzen = true;
        } else if (!optionsDone && arg == "--dateireihenfolge") {
            dateireihenfolge = true;
        } else if (!optionsDone && arg == "--anzahl") {
            anzahl = true;
        } else if (!optionsDone && arg == "--zeit") {
            zeit = true;
        } else if (!optionsDone && arg == "--wiederholen") {
            bool ok = false;
            // Takes the next argument as the number and steps over it. If there is none, ok stays
            // false, so a missing number, a non-number and an overflow all end in the same
            // message.
            wiederholen = i + 1 < args.size() ? args[++i].toInt(&ok) : 0;
            if (!ok || wiederholen < 1) {
                std::fprintf(stderr, "--wiederholen braucht eine Anzahl ab 1.\n\n%s", Hilfe);
                return 2;
            }
        } else if (!optionsDone && arg == "--") {
            optionsDone = true;
        } else if (!optionsDone && arg.startsWith("--")) {
            std::fprintf(stderr, "Unbekannte Option \"%s\".\n\n%s", qPrintable(arg), Hilfe);
            return 2;
        } else if (datei.isEmpty()) {
            // The first argument that is no option is the file and later ones are search words;
            // options may stand before, between or after them.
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
    // Words given separately or inside one quoted argument end up as the same text. Without any,
    // it is empty.
    const QString text = suchworte.join(u' ').trimmed();
    // As the program does once a file is loaded, before the user types: the folded
    // spelling only when it is asked for.
    std::shared_ptr<const TFoldedTexts> folded;
    double foldMs = 0;
    if (gleichsetzen) {
        const auto foldStart = std::chrono::steady_clock::now();
        // Stays null without --gleichsetzen, which is also how the time report knows whether to
        // print this line. Built once and shared by all runs.
        folded = TFoldedTexts::Build(list.storePtr());
        foldMs = msSince(foldStart);
    }
    // Done before the clock starts, so its cost shows up in neither the loading nor the search
    // times.
    TSuchThread::Prepare(list);
    // Every run is a whole search as the program makes one: a new search thread that
    // starts at once, waited for to its end.
    std::vector<double> searchMs;
    TIndexList hits;
    for (int run = 0; run < wiederholen; ++run) {
        // Started before the thread is created, so the time covers its start as well as the
        // search.
        const auto searchStart = std::chrono::steady_clock::now();
        TSuchThread search(text, list, folded);
        search.WaitFor();
        searchMs.push_back(msSince(searchStart));
        // Fetched after the time is taken. Each run overwrites the hits, so the output comes from
        // the last one, while all times are kept.
        hits = exakt ? search.IndexListCaseSensitive() : search.IndexListIgnoreCase();
    }

    if (zeit) {
        std::fprintf(stderr, "Laden: %.1f ms\n", loadMs);
        if (folded)
            std::fprintf(stderr, "Gleichsetzen: %.1f ms, %.1f MB\n", foldMs,
                         static_cast<double>(folded->OwnBytes()) / 1e6);
        if (wiederholen == 1)
            std::fprintf(stderr, "Suche: %.1f ms\n", searchMs[0]);
        else
            std::fprintf(stderr, "Suche: %.2f ms (Median aus %d L\xC3\xA4ufen, erste %.2f ms)\n",
                         median(searchMs), wiederholen, searchMs[0]);
    }
    if (anzahl) {
        std::printf("%d\n", hits.size());
    } else {
        std::string out, room;
        for (std::int32_t i = 0; i < hits.size(); ++i) {
            out.append(list.textCaseSensitive(hits[i], room));
            out.push_back('\n');
            // Writes in blocks of about 1 MiB instead of once per hit; the rest follows after the
            // loop.
            if (out.size() > (1 << 20)) {
                std::fwrite(out.data(), 1, out.size(), stdout);
                out.clear();
            }
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
    }
    // Reached with --anzahl too, so a script can test for hits by the exit code alone, much as
    // with grep.
    return hits.empty() ? 1 : 0;
}
