/*
 * Runs the command-line search program as a separate process and checks what a caller sees of it.
 * suche() starts it and returns a ToolRun; the tests write small files into a TempDir and compare
 * exit code, output and error text with fixed values. Code 1 stands for a search without hits, 2
 * for a file or option error. Times vary, so only their format is matched.
 */
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

struct ToolRun {
    int exitCode;
    QString out, err;
};

// Arguments go as a list with no shell between, so " Bahn " keeps its spaces. Decoding as UTF-8 is
// part of the check: umlauts in another encoding would not equal the expected text.
ToolRun suche(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(KELVARO_SUCHE), args);
    p.waitForFinished(30000);
    // Lines end in CR LF on Windows, as its console programs write them.
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).replace("\r\n", "\n"),
            QString::fromUtf8(p.readAllStandardError()).replace("\r\n", "\n")};
}

} // namespace

TEST(SucheTool, PrintsHitsWithExitCodes) {
    TempDir dir;
    // Windows-1252 file: the output must still be UTF-8.
    const QString file =
        dir.write("t.txt", "Telefon\r\nzug Bahnhof\r\nAutobahn\r\nM\xFCller 0123\r\nBAHN\r\n");
    struct Case {
        QStringList args;
        int exitCode;
        QString out;
    };
    // The first line, Telefon, is no entry: --anzahl without a term gives 4 for five lines. Hits
    // are sorted without regard to case unless file order is asked for. For " Bahn " the leading
    // space counts, which leaves only "zug Bahnhof", and the blank second term excludes nothing.
    const Case cases[] = {
        {{file, "bahn"}, 0, "Autobahn\nBAHN\nzug Bahnhof\n"},
        {{"--dateireihenfolge", file, "bahn"}, 0, "zug Bahnhof\nAutobahn\nBAHN\n"},
        {{"--exakt", file, "bahn"}, 0, "Autobahn\n"},
        {{"--gleichsetzen", file, "mueller"}, 0, QString::fromUtf8("Müller 0123\n")},
        {{"--gleichsetzen", "--exakt", file, "Mueller"}, 0, QString::fromUtf8("Müller 0123\n")},
        {{file, "mueller"}, 1, ""},
        {{file, QString::fromUtf8("müller"), "12"}, 0, QString::fromUtf8("Müller 0123\n")},
        {{file, " Bahn ", "  "}, 0, "zug Bahnhof\n"},
        {{"--anzahl", file, "bahn"}, 0, "3\n"},
        {{file, "xylophon"}, 1, ""},
        {{"--anzahl", file, "xylophon"}, 1, "0\n"},
        {{"--anzahl", file}, 0, "4\n"},
        // Repeating a search prints its hits once.
        {{"--wiederholen", "3", file, "bahn"}, 0, "Autobahn\nBAHN\nzug Bahnhof\n"},
    };
    for (const Case& c : cases) {
        const ToolRun r = suche(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.out, c.out) << c.args.join(' ').toStdString();
    }
}

TEST(SucheTool, ErrorsAndTimes) {
    TempDir dir;
    const ToolRun missing = suche({dir.path("fehlt.txt"), "x"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err,
              QString("Die Datendatei \"%1\" existiert nicht!\n").arg(dir.path("fehlt.txt")));

    // The length 5 is needed: without it the array would end before the first zero byte.
    const QString binary = dir.write("bin.txt", QByteArray("T\r\n\0\0", 5));
    const ToolRun unreadable = suche({binary});
    EXPECT_EQ(unreadable.exitCode, 2);
    EXPECT_EQ(unreadable.err,
              QString("Die Datendatei \"%1\" konnte nicht geladen werden!\n").arg(binary));

    EXPECT_EQ(suche({}).exitCode, 2);
    EXPECT_EQ(suche({"--unbekannt", "x"}).exitCode, 2);
    // The first list names its type because the element type is deduced from it alone.
    for (const QStringList& badCount :
         {QStringList{"--wiederholen"}, {"--wiederholen", "0"}, {"--wiederholen", "x", "d.txt"}}) {
        const ToolRun r = suche(badCount);
        EXPECT_EQ(r.exitCode, 2) << badCount.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("--wiederholen braucht eine Anzahl ab 1."))
            << r.err.toStdString();
    }
    const ToolRun help = suche({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("Aufruf: kelvaro-suche"));
    // The option and its rule on one line.
    EXPECT_TRUE(QRegularExpression(
                    QString::fromUtf8(R"(\n +--gleichsetzen +.*\(ä = ae, ß = ss, é = e\)\n)"))
                    .match(help.out)
                    .hasMatch())
        << help.out.toStdString();

    // The times go to standard error, which keeps standard output for the hits or the count. The
    // runs below read this file again.
    const ToolRun timed = suche({"--zeit", "--anzahl", dir.write("t.txt", "T\r\na\r\n"), "a"});
    EXPECT_EQ(timed.exitCode, 0);
    EXPECT_TRUE(QRegularExpression(R"(^Laden: \d+\.\d ms\nSuche: \d+\.\d ms\n$)")
                    .match(timed.err)
                    .hasMatch())
        << timed.err.toStdString();
    const ToolRun foldTimed =
        suche({"--zeit", "--anzahl", "--gleichsetzen", dir.path("t.txt"), "a"});
    EXPECT_EQ(foldTimed.exitCode, 0);
    EXPECT_TRUE(QRegularExpression(R"(^Laden: \d+\.\d ms\nGleichsetzen: \d+\.\d ms, \d+\.\d MB\n)"
                                   R"(Suche: \d+\.\d ms\n$)")
                    .match(foldTimed.err)
                    .hasMatch())
        << foldTimed.err.toStdString();
    // Four searches still give one count; the search time becomes a median with two decimals.
    const ToolRun repeated =
        suche({"--zeit", "--anzahl", "--wiederholen", "4", dir.path("t.txt"), "a"});
    EXPECT_EQ(repeated.exitCode, 0);
    EXPECT_EQ(repeated.out, "1\n");
    EXPECT_TRUE(
        QRegularExpression(
            QString::fromUtf8(
                R"(^Laden: \d+\.\d ms\nSuche: \d+\.\d\d ms \(Median aus 4 Läufen, erste \d+\.\d\d ms\)\n$)"))
            .match(repeated.err)
            .hasMatch())
        << repeated.err.toStdString();
}
