#include "data/DatenC.h"
#include "data/UndoC.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"
#include "support/Unwritable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace Kelvaro;

namespace {

// What a data file holds in memory, for comparing two states.
struct State {
    QString Filename, Titel, Lines;
    QStringList FileOrder, Sorted;
    std::int64_t FileDateTime = 0;
    bool IsUpdated = false;
    QString LastErrorString;
    friend bool operator==(const State&, const State&) = default;
};

QStringList texts(const TDatensatzDynArray& a) {
    QStringList out;
    for (int i = 0; i < a.size(); ++i)
        out << a[i].TextCaseSensitive;
    return out;
}

State stateOf(const TDatendatei& d) {
    return {d.Filename(),           d.Titel(),        d.LinesText(), texts(d.GetList(false)),
            texts(d.GetList(true)), d.FileDateTime(), d.IsUpdated,   d.LastErrorString};
}

void PrintTo(const State& s, std::ostream* os) {
    *os << s.Titel.toStdString() << " | " << s.Lines.toStdString();
}

// A data folder; `selected` is the entry text its changes record as selected.
struct Folder {
    TempDir dir;
    QString selected;
    TDaten daten;
    int pauses = 0;

    Folder(std::initializer_list<std::pair<QString, QByteArray>> files) {
        for (const auto& [name, bytes] : files)
            dir.write(name, bytes);
        EXPECT_TRUE(daten.LoadFiles(dir.folder()));
        auto policy = std::make_shared<TRetryPolicy>();
        policy->Sleep = [this](std::chrono::milliseconds) { ++pauses; };
        daten.SetRetryPolicy(policy);
    }
    void select(const QString& name) { daten.DatendateiIndex = daten.FindDatendateiIndex(name); }
    TDatendatei& current() { return daten.Datendatei(); }
};

} // namespace

TEST(Undo, EmptyHistoryHasTheEmptyStepAndNothingToTakeBack) {
    Folder f{{"a.txt", "A\r\neins\r\n"}};
    f.select("a.txt");
    EXPECT_FALSE(f.daten.CanUndo());
    const TUndoDaten last = f.daten.LastUndo();
    EXPECT_EQ(last.Datendatei, nullptr);
    EXPECT_EQ(last.SelectedText, "");
    EXPECT_EQ(last.Option, uoNone);
    EXPECT_FALSE(f.daten.UndoGet());
    EXPECT_EQ(f.dir.read("a.txt"), QByteArray("A\r\neins\r\n"));
    EXPECT_FALSE(QFile::exists(f.dir.path("a.bak")));
}

// Every change is recorded before it is made and saved after it; taking the steps back
// one by one brings memory and disk back through the same states, newest first, and
// each ".bak" holds the file as it was just before that undo.
TEST(Undo, StepsAreTakenBackNewestFirstInMemoryAndOnDisk) {
    struct Edit {
        TUndoOptions option;
        QString selected;
        std::function<bool(TDatendatei&)> change;
    };
    const Edit edits[] = {
        {uoEdit, "Anna 030 1", [](TDatendatei& d) { return d.Change("Anna 030 1", "Anna 030 2"); }},
        {uoEdit, "Anna 030 2", [](TDatendatei& d) { return d.Change("anna 030 2", "Anna 040 3"); }},
        {uoEdit, "", [](TDatendatei& d) { return d.Change("Anna 040 3", "Anna 089 4"); }},
        {uoNew, "", [](TDatendatei& d) { return d.New("  Cäcilie 0711  "); }},
        {uoDelete, "Bernd 02", [](TDatendatei& d) { return d.Delete("Bernd 02"); }},
        {uoTitel, "", [](TDatendatei& d) { return !d.SetTitel("Adressen", false); }},
    };
    Folder f{{"Telefon.txt", "Telefon\r\nAnna 030 1\r\n\r\nBernd 02\r\n"},
             {"Andere.txt", "Andere\r\nx\r\n"}};
    f.select("Telefon.txt");
    TDatendatei& d = f.current();

    QList<State> states;
    QList<QByteArray> files;
    for (const Edit& edit : edits) {
        states << stateOf(d);
        files << f.dir.read("Telefon.txt");
        f.selected = edit.selected;
        f.daten.UndoSet(edit.option, d, f.selected);
        ASSERT_TRUE(edit.change(d));
        ASSERT_TRUE(d.SaveFile());
    }
    ASSERT_EQ(f.daten.Undo().Count(), std::size(edits));

    for (int i = int(std::size(edits)) - 1; i >= 0; --i) {
        const QByteArray before = f.dir.read("Telefon.txt");
        const TUndoDaten last = f.daten.LastUndo();
        EXPECT_EQ(last.Option, edits[i].option);
        EXPECT_EQ(last.SelectedText, edits[i].selected);
        ASSERT_TRUE(f.daten.UndoGet()) << i;
        State restored = stateOf(d);
        State expected = states[i];
        expected.FileDateTime = restored.FileDateTime; // the undo's own save
        EXPECT_EQ(restored, expected) << i;
        EXPECT_EQ(restored.FileDateTime, DurableFile::ModificationTime(f.dir.path("Telefon.txt")));
        EXPECT_EQ(f.dir.read("Telefon.txt"), files[i]) << i;
        EXPECT_EQ(f.dir.read("Telefon.bak"), before) << i;
    }
    EXPECT_EQ(f.dir.read("Telefon.txt"), QByteArray("Telefon\r\nAnna 030 1\r\n\r\nBernd 02\r\n"));
    EXPECT_FALSE(f.daten.CanUndo());
    EXPECT_FALSE(f.daten.UndoGet());
    EXPECT_EQ(f.dir.read("Andere.txt"), QByteArray("Andere\r\nx\r\n"));
    EXPECT_EQ(f.pauses, 0);
}

// The history belongs to one data file: a step of another one replaces it, and an
// undo while another data file is current takes nothing back.
TEST(Undo, HistoryBelongsToOneDataFile) {
    Folder f{{"a.txt", "A\r\neins\r\n"}, {"b.txt", "B\r\nzwei\r\n"}};
    TDatendatei& a = *f.daten.FindDatendatei("a.txt");
    TDatendatei& b = *f.daten.FindDatendatei("b.txt");
    f.daten.UndoSet(uoEdit, a, f.selected);
    f.daten.UndoSet(uoNew, a, f.selected);
    EXPECT_EQ(f.daten.Undo().Count(), 2);

    // Switched to b without clearing: a's steps do not apply to it.
    f.select("b.txt");
    ASSERT_TRUE(b.Change("zwei", "drei"));
    EXPECT_FALSE(f.daten.UndoGet());
    EXPECT_EQ(b.LinesText(), "drei\r\n");
    EXPECT_EQ(f.daten.Undo().Count(), 2);
    f.daten.DatendateiIndex = -1;
    EXPECT_FALSE(f.daten.UndoGet());

    f.daten.UndoSet(uoDelete, b, f.selected);
    EXPECT_EQ(f.daten.Undo().Count(), 1);
    EXPECT_EQ(f.daten.Undo().DatendateiFilename(), f.dir.path("b.txt"));
    EXPECT_EQ(f.daten.LastUndo().Option, uoDelete);
    EXPECT_EQ(f.daten.LastUndo().Datendatei->Titel(), "B");

    // Switching the current data file clears the history, and so does loading the folder.
    f.daten.ClearUndo();
    EXPECT_FALSE(f.daten.CanUndo());
    EXPECT_EQ(f.daten.Undo().DatendateiFilename(), "");
    f.daten.UndoSet(uoEdit, b, f.selected);
    ASSERT_TRUE(f.daten.LoadFiles(f.dir.folder()));
    EXPECT_FALSE(f.daten.CanUndo());
}

// File names of the same data file are compared ignoring the case of A to Z only.
TEST(Undo, StepOfAnotherFileNameEmptiesTheHistory) {
    struct Case {
        QString first, second;
        int steps;
    };
    const Case cases[] = {
        {"telefon.txt", "telefon.txt", 2},
        {"telefon.txt", "TELEFON.TXT", 2},
        {"telefon.txt", "adressen.txt", 1},
        {"ärzte.txt", "Ärzte.txt", 1},
    };
    for (const Case& c : cases) {
        TempDir dir;
        TDatendatei first(dir.write(c.first, "Eins\r\n"));
        TDatendatei second(dir.write(c.second, "Zwei\r\n"));
        TUndo undo;
        undo.Add(uoEdit, first, "x");
        undo.Add(uoNew, second, "y");
        EXPECT_EQ(undo.Count(), c.steps) << c.first.toStdString() << c.second.toStdString();
        EXPECT_EQ(undo.Last().Datendatei->Titel(), "Zwei");
        EXPECT_EQ(undo.Get(0).SelectedText, c.steps == 2 ? "x" : "y");
    }
}

// The snapshot is a copy: the data file's later changes do not reach it.
TEST(Undo, SnapshotKeepsTheStateItWasTakenIn) {
    TempDir dir;
    TDatendatei d(dir.write("a.txt", "A\r\neins\r\nzwei\r\n"));
    TUndo undo;
    undo.Add(uoDelete, d, "eins");
    ASSERT_TRUE(d.Delete("eins"));
    ASSERT_TRUE(d.SetTitel("B", true));
    const TDatendatei& s = *undo.Last().Datendatei;
    EXPECT_EQ(s.Titel(), "A");
    EXPECT_EQ(s.LinesText(), "eins\r\nzwei\r\n");
    EXPECT_EQ(texts(s.GetList(true)), QStringList({"eins", "zwei"}));
    EXPECT_EQ(s.Filename(), d.Filename());
}

// A save that fails after every attempt leaves the data file in memory, its file and
// the history exactly as they were; the same step succeeds once the file is writable.
TEST(Undo, FailedSaveChangesNothingAndKeepsTheStep) {
    const QString kinds[] = {"Telefon.txt", "Telefon.bak"};
    for (const QString& locked : kinds) {
        Folder f{{"Telefon.txt", "Telefon\r\nAnna\r\n"}, {"Telefon.bak", "alt\r\n"}};
        f.select("Telefon.txt");
        TDatendatei& d = f.current();
        f.selected = "Anna";
        f.daten.UndoSet(uoEdit, d, f.selected);
        ASSERT_TRUE(d.Change("Anna", "Berta"));
        ASSERT_TRUE(d.SaveFile());
        d.IsUpdated = true;
        const State before = stateOf(d);
        const QByteArray file = f.dir.read("Telefon.txt");
        const QByteArray bak = f.dir.read("Telefon.bak");
        const TDatendatei* snapshot = f.daten.LastUndo().Datendatei;
        {
            Unwritable lock(f.dir.path(locked));
            if (!lock.active())
                GTEST_SKIP() << "cannot make a file unwritable here";
            EXPECT_FALSE(f.daten.UndoGet());
            EXPECT_EQ(f.pauses, 100) << locked.toStdString(); // 101 attempts, as every save
            EXPECT_EQ(stateOf(d), before);
            EXPECT_EQ(f.dir.read("Telefon.txt"), file);
            if (locked == "Telefon.bak") {
                EXPECT_EQ(f.dir.read("Telefon.bak"), bak);
            }
            EXPECT_EQ(f.daten.Undo().Count(), 1);
            EXPECT_EQ(f.daten.LastUndo().Datendatei, snapshot);
            EXPECT_EQ(f.daten.LastUndo().SelectedText, "Anna");
        }
        ASSERT_TRUE(f.daten.UndoGet());
        EXPECT_EQ(d.LinesText(), "Anna\r\n");
        EXPECT_FALSE(d.IsUpdated);
        EXPECT_EQ(f.dir.read("Telefon.txt"), QByteArray("Telefon\r\nAnna\r\n"));
        EXPECT_EQ(f.dir.read("Telefon.bak"), file);
    }
}

// Past its budget the history drops its oldest steps, never the newest.
TEST(Undo, BudgetDropsOldestStepsButKeepsTheNewest) {
    TempDir dir;
    TDatendatei d(dir.write("a.txt", "A\r\neins\r\n"));
    TUndo tiny(0);
    for (int i = 0; i < 3; ++i) {
        tiny.Add(uoNew, d, QString::number(i));
        ASSERT_TRUE(d.New(QStringLiteral("neu %1").arg(i)));
    }
    ASSERT_EQ(tiny.Count(), 1);
    EXPECT_EQ(tiny.Last().SelectedText, "2");
    EXPECT_EQ(tiny.Last().Datendatei->LinesText(), "eins\r\nneu 0\r\nneu 1\r\n");

    // Room for the first step and about two and a half more: the oldest go first.
    QByteArray bytes = "B\r\n";
    for (int i = 0; i < 1000; ++i)
        bytes += "Eintrag " + QByteArray::number(i) + "\r\n";
    TDatendatei big(dir.write("b.txt", bytes));
    const auto edit = [&big](int i) {
        return big.Change(QStringLiteral("Eintrag %1").arg(i), QStringLiteral("Zeile %1").arg(i));
    };
    TUndo measure(TUndo::DefaultBudgetBytes);
    measure.Add(uoEdit, big, "");
    const std::size_t first = measure.HeldBytes();
    ASSERT_TRUE(edit(0));
    measure.Add(uoEdit, big, "");
    const std::size_t step = measure.HeldBytes() - first;

    TUndo bounded(first + step * 5 / 2);
    for (int i = 1; i <= 10; ++i) {
        bounded.Add(uoEdit, big, QString::number(i));
        ASSERT_TRUE(edit(i));
        if (bounded.Count() > 1) {
            EXPECT_LE(bounded.HeldBytes(), bounded.BudgetBytes());
        }
    }
    EXPECT_GE(bounded.Count(), 2);
    EXPECT_LE(bounded.Count(), 3);
    for (int k = 0; k < bounded.Count(); ++k)
        EXPECT_EQ(bounded.Get(k).SelectedText, QString::number(11 - bounded.Count() + k));
}

// A data file of ten thousand entries keeps a thousand steps of every kind of edit.
TEST(Undo, ThousandStepsOfTenThousandEntriesAreKept) {
    TempDir dir;
    QByteArray bytes = "Liste\r\n";
    for (int i = 0; i < 10000; ++i)
        bytes += QStringLiteral("Müller, Eintrag Nummer %1, Hauptstraße %2\r\n")
                     .arg(i)
                     .arg(i % 97)
                     .toLatin1();
    Folder f{{"Liste.txt", bytes}};
    f.select("Liste.txt");
    TDatendatei& d = f.current();
    ASSERT_EQ(d.Count(), 10000);
    for (int i = 0; i < 1000; ++i) {
        const QString text = d.GetList(false)[i * 7 % d.Count()].TextCaseSensitive;
        switch (i % 3) {
        case 0:
            f.daten.UndoSet(uoEdit, d, f.selected);
            ASSERT_TRUE(d.Change(text, text + QStringLiteral(" geändert %1").arg(i)));
            break;
        case 1:
            f.daten.UndoSet(uoNew, d, f.selected);
            ASSERT_TRUE(d.New(QStringLiteral("Neuer Eintrag %1").arg(i)));
            break;
        default:
            f.daten.UndoSet(uoDelete, d, f.selected);
            ASSERT_TRUE(d.Delete(text));
            break;
        }
    }
    EXPECT_EQ(f.daten.Undo().Count(), 1000);
    EXPECT_LE(f.daten.Undo().HeldBytes(), f.daten.Undo().BudgetBytes());
    EXPECT_EQ(f.daten.Undo().Get(0).Datendatei->Count(), 10000);
}
