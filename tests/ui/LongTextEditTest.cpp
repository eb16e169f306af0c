/*
 * Checks a line-indexed text and the edit field built on it. The text is compared with a plain
 * QString after random replacements, and its line index with one worked out anew by splitting. The
 * field is driven by real key events in a shown window: moving, selecting, undo, clipboard, Tab
 * and the accessibility interface that screen readers use. A last random test ties both together,
 * checking the index and stepping the caret through its line after every edit. The random seeds
 * are fixed, so a failing step comes back on the next run.
 */
#include "UiTestSupport.h"

#include "ui/LongText.h"
#include "ui/LongTextEdit.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace Kelvaro;

namespace {

// Whether the line starts of AText are those of its text.
::testing::AssertionResult LinesAreIndexed(const TLongText& AText) {
    // Splitting gives the expected lines independently of the index. An empty text is one empty
    // line, and "ab\n" is two lines, starting at 0 and 3.
    const QStringList lines = AText.Text().split(u'\n');
    if (AText.LineCount() != lines.size())
        return ::testing::AssertionFailure()
               << AText.LineCount() << " lines indexed, " << lines.size() << " in the text";
    qsizetype start = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (AText.LineStart(i) != start || AText.Line(i) != lines[i])
            return ::testing::AssertionFailure()
                   << "line " << i << " starts at " << AText.LineStart(i) << ", not " << start;
        if (AText.LineOf(start) != i || AText.LineOf(start + lines[i].size()) != i)
            return ::testing::AssertionFailure() << "the positions of line " << i;
        // A value that is too large passes, so the longest line may be an upper bound; one that is
        // too small fails.
        if (AText.LongestLine() < lines[i].size())
            return ::testing::AssertionFailure() << "line " << i << " is longer than the longest";
        // One more for the line break.
        start += lines[i].size() + 1;
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(LongText, ReplacementsKeepTheLineIndex) {
    // Pieces with breaks alone, doubled and in the middle make lines split and join; the empty
    // piece makes a pure removal.
    const QString pieces[] = {"ab", "\n", "ü", "", "\n\n", "xyz\nq"};
    QRandomGenerator random(7);
    TLongText text;
    QString mirror;
    for (int i = 0; i < 2000; ++i) {
        // bounded leaves out its upper limit, so the added 1 lets the end of the text be chosen
        // and keeps the limit above zero for an empty text.
        const qsizetype at = random.bounded(static_cast<int>(mirror.size()) + 1);
        // At most six characters are removed, and never more than follow the position, since the
        // remainder cannot exceed the number it is taken from.
        const qsizetype removed = random.bounded(static_cast<int>(mirror.size() - at) + 1) % 7;
        const QString& inserted = pieces[random.bounded(6)];
        // True at steps 499, 999, 1499 and 1999.
        if (i % 500 == 499) { // now and then a whole new text
            text.SetText(inserted);
            mirror = inserted;
        } else {
            text.Replace(at, removed, inserted);
            // QString does the same replacement and serves as the reference.
            mirror.replace(at, removed, inserted);
        }
        ASSERT_EQ(text.Text(), mirror) << "step " << i;
        ASSERT_TRUE(LinesAreIndexed(text)) << "step " << i;
    }
}

namespace {

// Shows the field above a plain QLineEdit, which is there to receive the focus when Tab leaves the
// field. Both are children of Window through its layout and are deleted with it.
class LongTextEditTest : public ::testing::Test {
protected:
    LongTextEditTest() {
        auto* layout = new QVBoxLayout(&Window);
        layout->addWidget(Edit = new TLongTextEdit);
        layout->addWidget(Other = new QLineEdit);
        // With one width for every character, moving up or down keeps the column as a number of
        // characters, which the expected positions rely on.
        Edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        Window.resize(400, 300);
        Window.show();
        Window.activateWindow();
        // EXPECT and not ASSERT, because the ASSERT macros return from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Window));
        Edit->setFocus();
        EXPECT_TRUE(WaitFor([&] { return Edit->hasFocus(); }));
    }

    void Key(Qt::Key AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier) {
        QTest::keyClick(Edit, AKey, AModifiers);
    }
    const QString& Text() const { return Edit->toPlainText(); }

    QWidget Window;
    TLongTextEdit* Edit = nullptr;
    QLineEdit* Other = nullptr;
};

} // namespace

TEST_F(LongTextEditTest, KeysMoveAndSelectAsInOtherTextFields) {
    // Lines start at 0, 12, 17, 18; the font has one width for every character.
    Edit->setPlainText("Erste Zeile\nzwei\n\nDritte lange Zeile");
    // Worked from the line starts: from 5, Down wants column 5, but "zwei" has four characters, so
    // the caret ends at 12 + 4 = 16. Three times Down passes the short and the empty line and
    // still reaches column 5 of the last one, 18 + 5 = 23. Left and Right on a selection go to its
    // edge and no further: after Shift+End from 0 they give 0 and 11, not 10 and 12.
    const struct {
        const char* Name;
        qsizetype From;
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> Keys;
        qsizetype Anchor, Caret;
    } cases[] = {
        {"down to a shorter line ends it", 5, {{Qt::Key_Down, {}}}, 16, 16},
        {"down and down keep the column",
         5,
         {{Qt::Key_Down, {}}, {Qt::Key_Down, {}}, {Qt::Key_Down, {}}},
         23,
         23},
        {"up on the first line stays", 3, {{Qt::Key_Up, {}}}, 3, 3},
        {"right over the line break", 11, {{Qt::Key_Right, {}}}, 12, 12},
        {"left over the line break", 12, {{Qt::Key_Left, {}}}, 11, 11},
        {"home and end", 14, {{Qt::Key_End, {}}}, 16, 16},
        {"home", 14, {{Qt::Key_Home, {}}}, 12, 12},
        {"ctrl+end and ctrl+home", 5, {{Qt::Key_End, Qt::ControlModifier}}, 36, 36},
        {"ctrl+home", 20, {{Qt::Key_Home, Qt::ControlModifier}}, 0, 0},
        {"ctrl+right to the next word", 0, {{Qt::Key_Right, Qt::ControlModifier}}, 6, 6},
        {"ctrl+left to the word's start", 9, {{Qt::Key_Left, Qt::ControlModifier}}, 6, 6},
        {"shift selects",
         0,
         {{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Down, Qt::ShiftModifier}},
         0,
         13},
        {"left ends a selection at its start",
         0,
         {{Qt::Key_End, Qt::ShiftModifier}, {Qt::Key_Left, {}}},
         0,
         0},
        {"right ends it at its end",
         0,
         {{Qt::Key_End, Qt::ShiftModifier}, {Qt::Key_Right, {}}},
         11,
         11},
        {"page down goes to the last line at most", 2, {{Qt::Key_PageDown, {}}}, 20, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Edit->setCursorPosition(c.From);
        for (const auto& [key, modifiers] : c.Keys)
            Key(key, modifiers);
        EXPECT_EQ(Edit->anchor(), c.Anchor);
        EXPECT_EQ(Edit->cursorPosition(), c.Caret);
    }
    // Both arguments are positions, anchor and caret, not a start and a length: 2 to 9 covers
    // seven characters.
    Edit->setSelection(2, 9);
    EXPECT_EQ(Edit->selectedText(), "ste Zei");
    // Goes from position to rectangle and back, so drawing and hit testing must agree.
    EXPECT_EQ(Edit->positionAt(Edit->cursorRect().center()), 9) << "the caret is drawn there";
}

TEST_F(LongTextEditTest, TypingUndoAndRedoGoStepByStep) {
    Edit->setPlainText("Brot\nMilch");
    EXPECT_FALSE(Edit->isUndoAvailable()) << "a text set is no step";
    Edit->setCursorPosition(4);
    QTest::keyClicks(Edit, " und Butter");
    Key(Qt::Key_Return);
    QTest::keyClicks(Edit, "Tee");
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Text(), "Brot und Butter\nT\nMilch");
    // Each undo takes back a whole run: first both Backspaces, then "Tee", then the line break,
    // then " und Butter".
    const char* undone[] = {"Brot und Butter\nTee\nMilch", "Brot und Butter\n\nMilch",
                            "Brot und Butter\nMilch", "Brot\nMilch"};
    for (const char* expected : undone) {
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Text(), expected);
    }
    EXPECT_EQ(Edit->cursorPosition(), 4) << "where the first step began";
    EXPECT_FALSE(Edit->isUndoAvailable());
    // One redo brings back the whole typed run, and the caret stands behind it, where the "@" is
    // typed below.
    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Text(), "Brot und Butter\nMilch");

    // Ctrl with a letter is no text; AltGr (Ctrl+Alt on Windows) types.
    QTest::keyClick(Edit, Qt::Key_Q, Qt::ControlModifier);
    // Built by hand because key and text differ: the key is Q, the text it carries "@".
    QKeyEvent altGr(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, "@");
    QApplication::sendEvent(Edit, &altGr);
    EXPECT_EQ(Text(), "Brot und Butter@\nMilch");

    Edit->setReadOnly(true);
    QTest::keyClicks(Edit, "x");
    Key(Qt::Key_Return);
    Key(Qt::Key_Backspace);
    // Undo would change the text too, so read-only has to hold it back like typing.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), "Brot und Butter@\nMilch") << "read-only";
    Edit->setReadOnly(false);

    // Unlike setPlainText, replaceAll can be undone.
    Edit->replaceAll("Milch\n");
    EXPECT_EQ(Edit->cursorPosition(), 0);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), "Brot und Butter@\nMilch") << "the whole text is one step";
}

TEST_F(LongTextEditTest, ClipboardAndTabs) {
    Edit->setPlainText("eins\nzwei");
    // From 2 to 7 the selection is "ns", the break and "zw"; cutting it joins the two remaining
    // "ei" and leaves the caret between them.
    Edit->setSelection(2, 7);
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Text(), "eiei");
    EXPECT_EQ(QApplication::clipboard()->text(), "ns\nzw");
    // Holds a Windows break and a lone carriage return; the pair must become one break, not two.
    QApplication::clipboard()->setText("a\r\nb\rc");
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Text(), "eia\nb\ncei") << "every line break becomes the text's own";
    EXPECT_TRUE(LinesAreIndexed(Edit->lines()));

    Key(Qt::Key_Tab);
    EXPECT_EQ(Text(), "eia\nb\nc\tei");
    // The same key now moves the focus and must not add a second tab to the text.
    Edit->setTabChangesFocus(true);
    Key(Qt::Key_Tab);
    EXPECT_TRUE(WaitFor([&] { return Other->hasFocus(); })) << "Tab goes to the next field";
    EXPECT_EQ(Text(), "eia\nb\nc\tei");
}

TEST_F(LongTextEditTest, AScreenReaderReadsLinesWordsAndCharacters) {
    Edit->setPlainText("Anna Berg\n\nOtto");
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(Edit);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::EditableText);
    EXPECT_TRUE(a->state().multiLine);
    QAccessibleTextInterface* t = a->textInterface();
    ASSERT_NE(t, nullptr);
    ASSERT_NE(a->editableTextInterface(), nullptr);
    // Nine characters, two line breaks and four characters; the offsets below run from 0 to 15,
    // the end of the text.
    EXPECT_EQ(t->characterCount(), 15);
    // A line includes its break, so the empty line at 10 reads as "\n" and not as nothing. Offset
    // 15, behind the last character, still belongs to "Otto". Between words the gap is a piece of
    // its own: before "Berg" comes the blank, after it the line break.
    const struct {
        int Offset;
        QAccessible::TextBoundaryType Type;
        QString At, Before, After;
    } cases[] = {
        {2, QAccessible::LineBoundary, "Anna Berg\n", "", "\n"},
        {10, QAccessible::LineBoundary, "\n", "Anna Berg\n", "Otto"},
        {15, QAccessible::LineBoundary, "Otto", "\n", ""},
        {6, QAccessible::WordBoundary, "Berg", " ", "\n"},
        {9, QAccessible::CharBoundary, "\n", "g", "\n"},
        {1, QAccessible::CharBoundary, "n", "A", "n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Offset);
        int start = 0, end = 0;
        EXPECT_EQ(t->textAtOffset(c.Offset, c.Type, &start, &end), c.At);
        // The offsets handed back must enclose exactly the text that was returned.
        EXPECT_EQ(t->text(start, end), c.At);
        EXPECT_EQ(t->textBeforeOffset(c.Offset, c.Type, &start, &end), c.Before);
        EXPECT_EQ(t->textAfterOffset(c.Offset, c.Type, &start, &end), c.After);
    }
    // The first argument is the number of the selection; 5 and 9 are its start and end.
    t->setSelection(0, 5, 9);
    EXPECT_EQ(Edit->selectedText(), "Berg");
    a->editableTextInterface()->replaceText(0, 4, "Anne");
    EXPECT_EQ(Text(), "Anne Berg\n\nOtto");
    // cursorRect is in viewport coordinates, while the accessibility interface expects a point on
    // the screen.
    EXPECT_EQ(t->offsetAtPoint(Edit->viewport()->mapToGlobal(Edit->cursorRect().center())),
              t->cursorPosition());
    EXPECT_TRUE(t->characterRect(0).isValid());
}

// The line starts and the lines laid out and kept follow every edit: after each, the
// lines are where the text has them, and the caret steps through its line one character
// at a time, to its end. Random keys on two texts.
TEST_F(LongTextEditTest, LinesAndKeptLayoutsFollowEveryEdit) {
    // The second text ends with a break, so it begins with an empty last line.
    const std::pair<const char*, unsigned> starts[] = {{"ab\ncd\nef", 11},
                                                       {"Brot\nMilch\nButter\n", 42}};
    const Qt::Key moves[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,
                             Qt::Key_Down, Qt::Key_Home,  Qt::Key_End};
    for (const auto& [text, seed] : starts) {
        SCOPED_TRACE(text);
        Edit->setPlainText(text);
        QRandomGenerator random(seed);
        for (int i = 0; i < 300; ++i) {
            // Five of the six draws are edits or undo; the sixth is a move, which extends the
            // selection about half the time, so later edits also replace or delete selected text.
            switch (random.bounded(6)) {
            case 0:
                QTest::keyClicks(Edit, "xy");
                break;
            case 1:
                Key(Qt::Key_Return);
                break;
            case 2:
                Key(Qt::Key_Backspace);
                break;
            case 3:
                Key(Qt::Key_Delete);
                break;
            case 4:
                Key(Qt::Key_Z, Qt::ControlModifier);
                break;
            default:
                Key(moves[random.bounded(6)],
                    random.bounded(2) ? Qt::ShiftModifier : Qt::NoModifier);
            }
            const TLongText& lines = Edit->lines();
            ASSERT_TRUE(LinesAreIndexed(lines)) << "after step " << i;
            // The walk below moves the caret, so both ends of the selection are kept and put back
            // afterwards; otherwise the next step would never meet a selection.
            const qsizetype anchor = Edit->anchor(), caret = Edit->cursorPosition();
            const qsizetype line = lines.LineOf(caret);
            Edit->setCursorPosition(lines.LineStart(line));
            // One Right for each character of the line, none on an empty line. The walk stops
            // before the break, so it stays on this line.
            for (qsizetype at = lines.LineStart(line); at < lines.LineEnd(line); ++at) {
                Key(Qt::Key_Right);
                ASSERT_EQ(Edit->cursorPosition(), at + 1) << "step " << i << ", line " << line;
            }
            Edit->setSelection(anchor, caret);
        }
    }
}
