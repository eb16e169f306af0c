/*
 * Builds a synthetic address list in memory and writes it to disk in blocks of about 1 MiB. One
 * random generator, started from the seed, drives everything: each line first draws a number from
 * 0 to 999, which decides between a blank line, an upper-case copy of the last fresh entry and a
 * fresh entry put together from the tables. The tables hold Windows-1252 bytes that reach the file
 * unconverted. Because all draws share one sequence, adding or removing a draw, or changing a
 * table's length, changes what a given seed produces.
 */
#include "DataGenerator.h"

#include <QFile>

#include <array>
#include <random>
#include <string>

namespace Kelvaro {
namespace {

// Texts are written in Windows-1252: "\xFC" is ü, "\xDF" ß, "\xE4" ä, "\xF6" ö.
constexpr std::array Nachnamen = {"M\xFCller",
                                  "Schmidt",
                                  "Schneider",
                                  "Fischer",
                                  "Weber",
                                  "Meyer",
                                  "Wagner",
                                  "Becker",
                                  "Schulz",
                                  "Hoffmann",
                                  "Sch\xE4"
                                  "fer",
                                  "Koch",
                                  "Bauer",
                                  "Richter",
                                  "Klein",
                                  "Wolf",
                                  "Schr\xF6"
                                  "der",
                                  "Neumann",
                                  "Schwarz",
                                  "Zimmermann",
                                  "Braun",
                                  "Kr\xFCger",
                                  "Hofmann",
                                  "Hartmann",
                                  "Lange",
                                  "Schmitt",
                                  "Werner",
                                  "Schmitz",
                                  "Krause",
                                  "Meier",
                                  "Lehmann",
                                  "Schmid",
                                  "Schulze",
                                  "Maier",
                                  "K\xF6hler",
                                  "Herrmann",
                                  "K\xF6nig",
                                  "Walter",
                                  "Mayer",
                                  "Huber",
                                  "Kaiser",
                                  "Fuchs",
                                  "Peters",
                                  "Lang",
                                  "Scholz",
                                  "M\xF6ller",
                                  "Wei\xDF",
                                  "Jung",
                                  "Hahn",
                                  "Schubert",
                                  "Vogel",
                                  "Friedrich",
                                  "Keller",
                                  "G\xFCnther",
                                  "Frank",
                                  "Berger",
                                  "Winkler",
                                  "Roth",
                                  "Beck",
                                  "Lorenz",
                                  "Baumann",
                                  "Franke",
                                  "Albrecht",
                                  "Schuster",
                                  "Simon",
                                  "Ludwig",
                                  "B\xF6hm",
                                  "Winter",
                                  "Kraus",
                                  "Martin",
                                  "Schumacher",
                                  "Kr\xE4mer",
                                  "Vogt",
                                  "Stein",
                                  "J\xE4ger",
                                  "Otto",
                                  "Sommer",
                                  "Gro\xDF",
                                  "Seidel",
                                  "Heinrich",
                                  "Brandt",
                                  "Haas",
                                  "Schreiber",
                                  "Graf",
                                  "Dietrich",
                                  "Ziegler",
                                  "Kuhn",
                                  "K\xFChn",
                                  "Pohl",
                                  "Engel",
                                  "Horn",
                                  "Busch",
                                  "Bergmann",
                                  "Thomas",
                                  "Voigt",
                                  "Sauer",
                                  "Arnold",
                                  "Wolff",
                                  "Pfeiffer"};
// The array takes its element type, const char*, and its length from the initialisers, so a name
// can be added with no count to update; pick reads the length through size(). A name listed twice
// would simply be drawn twice as often.
constexpr std::array Vornamen = {
    "Hans",   "Peter",   "Klaus",   "Wolfgang", "J\xFCrgen", "Dieter",   "Uwe",       "G\xFCnter",
    "Horst",  "Frank",   "Stefan",  "Thomas",   "Michael",   "Andreas",  "Bernd",     "Ursula",
    "Monika", "Petra",   "Sabine",  "Renate",   "Helga",     "Karin",    "Brigitte",  "Ingrid",
    "Erika",  "Andrea",  "Gisela",  "Claudia",  "Susanne",   "Gabriele", "Christa",   "Birgit",
    "Heike",  "J\xF6rg", "Ren\xE9", "Anna",     "Lea",       "Lukas",    "Leon",      "Marie",
    "Sophie", "Jonas",   "Felix",   "Paul",     "Emma",      "Mia",      "Ben",       "Elias",
    "Noah",   "Lina",    "Ida",     "Greta",    "Tom",       "Jan",      "Maximilian"};
// The literals are split after \xDF because a hex escape swallows every hex digit behind it: with
// the "e" attached it would be read as the one value 0xDFE, too big for a char. The pieces are
// joined only after the escapes are resolved. A new text needs such a split wherever an escape is
// followed by a digit or a letter from a to f; "M\xFChlenweg" needs none, as h is no hex digit.
constexpr std::array Strassen = {"Hauptstra\xDF"
                                 "e",
                                 "Bahnhofstra\xDF"
                                 "e",
                                 "Schulstra\xDF"
                                 "e",
                                 "Gartenstra\xDF"
                                 "e",
                                 "Dorfstra\xDF"
                                 "e",
                                 "Bergstra\xDF"
                                 "e",
                                 "Waldstra\xDF"
                                 "e",
                                 "Lindenstra\xDF"
                                 "e",
                                 "Kirchstra\xDF"
                                 "e",
                                 "Ringstra\xDF"
                                 "e",
                                 "Am Bahndamm",
                                 "Wiesenweg",
                                 "Birkenweg",
                                 "M\xFChlenweg",
                                 "Rosenstra\xDF"
                                 "e",
                                 "Goethestra\xDF"
                                 "e",
                                 "Schillerstra\xDF"
                                 "e",
                                 "Friedhofstra\xDF"
                                 "e",
                                 "Am Sportplatz",
                                 "Feldstra\xDF"
                                 "e",
                                 "Industriestra\xDF"
                                 "e",
                                 "Blumenstra\xDF"
                                 "e",
                                 "Talstra\xDF"
                                 "e",
                                 "Buchenweg",
                                 "Eichenweg",
                                 "Jahnstra\xDF"
                                 "e",
                                 "Mozartstra\xDF"
                                 "e",
                                 "Beethovenstra\xDF"
                                 "e",
                                 "Marktplatz",
                                 "K\xF6nigsallee",
                                 "Uhlandstra\xDF"
                                 "e",
                                 "Fichtenweg",
                                 "Tannenweg",
                                 "Poststra\xDF"
                                 "e",
                                 "Kastanienallee",
                                 "Alte Bahnstra\xDF"
                                 "e",
                                 "An der Autobahn",
                                 "Br\xFC"
                                 "ckenstra\xDF"
                                 "e",
                                 "Hafenstra\xDF"
                                 "e"};
// Keeps a town's postcode and dialling code together. An entry draws one whole Ort, so the three
// values on a line belong to the same town.
struct Ort {
    const char* name;
    // Lowest postcode used for the town; an offset is added to it, hence a number. Leipzig is
    // written 4109 because a literal with a leading 0 is octal in C++, where the digit 9 is not
    // allowed. The zero comes back when the line is formatted.
    int plz;
    // Kept as text because the leading zero is part of the code and no arithmetic is done on it.
    const char* vorwahl;
};
// The type is spelled out on each element because the array deduces its element type from them,
// which bare braces would not allow.
constexpr std::array Orte = {Ort{"Berlin", 10115, "030"},
                             Ort{"Hamburg", 20095, "040"},
                             Ort{"M\xFCnchen", 80331, "089"},
                             Ort{"K\xF6ln", 50667, "0221"},
                             Ort{"Frankfurt am Main", 60311, "069"},
                             Ort{"Stuttgart", 70173, "0711"},
                             Ort{"D\xFCsseldorf", 40213, "0211"},
                             Ort{"Leipzig", 4109, "0341"},
                             Ort{"Dortmund", 44135, "0231"},
                             Ort{"Essen", 45127, "0201"},
                             Ort{"Bremen", 28195, "0421"},
                             Ort{"Dresden", 1067, "0351"},
                             Ort{"Hannover", 30159, "0511"},
                             Ort{"N\xFCrnberg", 90402, "0911"},
                             Ort{"Duisburg", 47051, "0203"},
                             Ort{"Bochum", 44787, "0234"},
                             Ort{"Wuppertal", 42103, "0202"},
                             Ort{"Bielefeld", 33602, "0521"},
                             Ort{"Bonn", 53111, "0228"},
                             Ort{"M\xFCnster", 48143, "0251"},
                             Ort{"G\xF6ttingen", 37073, "0551"},
                             Ort{"L\xFC"
                                 "beck",
                                 23552, "0451"},
                             Ort{"Gie\xDF"
                                 "en",
                                 35390, "0641"},
                             Ort{"Osnabr\xFC"
                                 "ck",
                                 49074, "0541"},
                             Ort{"Saarbr\xFC"
                                 "cken",
                                 66111, "0681"},
                             Ort{"W\xFCrzburg", 97070, "0931"},
                             Ort{"Regensburg", 93047, "0941"},
                             Ort{"Erfurt", 99084, "0361"},
                             Ort{"Rostock", 18055, "0381"},
                             Ort{"Kiel", 24103, "0431"}};

// Returns a reference into the table, not a copy. It stays valid because the tables live as long
// as the program; a temporary array passed here would leave it dangling.
template <typename A> const auto& pick(const A& a, std::mt19937& rng) {
    // Both bounds of the distribution are inclusive, hence size() - 1. The table must not be
    // empty: 0 - 1 would wrap round to the largest std::size_t.
    return a[std::uniform_int_distribution<std::size_t>(0, a.size() - 1)(rng)];
}

// Changes case byte by byte for Windows-1252, independent of any locale, so the length stays the
// same. The parameter is a copy, which leaves the caller's previous entry in its original
// spelling.
std::string upper(std::string s) {
    for (char& c : s) {
        // Where char is signed, a byte such as 0xE4 is negative and would fail the comparisons
        // with 0xE0 below.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 'a' && u <= 'z')
            c = static_cast<char>(u - 32);
        else if (u >= 0xE0 && u <= 0xFE && u != 0xF7)
            c = static_cast<char>(u - 32);
    }
    return s;
}

} // namespace

// With entries at 0 or below, the loop does not run and the file holds just the title. After a
// failed write the result is false, but the part already written stays on disk.
bool GenerateDataFile(const QString& path, std::int64_t entries, std::uint32_t seed) {
    QFile file(path);
    // Truncate drops the old content at once, so a later failure does not bring it back. Text mode
    // is left out on purpose of the line ends: Qt would otherwise turn each \n of the CR LF pairs
    // into a further CR LF on Windows.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    std::mt19937 rng(seed);
    // Thousandths in spite of the name: 0 to 999 inclusive, so one value stands for 0.1 % of the
    // lines.
    std::uniform_int_distribution<int> percent(0, 999);
    std::string out = "Telefon- und Adressliste\r\n";
    // The last fresh entry, without padding. Blank lines and copies leave it alone, so two copies
    // in a row repeat the same entry.
    std::string previous;
    for (std::int64_t i = 0; i < entries; ++i) {
        // One draw settles both the kind of line and its extras: 0 to 2 blank, 3 to 5 a copy, 6 to
        // 11 a padded fresh entry, the rest a plain fresh entry.
        const int roll = percent(rng);
        std::string line;
        if (roll < 3) {
            line = ""; // a blank line
        } else if (roll < 6 && !previous.empty()) {
            // Until a first entry exists there is nothing to copy, and a roll of 3 to 5 falls
            // through to a fresh entry instead.
            line = upper(previous); // the same entry in other letter case: a duplicate
        } else {
            const Ort& ort = pick(Orte, rng);
            char buf[256];
            // %05d restores the leading zero of eastern postcodes: Dresden's 1067 with an offset
            // of 5 gives 1072 and prints as 01072. The longest table texts together stay well
            // below the 256 bytes, and snprintf would cut off a longer line rather than overrun
            // the buffer.
            std::snprintf(buf, sizeof buf, "%s, %s, %s %d, %05d %s, Tel. %s/%d",
                          pick(Nachnamen, rng), pick(Vornamen, rng), pick(Strassen, rng),
                          std::uniform_int_distribution<int>(1, 180)(rng),
                          ort.plz + std::uniform_int_distribution<int>(0, 80)(rng), ort.name,
                          ort.vorwahl, std::uniform_int_distribution<int>(100000, 9999999)(rng));
            // Copies the text out of buf, which is then free to be reused for the mobile number.
            line = buf;
            // Half of the people have a mobile number too.
            if (roll % 2 == 0) {
                // The prefix runs from 0151 to 0179: the literal 01 followed by the two digits
                // drawn.
                std::snprintf(buf, sizeof buf, ", mobil 01%d/%d",
                              std::uniform_int_distribution<int>(51, 79)(rng),
                              std::uniform_int_distribution<int>(1000000, 9999999)(rng));
                line += buf;
            }
            // Taken before the padding below, so a copy differs from its original in letter case
            // and not also in surrounding blanks.
            previous = line;
        }
        // Only fresh entries get here with such a roll, so blank lines and copies are never
        // padded.
        if (roll >= 6 && roll < 12)
            line = "  " + line + "\t "; // untrimmed
        out += line;
        out += "\r\n";
        // Collecting about 1 MiB (1048576 bytes) before each write saves a call per line and keeps
        // memory use level however many entries are asked for. The check follows the line end, so
        // a block always stops at a complete line.
        if (out.size() > (1 << 20)) {
            if (file.write(out.data(), static_cast<qint64>(out.size())) !=
                static_cast<qint64>(out.size()))
                return false;
            out.clear();
        }
    }
    // Writes what is left since the last full block; if nothing is left, 0 bytes written equals 0
    // wanted. The flush hands QFile's own buffer to the system, so an error at that point still
    // reaches the result instead of going unnoticed when the file closes.
    return file.write(out.data(), static_cast<qint64>(out.size())) ==
               static_cast<qint64>(out.size()) &&
           file.flush();
}

} // namespace Kelvaro
