/*
 * Checks that the result list's model shows chosen entries of a data file and follows single-line
 * changes without a new search. Each case fills a fresh model, applies one change and reads the
 * rows back through data(), as a view does.
 */
#include "UiTestSupport.h"

#include "data/DatendateiC.h"
#include "support/QtPrinters.h"
#include "ui/ErgebnisModel.h"

#include <gtest/gtest.h>

using namespace Kelvaro;

namespace {

QStringList Lines(const TErgebnisModel& model) {
    QStringList lines;
    for (int row = 0; row < model.rowCount(); ++row)
        lines << model.data(model.index(row)).toString();
    return lines;
}

} // namespace

TEST(ErgebnisModel, ShowsHitsAndTakesPatchedLines) {
    TempDir temp;
    const QString path = temp.write("Liste.txt", "Titel\r\nAnna\r\nBernd\r\nCläre\r\nDora\r\n");
    TDatendatei datei;
    ASSERT_TRUE(datei.LoadFile(path));

    const struct {
        const char* what;
        std::function<void(TErgebnisModel&)> change;
        QStringList lines;
    } cases[] = {
        {"hits in their order", [](TErgebnisModel&) {}, {"Bernd", "Cläre", "Dora"}},
        {"edited line",
         [](TErgebnisModel& m) { m.SetText(1, "Clara"); },
         {"Bernd", "Clara", "Dora"}},
        {"new line",
         [](TErgebnisModel& m) { m.AppendText("Emil"); },
         {"Bernd", "Cläre", "Dora", "Emil"}},
        {"deleted line", [](TErgebnisModel& m) { m.RemoveLine(0); }, {"Cläre", "Dora"}},
        {"edit, then delete before it",
         [](TErgebnisModel& m) {
             // Row 2 becomes row 1 after the delete and must take its edited text along.
             m.SetText(2, "Doris");
             m.RemoveLine(0);
         },
         {"Cläre", "Doris"}},
        {"rows out of range are ignored",
         [](TErgebnisModel& m) {
             // Three rows end at index 2, so 3 is the first row past the end.
             m.SetText(3, "x");
             m.RemoveLine(-1);
         },
         {"Bernd", "Cläre", "Dora"}},
        {"cleared", [](TErgebnisModel& m) { m.Clear(); }, {}},
    };
    for (const auto& c : cases) {
        TErgebnisModel model;
        // Entries count from 0 without the title, so 1, 2 and 3 leave out Anna, and row 0 is
        // Bernd. All models share datei; Cläre coming back after the edited case shows that edits
        // stay in the model.
        model.SetRows(datei.GetList(false), TIndexList::Of({1, 2, 3}));
        c.change(model);
        EXPECT_EQ(Lines(model), c.lines) << c.what;
        EXPECT_EQ(model.Count(), c.lines.size()) << c.what;
    }
}
