/*
 * Shows and edits a long text in a scrolling field, laying out only the lines that are painted or
 * measured. A key, a paste or an input method's commit ends in Edit, which checks the limits, has
 * Apply change the text and the kept layouts, records the step and moves the caret through
 * setSelection and CaretMoved. Undo and redo take a recorded step straight to Apply. The vertical
 * scroll bar counts lines, and its value is the top line from which painting and hit testing
 * start. Layouts are kept by line number, so a change in the number of lines has to renumber them.
 * Screen readers are served by an interface that reads the same text.
 */
#include "ui/LongTextEdit.h"

#include "ui/AccessibleTextWidget.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <vector>

namespace Kelvaro {
namespace {

constexpr int Margin = 4;           // around the text, as in other text fields
constexpr int Unbounded = 0x3FFFFF; // a line width no line reaches: nothing wraps
// Changes longer than this reach a screen reader as a move of the caret only: the whole
// text of a long file, sent as one change, is more than the accessibility bus carries and
// keeps the reader busy for many seconds.
constexpr qsizetype LongestToldChange = 65536;

bool IsPrintable(const QKeyEvent& AEvent) {
    const QString text = AEvent.text();
    if (text.isEmpty())
        return false;
    // Ctrl with a letter is a command; Ctrl+Alt is AltGr on Windows and types.
    const Qt::KeyboardModifiers mods = AEvent.modifiers() & ~Qt::KeypadModifier;
    // The keypad flag is masked out first, so Ctrl with a key of the number pad is still a
    // command.
    if (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    const QChar first = text.front();
    // isPrint() is false for format characters, such as the zero width joiner, and for one half of
    // a surrogate pair, yet both are text that can be typed. Control characters, as Backspace or
    // Escape may send, pass none of the three tests.
    return first.isPrint() || first.category() == QChar::Other_Format || first.isSurrogate();
}

// A piece of text around an offset, as a screen reader asks for it.
struct TPiece {
    // A start of -1 means that there is no such piece; Answer then returns an empty string and
    // both offsets as -1.
    qsizetype Start = -1;
    qsizetype End = -1;
};

// PieceAt answers whole text, lines and paragraphs before it comes here, so the default is met for
// single characters. Grapheme keeps a letter and its combining marks in one piece.
QTextBoundaryFinder::BoundaryType FinderType(QAccessible::TextBoundaryType AType) {
    switch (AType) {
    case QAccessible::WordBoundary:
        return QTextBoundaryFinder::Word;
    case QAccessible::SentenceBoundary:
        return QTextBoundaryFinder::Sentence;
    default:
        return QTextBoundaryFinder::Grapheme;
    }
}

} // namespace

// ---- The accessible text ----

namespace {

// Answers a screen reader from the field itself and keeps no copy of the text, so nothing here has
// to be updated after an edit. The three methods for text at, before and after an offset all rest
// on PieceAt: the neighbours are found by asking it again for the offset just outside the piece it
// gave.
class TLongTextAccessible : public TAccessibleTextWidget {
public:
    explicit TLongTextAccessible(TLongTextEdit* AEdit) : TAccessibleTextWidget(AEdit) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !edit()->isReadOnly();
        s.readOnly = edit()->isReadOnly();
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    // ---- text ----

    int characterCount() const override { return Int(edit()->toPlainText().size()); }
    int cursorPosition() const override { return Int(edit()->cursorPosition()); }
    void setCursorPosition(int APosition) override {
        if (Valid(APosition))
            edit()->setCursorPosition(APosition);
    }

    QString text(int AStart, int AEnd) const override {
        if (AEnd == -1)
            AEnd = characterCount();
        // Offsets out of range or in the wrong order give an empty string and are not clamped.
        if (!Valid(AStart) || !Valid(AEnd) || AStart > AEnd)
            return QString();
        return edit()->toPlainText().mid(AStart, AEnd - AStart);
    }

    QString textAtOffset(int AOffset, QAccessible::TextBoundaryType AType, int* AStart,
                         int* AEnd) const override {
        return Answer(PieceAt(Offset(AOffset), AType), AStart, AEnd);
    }

    QString textBeforeOffset(int AOffset, QAccessible::TextBoundaryType AType, int* AStart,
                             int* AEnd) const override {
        const TPiece at = PieceAt(Offset(AOffset), AType);
        // The piece before is the one that holds the character just left of this piece. In
        // "ab\ncd" the character at 3 starts at 3, so offset 2 is asked for and the line break, 2
        // to 3, is the answer. At the start of the text there is none.
        return Answer(at.Start > 0 ? PieceAt(at.Start - 1, AType) : TPiece{}, AStart, AEnd);
    }

    QString textAfterOffset(int AOffset, QAccessible::TextBoundaryType AType, int* AStart,
                            int* AEnd) const override {
        const TPiece at = PieceAt(Offset(AOffset), AType);
        const qsizetype size = edit()->toPlainText().size();
        // A piece's end is exclusive, so it is also the first offset of the next piece. The test
        // for at.End >= 0 keeps out the -1 of an invalid offset.
        return Answer(at.End >= 0 && at.End < size ? PieceAt(at.End, AType) : TPiece{}, AStart,
                      AEnd);
    }

    QString attributes(int AOffset, int* AStart, int* AEnd) const override {
        // The text has no formatting: each line is one run.
        const TPiece line = PieceAt(AOffset, QAccessible::LineBoundary);
        *AStart = Int(line.Start);
        *AEnd = Int(line.End);
        return QString();
    }

    QRect characterRect(int AOffset) const override {
        if (!Valid(AOffset))
            return QRect();
        const QRect local = edit()->characterRect(AOffset);
        // The field measures in viewport coordinates, while the accessibility interface works in
        // screen coordinates; only the corner has to be mapped, the size stays.
        return QRect(edit()->viewport()->mapToGlobal(local.topLeft()), local.size());
    }

    int offsetAtPoint(const QPoint& APoint) const override {
        const QPoint local = edit()->viewport()->mapFromGlobal(APoint);
        // positionAt clamps to the nearest line, so without this test a point far outside the
        // field would still get an offset.
        if (!edit()->viewport()->rect().contains(local))
            return -1;
        return Int(edit()->positionAt(local));
    }

    void selection(int AIndex, int* AStart, int* AEnd) const override {
        *AStart = *AEnd = -1;
        // The field has one selection at most, so its only index is 0; for others both offsets
        // stay -1.
        if (AIndex != 0 || !edit()->hasSelection())
            return;
        *AStart = Int(edit()->selectionStart());
        *AEnd = Int(edit()->selectionEnd());
    }
    int selectionCount() const override { return edit()->hasSelection() ? 1 : 0; }
    void removeSelection(int AIndex) override {
        if (AIndex == 0)
            edit()->setCursorPosition(edit()->cursorPosition());
    }
    void setSelection(int AIndex, int AStart, int AEnd) override {
        if (AIndex == 0 && Valid(AStart) && Valid(AEnd))
            edit()->setSelection(AStart, AEnd);
    }

    void scrollToSubstring(int AStart, int AEnd) override {
        if (!Valid(AStart) || !Valid(AEnd))
            return;
        // The end comes first and the start last: if both do not fit in the view, the start is the
        // one left visible.
        edit()->ensureVisible(AEnd);
        edit()->ensureVisible(AStart);
    }

    // ---- editing ----

    void replaceText(int AStart, int AEnd, const QString& AText) override {
        if (edit()->isReadOnly() || !Valid(AStart) || !Valid(AEnd) || AStart > AEnd)
            return;
        // By way of the selection and insertPlainText the change passes through Edit, so it can be
        // undone and obeys the same length limit as typing.
        edit()->setSelection(AStart, AEnd);
        edit()->insertPlainText(AText);
    }

private:
    TLongTextEdit* edit() const { return static_cast<TLongTextEdit*>(object()); }

    static int Int(qsizetype AValue) { return static_cast<int>(AValue); }
    bool Valid(qsizetype AOffset) const {
        // The size itself is valid: it is the place after the last character, where the caret can
        // stand.
        return AOffset >= 0 && AOffset <= edit()->toPlainText().size();
    }
    // -1 stands for the end of the text.
    qsizetype Offset(int AOffset) const {
        return AOffset == -1 ? edit()->toPlainText().size() : AOffset;
    }

    static QString Answer(TPiece APiece, int* AStart, int* AEnd, const QString& AText) {
        *AStart = Int(APiece.Start);
        *AEnd = Int(APiece.End);
        return APiece.Start < 0 ? QString() : AText.mid(APiece.Start, APiece.End - APiece.Start);
    }
    QString Answer(TPiece APiece, int* AStart, int* AEnd) const {
        return Answer(APiece, AStart, AEnd, edit()->toPlainText());
    }

    // The character, word, sentence or line around AOffset: a line's break is a piece of
    // its own, and a line is read with its break.
    TPiece PieceAt(qsizetype AOffset, QAccessible::TextBoundaryType AType) const {
        const TLongText& text = edit()->lines();
        if (AOffset < 0 || AOffset > text.Size())
            return {};
        if (AType == QAccessible::NoBoundary)
            return {0, text.Size()};
        const qsizetype line = text.LineOf(AOffset);
        const qsizetype start = text.LineStart(line);
        const qsizetype end = text.LineEnd(line);
        // In "ab\ncd" an offset of 1 gives 0 to 3, with the break, and an offset of 4 gives 3 to
        // 5, as the last line has no break to add.
        if (AType == QAccessible::LineBoundary || AType == QAccessible::ParagraphBoundary)
            return {start, line + 1 < text.LineCount() ? text.LineStart(line + 1) : end};
        // In "ab\ncd" offset 2 gives the break, 2 to 3; offset 5 is the end of the text and gives
        // the empty piece 5 to 5, because the end is capped at the size.
        if (AOffset == end) // the line break, or the end of the text
            return {AOffset, std::min(AOffset + 1, text.Size())};
        // The finder sees one line only, so the cost does not depend on the length of the whole
        // text, and no word or sentence reaches across a line break. Its positions count from the
        // start of the line.
        const QStringView lineText = text.Line(line);
        QTextBoundaryFinder finder(FinderType(AType), lineText.data(), Int(lineText.size()));
        finder.setPosition(Int(AOffset - start));
        if (!finder.isAtBoundary())
            finder.toPreviousBoundary();
        const qsizetype from = std::max<qsizetype>(0, finder.position());
        // This call moves the finder, so the start has to be read before it. Where no further
        // boundary is found it returns -1, and the piece then runs to the end of the line.
        const qsizetype to = finder.toNextBoundary();
        return {start + from, to < 0 ? end : start + to};
    }
};

QAccessibleInterface* LongTextAccessible(const QString& AClassName, QObject* AObject) {
    // Qt asks the factory about objects of other classes too. A nullptr leaves them to the other
    // factories, and the cast keeps a wrong object from reaching the static_cast in edit().
    if (AClassName == QLatin1String(TLongTextEdit::staticMetaObject.className()))
        if (auto* edit = qobject_cast<TLongTextEdit*>(AObject))
            return new TLongTextAccessible(edit);
    return nullptr;
}

} // namespace

// ---- The text field ----

TLongTextEdit::TLongTextEdit(QWidget* AParent) : QAbstractScrollArea(AParent) {
    // A static local is initialised once, so the first field installs the factory for all later
    // ones.
    static const bool accessible = [] {
        QAccessible::installFactory(LongTextAccessible);
        return true;
    }();
    (void)accessible;
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Without key compression each key press comes as an event of its own and is not merged with
    // others into one longer text.
    setAttribute(Qt::WA_KeyCompression, false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // The bar's unit is a line, not a pixel, so a step of 1 scrolls by one line.
    verticalScrollBar()->setSingleStep(1);
    UpdateScrollBars();
}

TLongTextEdit::~TLongTextEdit() = default;

// Starts afresh with another text, also in a read-only field, since it does not go through Edit.
// The old steps hold positions in the old text and the old layouts its lines, so both are dropped.
// The scroll ranges are set before the values, as a scroll bar clamps a value to its range.
void TLongTextEdit::setPlainText(QString AText) {
    FHistory.Clear();
    FText.SetText(std::move(AText));
    FLayouts.clear();
    FCaret = FAnchor = 0;
    FWantedX = -1;
    FWidest = 0;
    UpdateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    emit textChanged();
    CaretMoved(-1, -1); // even from the start to the start: the reader reads the new text
}

void TLongTextEdit::replaceAll(QString AText) {
    // Passing through Edit makes this one step to undo, unlike setPlainText, and leaves a
    // read-only field unchanged. The caret goes to the start instead of behind the new text.
    Edit(0, FText.Size(), AText, TTextHistory::TKind::Other, 0);
}

void TLongTextEdit::insertPlainText(const QString& AText) {
    Edit(selectionStart(), selectionEnd() - selectionStart(), AText, TTextHistory::TKind::Other);
}

void TLongTextEdit::setReadOnly(bool AReadOnly) {
    if (FReadOnly == AReadOnly)
        return;
    FReadOnly = AReadOnly;
    setAttribute(Qt::WA_InputMethodEnabled, !AReadOnly);
    // In this event the flags name what has changed, not the new values, so both are set whichever
    // way the switch goes. The reader gets the values from state().
    QAccessible::State changed;
    changed.readOnly = true;
    changed.editable = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    viewport()->update();
}

QString TLongTextEdit::selectedText() const {
    return FText.Text().mid(selectionStart(), selectionEnd() - selectionStart());
}

// The anchor may lie before or behind the caret, and both are clamped to the text. The wanted
// column is forgotten here, so a caller that moves up or down has to put it back afterwards. The
// old pair is saved first, as CaretMoved compares it with the new one.
void TLongTextEdit::setSelection(qsizetype AAnchor, qsizetype ACaret) {
    const qsizetype oldCaret = FCaret, oldAnchor = FAnchor;
    FAnchor = std::clamp<qsizetype>(AAnchor, 0, FText.Size());
    FCaret = std::clamp<qsizetype>(ACaret, 0, FText.Size());
    FWantedX = -1;
    ensureVisible(FCaret);
    CaretMoved(oldCaret, oldAnchor);
}

// ---- Geometry ----

void TLongTextEdit::LayOut(QTextLayout& ALayout, qsizetype ALine, bool APreedit) const {
    // The line is copied into a string of its own: Line() is a view into the text, while a kept
    // layout outlives the next change of it.
    ALayout.setText(FText.Line(ALine).toString());
    ALayout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    // Trailing spaces count towards the width, so the caret and the selection can be placed behind
    // them.
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    option.setTabStopDistance(fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 8);
    ALayout.setTextOption(option);
    // Only the caret's line takes the text being composed, and only when the caller asks for it.
    // The kept layouts are made without it, so their columns match those of the text.
    if (APreedit && !FPreedit.isEmpty() && FText.LineOf(FCaret) == ALine)
        ALayout.setPreeditArea(static_cast<int>(FCaret - FText.LineStart(ALine)), FPreedit);
    ALayout.beginLayout();
    QTextLine line = ALayout.createLine();
    // With this width and no wrapping a layout has exactly one line, and for that reason the other
    // methods can use lineAt(0) without checking.
    line.setLineWidth(Unbounded);
    line.setPosition(QPointF(0, 0));
    ALayout.endLayout();
}

const QTextLayout& TLongTextEdit::LayoutOf(qsizetype ALine) const {
    // The reference stays good until its entry leaves the map. A later call for another line may
    // empty the map, so finish with one layout before asking for the next.
    const auto kept = FLayouts.find(ALine);
    if (kept != FLayouts.end())
        return *kept->second;
    if (FLayouts.size() >= 1024) // far more than a screen shows
        FLayouts.clear();
    auto layout = std::make_unique<QTextLayout>();
    LayOut(*layout, ALine);
    return *FLayouts.emplace(ALine, std::move(layout)).first->second;
}

void TLongTextEdit::LinesReplaced(qsizetype AFirst, qsizetype ALast, qsizetype ALines) {
    FLayouts.erase(FLayouts.lower_bound(AFirst), FLayouts.upper_bound(ALast));
    const qsizetype shift = ALines - (ALast - AFirst + 1);
    if (shift == 0)
        return; // a key within a line: the layouts before and after it stay where they are
    // The lines after the replaced ones move: their layouts are taken out and put back
    // under their new numbers, without laying anything out again.
    std::vector<decltype(FLayouts)::node_type> after;
    // The iterator moves on before its node is taken out, because extracting a node invalidates
    // iterators to it for use with this map.
    for (auto it = FLayouts.upper_bound(ALast); it != FLayouts.end();)
        after.push_back(FLayouts.extract(it++));
    for (auto& node : after) {
        node.key() += shift;
        FLayouts.insert(std::move(node));
    }
}

int TLongTextEdit::LineHeight() const {
    // At least 1, as other methods divide by it.
    return std::max(1, fontMetrics().lineSpacing());
}

int TLongTextEdit::TopLine() const {
    return verticalScrollBar()->value();
}

int TLongTextEdit::VisibleLines() const {
    // Counts whole lines only: a height of 100 with lines of 16 gives (100 - 4) / 16 = 6. A very
    // low viewport still counts as one line, so paging always moves.
    return std::max(1, (viewport()->height() - Margin) / LineHeight());
}

int TLongTextEdit::LineTop(qsizetype ALine) const {
    // The lines are subtracted before the cast, so near the view the number stays small however
    // long the text is. Lines above the top get a negative offset: with a height of 16 the line
    // before the top one is at 4 - 16 = -12.
    return Margin + static_cast<int>(ALine - TopLine()) * LineHeight();
}

int TLongTextEdit::TextLeft() const {
    return Margin - horizontalScrollBar()->value();
}

void TLongTextEdit::UpdateScrollBars() {
    const int visible = VisibleLines();
    const qsizetype lines = FText.LineCount();
    QScrollBar* vertical = verticalScrollBar();
    // The last value shows the final full page: 100 lines with 20 visible give a range of 0 to 80.
    vertical->setRange(0, static_cast<int>(std::max<qsizetype>(0, lines - visible)));
    vertical->setPageStep(visible);
    // Exact widths would need a layout of every line. The longest line's length times the average
    // character width stands in for them, and FWidest corrects it upwards once wider lines have
    // been painted.
    const qsizetype estimate = FText.LongestLine() * fontMetrics().averageCharWidth();
    const qsizetype width = std::max<qsizetype>(FWidest, estimate) + 2 * Margin + 1;
    QScrollBar* horizontal = horizontalScrollBar();
    const int viewWidth = viewport()->width();
    horizontal->setRange(0,
                         static_cast<int>(std::clamp<qsizetype>(width - viewWidth, 0, Unbounded)));
    horizontal->setPageStep(viewWidth);
    horizontal->setSingleStep(std::max(1, fontMetrics().averageCharWidth() * 2));
}

// The result counts from the left edge of the text, whatever the scroll position; TextLeft() has
// to be added to get a viewport coordinate.
int TLongTextEdit::XOf(qsizetype APosition) const {
    const qsizetype line = FText.LineOf(APosition);
    const QTextLayout& layout = LayoutOf(line);
    return qRound(layout.lineAt(0).cursorToX(static_cast<int>(APosition - FText.LineStart(line))));
}

qsizetype TLongTextEdit::PositionAtX(qsizetype ALine, int AX) const {
    const QTextLayout& layout = LayoutOf(ALine);
    // A layout counts columns from 0 on its own line, so the line's start turns the column into a
    // position in the text.
    return FText.LineStart(ALine) +
           layout.lineAt(0).xToCursor(AX, QTextLine::CursorBetweenCharacters);
}

qsizetype TLongTextEdit::positionAt(QPoint APoint) const {
    // Integer division rounds towards zero, so a point just above the text would count as the top
    // line. The extra 1 takes it to the line before: for y = -10 and a height of 16, -14 / 16 is
    // 0, and the result is TopLine() - 1. Points beyond the text are clamped to its first or last
    // line.
    const qsizetype line = std::clamp<qsizetype>(TopLine() + (APoint.y() - Margin) / LineHeight() -
                                                     (APoint.y() < Margin ? 1 : 0),
                                                 0, FText.LineCount() - 1);
    return PositionAtX(line, APoint.x() - TextLeft());
}

QRect TLongTextEdit::characterRect(qsizetype APosition) const {
    const qsizetype line = FText.LineOf(APosition);
    const qsizetype column = APosition - FText.LineStart(line);
    const QTextLayout& layout = LayoutOf(line);
    const QTextLine textLine = layout.lineAt(0);
    const int left = qRound(textLine.cursorToX(static_cast<int>(column)));
    // At the end of a line there is no character to measure, so the rectangle keeps a width of 0.
    // Elsewhere the right edge is the next caret place, which takes in a whole cluster.
    int right = left;
    if (APosition < FText.LineEnd(line))
        right = qRound(textLine.cursorToX(
            layout.nextCursorPosition(static_cast<int>(column), QTextLayout::SkipCharacters)));
    // In right-to-left text the next caret place lies further left, hence the smaller edge and the
    // absolute width.
    return QRect(TextLeft() + std::min(left, right), LineTop(line), std::abs(right - left),
                 LineHeight());
}

QRect TLongTextEdit::cursorRect() const {
    return QRect(TextLeft() + XOf(FCaret), LineTop(FText.LineOf(FCaret)), 1, LineHeight());
}

void TLongTextEdit::ensureVisible(qsizetype APosition) {
    const qsizetype line = FText.LineOf(APosition);
    QScrollBar* vertical = verticalScrollBar();
    if (line < vertical->value())
        vertical->setValue(static_cast<int>(line));
    else if (line >= vertical->value() + VisibleLines())
        vertical->setValue(static_cast<int>(line - VisibleLines() + 1));
    const int x = XOf(APosition);
    QScrollBar* horizontal = horizontalScrollBar();
    const int room = std::max(1, viewport()->width() - 2 * Margin - 1);
    if (x < horizontal->value() || x > horizontal->value() + room) {
        // Sideways the place goes to the middle of the view, so the view does not have to scroll
        // again at each further character. With a room of 400, x = 900 scrolls to 700.
        const int wanted = std::max(0, x - room / 2);
        // The range rests on an estimated width. If it is too short here it has to grow first, or
        // setValue would stop at the old maximum.
        if (wanted > horizontal->maximum())
            horizontal->setMaximum(wanted);
        horizontal->setValue(wanted);
    }
}

// ---- Drawing ----

void TLongTextEdit::paintEvent(QPaintEvent* AEvent) {
    QPainter painter(viewport());
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    QTextCharFormat selected;
    selected.setBackground(palette().brush(group, QPalette::Highlight));
    selected.setForeground(palette().brush(group, QPalette::HighlightedText));
    painter.setPen(palette().color(group, QPalette::Text));

    const qsizetype caretLine = FText.LineOf(FCaret);
    // VisibleLines() rounds down, so the lines beyond it cover the one cut off at the bottom edge.
    const qsizetype last = std::min<qsizetype>(FText.LineCount(), TopLine() + VisibleLines() + 2);
    int widest = FWidest;
    for (qsizetype line = TopLine(); line < last; ++line) {
        const int top = LineTop(line);
        // Lines outside the area to repaint are skipped; a blink of the caret asks for little more
        // than one line.
        if (top > AEvent->rect().bottom() || top + LineHeight() < AEvent->rect().top())
            continue;
        QTextLayout composing; // the line with what an input method composes in it
        const bool preedit = !FPreedit.isEmpty() && line == caretLine;
        if (preedit)
            LayOut(composing, line, true);
        const QTextLayout& layout = preedit ? composing : LayoutOf(line);
        const qsizetype start = FText.LineStart(line), end = FText.LineEnd(line);
        QList<QTextLayout::FormatRange> selections;
        // The selection is cut to this line. Where the two do not overlap, from is not below to
        // and nothing is marked.
        const qsizetype from = std::max(selectionStart(), start);
        const qsizetype to = std::min(selectionEnd(), end);
        if (hasSelection() && from < to)
            selections.push_back(
                {static_cast<int>(from - start), static_cast<int>(to - from), selected});
        const QPointF at(TextLeft(), top);
        layout.draw(&painter, at, selections);
        const qreal width = layout.lineAt(0).naturalTextWidth();
        widest = std::max(widest, static_cast<int>(width) + 1);
        // The break has no glyph of its own, so a selected one is shown as a marked space behind
        // the line. It also makes empty lines inside a selection visible.
        if (hasSelection() && selectionStart() <= end && selectionEnd() > end) // the line break
            painter.fillRect(
                QRectF(at.x() + width, top, fontMetrics().horizontalAdvance(u' '), LineHeight()),
                selected.background());
        // While text is being composed the caret is drawn behind it. FCaret itself does not move,
        // since that text is not yet part of the field's.
        if (line == caretLine && FCaretShown && hasFocus())
            layout.drawCursor(&painter, at, static_cast<int>(FCaret - start + FPreedit.size()), 1);
    }
    // The bars are updated only when a painted line was wider than all measured before, so an
    // ordinary repaint leaves them alone.
    if (widest > FWidest) {
        FWidest = widest;
        UpdateScrollBars();
    }
}

void TLongTextEdit::resizeEvent(QResizeEvent* AEvent) {
    QAbstractScrollArea::resizeEvent(AEvent);
    UpdateScrollBars();
}

void TLongTextEdit::scrollContentsBy(int, int) {
    // No pixels are moved: painting takes its offsets from the scroll bars, so a full repaint is
    // enough.
    viewport()->update();
}

void TLongTextEdit::changeEvent(QEvent* AEvent) {
    QAbstractScrollArea::changeEvent(AEvent);
    if (AEvent->type() == QEvent::FontChange) {
        // The kept layouts and the widest line were measured in the old font.
        FLayouts.clear();
        FWidest = 0;
        UpdateScrollBars();
    }
    if (AEvent->type() == QEvent::FontChange || AEvent->type() == QEvent::PaletteChange)
        viewport()->update();
}

void TLongTextEdit::RestartBlinking() {
    // The caret is shown at once, so it stays visible while it is being moved. The flash time
    // covers one on and one off phase, hence the half. A time of 0 or less means no blinking, and
    // the caret then stays on.
    FCaretShown = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0)
        FBlink.start(flash / 2, this);
    else
        FBlink.stop();
}

void TLongTextEdit::timerEvent(QTimerEvent* AEvent) {
    // Other timers belong to the base class.
    if (AEvent->timerId() != FBlink.timerId()) {
        QAbstractScrollArea::timerEvent(AEvent);
        return;
    }
    FCaretShown = !FCaretShown;
    // Only the caret's surroundings are repainted, with 2 pixels to spare on either side.
    viewport()->update(cursorRect().adjusted(-2, 0, 2, 0));
}

void TLongTextEdit::focusInEvent(QFocusEvent* AEvent) {
    QAbstractScrollArea::focusInEvent(AEvent);
    RestartBlinking();
    viewport()->update();
}

void TLongTextEdit::focusOutEvent(QFocusEvent* AEvent) {
    QAbstractScrollArea::focusOutEvent(AEvent);
    FBlink.stop();
    FCaretShown = false;
    viewport()->update();
}

// ---- The caret ----

void TLongTextEdit::CaretMoved(qsizetype AOldCaret, qsizetype AOldAnchor) {
    // This comes before the comparison, so the caret reappears and the view is repainted even when
    // the position is the same, as after a forward deletion.
    RestartBlinking();
    viewport()->update();
    if (AOldCaret == FCaret && AOldAnchor == FAnchor)
        return;
    emit cursorPositionChanged();
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
    // The old pair is tested too: when a selection has just been dropped, the reader needs the
    // selection event to learn that it is gone, and not only where the caret is.
    if (AOldCaret != AOldAnchor || hasSelection()) {
        QAccessibleTextSelectionEvent event(this, static_cast<int>(selectionStart()),
                                            static_cast<int>(selectionEnd()));
        event.setCursorPosition(static_cast<int>(FCaret));
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextCursorEvent event(this, static_cast<int>(FCaret));
        QAccessible::updateAccessibility(&event);
    }
}

void TLongTextEdit::MoveTo(qsizetype APosition, bool AKeepAnchor) {
    // With the anchor kept, the selection grows or shrinks towards the new place; otherwise both
    // ends meet there and nothing is selected.
    setSelection(AKeepAnchor ? FAnchor : APosition, APosition);
}

qsizetype TLongTextEdit::NextCharacter(qsizetype APosition, bool AWord) const {
    const qsizetype line = FText.LineOf(APosition);
    // A layout ends with its line, so the step over the break is made here. A word step also stops
    // at the break first and crosses it with the next key. At the end of the text the position
    // stays.
    if (APosition >= FText.LineEnd(line))
        return std::min(APosition + 1, FText.Size());
    const QTextLayout& layout = LayoutOf(line);
    const qsizetype start = FText.LineStart(line);
    return start +
           layout.nextCursorPosition(static_cast<int>(APosition - start),
                                     AWord ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
}

qsizetype TLongTextEdit::PreviousCharacter(qsizetype APosition, bool AWord) const {
    const qsizetype line = FText.LineOf(APosition);
    const qsizetype start = FText.LineStart(line);
    // The mirror of NextCharacter: from the start of a line one step goes back over the break, and
    // at 0 it stays.
    if (APosition <= start)
        return std::max<qsizetype>(0, APosition - 1);
    const QTextLayout& layout = LayoutOf(line);
    return start + layout.previousCursorPosition(static_cast<int>(APosition - start),
                                                 AWord ? QTextLayout::SkipWords
                                                       : QTextLayout::SkipCharacters);
}

qsizetype TLongTextEdit::VerticalMove(qsizetype APosition, qsizetype ALines) {
    const qsizetype line = FText.LineOf(APosition);
    const qsizetype target = std::clamp<qsizetype>(line + ALines, 0, FText.LineCount() - 1);
    if (target == line)
        return APosition;
    // The column is taken at the first of several vertical moves and then kept. From x = 300
    // through a short line to a long one, the caret comes back to about 300 and not to the short
    // line's end.
    if (FWantedX < 0)
        FWantedX = XOf(APosition);
    return PositionAtX(target, FWantedX);
}

bool TLongTextEdit::MoveKey(QKeyEvent* AEvent) {
    enum TMove {
        Next,
        Previous,
        NextWord,
        PreviousWord,
        Down,
        Up,
        PageDown,
        PageUp,
        Home,
        End,
        Start,
        Finish
    };
    struct TMoveKey {
        QKeySequence::StandardKey Move, Select;
        TMove Kind;
    };
    static constexpr std::array<TMoveKey, 12> keys = {{
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Next},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, Previous},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, NextWord},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, PreviousWord},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Down},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Up},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, PageDown},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, PageUp},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Home},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, End},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, Start},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, Finish},
    }};
    for (const TMoveKey& key : keys) {
        // The selecting variant is tested apart from the plain one, because it decides both
        // whether the anchor stays and what Left and Right do with a selection.
        const bool select = AEvent->matches(key.Select);
        if (!select && !AEvent->matches(key.Move))
            continue;
        const qsizetype line = FText.LineOf(FCaret);
        qsizetype to = FCaret;
        bool vertical = false;
        switch (key.Kind) {
        case Next:
            // Right on a selection goes to its end, Left to its start.
            to = hasSelection() && !select ? selectionEnd() : NextCharacter(FCaret, false);
            break;
        case Previous:
            to = hasSelection() && !select ? selectionStart() : PreviousCharacter(FCaret, false);
            break;
        case NextWord:
            to = NextCharacter(FCaret, true);
            break;
        case PreviousWord:
            to = PreviousCharacter(FCaret, true);
            break;
        case Down:
        case Up:
        case PageDown:
        case PageUp: {
            const qsizetype lines = key.Kind == Down ? 1 : key.Kind == Up ? -1 : VisibleLines();
            to = VerticalMove(FCaret, key.Kind == PageUp ? -lines : lines);
            vertical = true;
            if (key.Kind == PageDown || key.Kind == PageUp) {
                QScrollBar* bar = verticalScrollBar();
                // The view is scrolled by the same number of lines as the caret, so the caret
                // keeps its place on the screen. MoveTo then corrects the view where the text
                // begins or ends.
                bar->setValue(bar->value() + static_cast<int>(key.Kind == PageUp ? -lines : lines));
            }
            break;
        }
        case Home:
            to = FText.LineStart(line);
            break;
        case End:
            to = FText.LineEnd(line);
            break;
        case Start:
            to = 0;
            break;
        case Finish:
            to = FText.Size();
            break;
        }
        // The value is saved because MoveTo resets it through setSelection; a sideways move leaves
        // it at -1.
        const int keptX = vertical ? FWantedX : -1; // up and down keep the column
        MoveTo(to, select);
        FWantedX = keptX;
        // Text typed after a caret move is a step of its own, even if the caret came back to the
        // same place.
        FHistory.Break();
        return true;
    }
    return false;
}

bool TLongTextEdit::EditKey(QKeyEvent* AEvent) {
    using TKind = TTextHistory::TKind;
    // Copying and selecting everything leave the text as it is, so they come before the test for
    // read-only.
    if (AEvent->matches(QKeySequence::Copy)) {
        copy();
        return true;
    }
    if (AEvent->matches(QKeySequence::SelectAll)) {
        selectAll();
        return true;
    }
    const bool enter = AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter;
    const bool printable = IsPrintable(*AEvent) && !enter;
    // Typed characters and Enter are reported as handled, so they do not travel on to the parent
    // widget. Other keys return false and do.
    if (FReadOnly) // the keys that would change the text do nothing meanwhile
        return enter || printable;
    if (AEvent->matches(QKeySequence::Undo))
        undo();
    else if (AEvent->matches(QKeySequence::Redo))
        redo();
    else if (AEvent->matches(QKeySequence::Cut))
        cut();
    else if (AEvent->matches(QKeySequence::Paste))
        paste();
    else if (AEvent->matches(QKeySequence::Delete) ||
             AEvent->matches(QKeySequence::DeleteEndOfWord)) {
        // A selection is removed as a whole, whichever deletion key was pressed. Without one,
        // deletion at the end of a line takes the break and so joins the next line to it.
        if (hasSelection())
            removeSelectedText();
        else if (FCaret < FText.Size())
            Edit(FCaret,
                 NextCharacter(FCaret, AEvent->matches(QKeySequence::DeleteEndOfWord)) - FCaret,
                 QString(), TKind::Delete);
    } else if (AEvent->key() == Qt::Key_Backspace ||
               AEvent->matches(QKeySequence::DeleteStartOfWord)) {
        if (hasSelection()) {
            removeSelectedText();
        } else if (FCaret > 0) {
            // If that character is the second half of a surrogate pair, the first half goes with
            // it, as a lone half is no valid character.
            qsizetype from = FCaret - 1; // one character, not the whole cluster it ends
            if (AEvent->matches(QKeySequence::DeleteStartOfWord))
                from = PreviousCharacter(FCaret, true);
            else if (from > 0 && FText.Text()[from].isLowSurrogate() &&
                     FText.Text()[from - 1].isHighSurrogate())
                --from;
            Edit(from, FCaret - from, QString(), TKind::Backspace);
        }
    } else if (enter) {
        // The kind Other is never merged, so each line break is a step of its own and also ends
        // the run of typing before it.
        Edit(selectionStart(), selectionEnd() - selectionStart(), QStringLiteral("\n"),
             TKind::Other);
    } else if (AEvent->key() == Qt::Key_Tab && !FTabChangesFocus &&
               !(AEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // A tab counts as typing and joins the characters around it in one step.
        Edit(selectionStart(), selectionEnd() - selectionStart(), QStringLiteral("\t"),
             TKind::Typing);
    } else if (printable) {
        Edit(selectionStart(), selectionEnd() - selectionStart(), AEvent->text(), TKind::Typing);
    } else {
        return false;
    }
    return true;
}

// ---- Events ----

bool TLongTextEdit::event(QEvent* AEvent) {
    if (AEvent->type() == QEvent::KeyPress && !FTabChangesFocus) {
        // A tab is typed into the text, not taken for the next field.
        auto* key = static_cast<QKeyEvent*>(AEvent);
        if (key->key() == Qt::Key_Tab &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))) {
            keyPressEvent(key);
            return true;
        }
    }
    if (AEvent->type() == QEvent::ShortcutOverride) {
        // The keys of the text field come before the shortcuts of the window.
        auto* key = static_cast<QKeyEvent*>(AEvent);
        const bool ours =
            IsPrintable(*key) || key->key() == Qt::Key_Backspace ||
            key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut) ||
            key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Undo) ||
            key->matches(QKeySequence::Redo) || key->matches(QKeySequence::SelectAll) ||
            key->matches(QKeySequence::Delete) || key->matches(QKeySequence::MoveToStartOfLine) ||
            key->matches(QKeySequence::MoveToEndOfLine) ||
            key->matches(QKeySequence::MoveToStartOfDocument) ||
            key->matches(QKeySequence::MoveToEndOfDocument) ||
            key->matches(QKeySequence::MoveToNextWord) ||
            key->matches(QKeySequence::MoveToPreviousWord);
        // Accepting the override makes Qt deliver the key as an ordinary key press to this field
        // instead of triggering a shortcut.
        if (ours) {
            AEvent->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(AEvent);
}

void TLongTextEdit::keyPressEvent(QKeyEvent* AEvent) {
    // Movement is tried first. A key that neither method takes is ignored, which passes it to the
    // parent widget.
    if (MoveKey(AEvent) || EditKey(AEvent)) {
        AEvent->accept();
        return;
    }
    AEvent->ignore();
}

void TLongTextEdit::inputMethodEvent(QInputMethodEvent* AEvent) {
    if (FReadOnly) {
        AEvent->ignore();
        return;
    }
    // The composed text is only kept for drawing; the text itself changes when something is
    // committed or replaced. An empty string here ends the composition on the screen.
    FPreedit = AEvent->preeditString();
    if (!AEvent->commitString().isEmpty() || AEvent->replacementLength() > 0) {
        qsizetype from = selectionStart(), to = selectionEnd();
        // The range to replace counts from the caret: at 10, a start of -3 and a length of 3
        // replace 7 to 10. A selection takes precedence, and the clamps keep a range beyond the
        // text from reaching Edit.
        if (!hasSelection() && AEvent->replacementLength() > 0) {
            from = std::clamp<qsizetype>(FCaret + AEvent->replacementStart(), 0, FText.Size());
            to = std::clamp<qsizetype>(from + AEvent->replacementLength(), from, FText.Size());
        }
        Edit(from, to - from, AEvent->commitString(), TTextHistory::TKind::Typing);
    }
    viewport()->update();
    AEvent->accept();
}

QVariant TLongTextEdit::inputMethodQuery(Qt::InputMethodQuery AQuery) const {
    const qsizetype line = FText.LineOf(FCaret);
    const qsizetype start = FText.LineStart(line);
    switch (AQuery) {
    case Qt::ImEnabled:
        return !FReadOnly;
    case Qt::ImCursorRectangle:
        // The rectangle is in viewport coordinates, while the input method expects those of the
        // widget.
        return cursorRect().translated(viewport()->pos());
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return static_cast<int>(FCaret - start);
    case Qt::ImAnchorPosition:
        // The surrounding text is the caret's line alone, so both positions count from its start.
        // An anchor on another line is clamped: with the line from 100 to 120, an anchor at 50 is
        // reported as 0.
        return static_cast<int>(std::clamp(FAnchor, start, FText.LineEnd(line)) - start);
    case Qt::ImSurroundingText:
        return FText.Line(line).toString();
    case Qt::ImCurrentSelection:
        return selectedText();
    case Qt::ImMaximumTextLength:
        return QVariant(); // no limit an input method needs to know
    case Qt::ImHints:
        return static_cast<int>(Qt::ImhMultiLine);
    default:
        return QAbstractScrollArea::inputMethodQuery(AQuery);
    }
}

void TLongTextEdit::mousePressEvent(QMouseEvent* AEvent) {
    if (AEvent->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(AEvent);
        return;
    }
    // Shift keeps the anchor, so a click extends the selection up to the mouse.
    MoveTo(positionAt(AEvent->position().toPoint()),
           AEvent->modifiers().testFlag(Qt::ShiftModifier));
    FHistory.Break();
}

void TLongTextEdit::mouseMoveEvent(QMouseEvent* AEvent) {
    if (AEvent->buttons().testFlag(Qt::LeftButton))
        MoveTo(positionAt(AEvent->position().toPoint()), true);
}

void TLongTextEdit::mouseDoubleClickEvent(QMouseEvent* AEvent) {
    if (AEvent->button() != Qt::LeftButton)
        return;
    const qsizetype at = positionAt(AEvent->position().toPoint());
    const qsizetype line = FText.LineOf(at);
    const qsizetype start = FText.LineStart(line);
    const QStringView text = FText.Line(line);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text.data(),
                               static_cast<int>(text.size()));
    finder.setPosition(static_cast<int>(at - start));
    // Goes back to the start of the word. In "foo bar" a place of 5 goes to 4 and selects 4 to 7.
    // Place 3 is a boundary as well, but one where a word ends, so it goes back to 0 and selects
    // "foo".
    if (!finder.isAtBoundary() || !(finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem))
        finder.toPreviousBoundary();
    const qsizetype from = std::max<qsizetype>(0, finder.position());
    const qsizetype to = finder.toNextBoundary();
    setSelection(start + from, to < 0 ? start + text.size() : start + to);
}

// ---- Editing ----

bool TLongTextEdit::Fits(qsizetype ARemoved, qsizetype AInserted) const {
    // The inserted length is subtracted on the right instead of being added on the left, so no sum
    // can overflow. ARemoved must not be greater than the text's size.
    return FText.Size() - ARemoved <= LongTextMaxLength - AInserted;
}

// The one way in which Edit, undo and redo change the text. It neither records a step nor places
// the caret: both are left to the caller.
void TLongTextEdit::Apply(qsizetype APosition, qsizetype ARemoved, const QString& AInserted) {
    const bool tell = QAccessible::isActive() && ARemoved <= LongestToldChange &&
                      AInserted.size() <= LongestToldChange;
    // The removed text has to be copied before the change, and is copied only if a reader will be
    // told of it.
    const QString removed = tell ? FText.Text().mid(APosition, ARemoved) : QString();
    // Both line numbers are taken before the change, since LinesReplaced expects the old numbering
    // for them.
    const qsizetype first = FText.LineOf(APosition);
    const qsizetype last = FText.LineOf(APosition + ARemoved);
    if (APosition == 0 && ARemoved == FText.Size())
        FText.SetText(AInserted); // shares the string: no copy of a long text
    else
        FText.Replace(APosition, ARemoved, AInserted);
    // The last argument is counted in the new text, from the first line to the one where the
    // inserted text ends. An insertion without a break gives 1, however many lines were removed.
    LinesReplaced(first, last, FText.LineOf(APosition + AInserted.size()) - first + 1);
    if (tell) {
        if (!removed.isEmpty() && !AInserted.isEmpty()) {
            QAccessibleTextUpdateEvent event(this, static_cast<int>(APosition), removed, AInserted);
            QAccessible::updateAccessibility(&event);
        } else if (!removed.isEmpty()) {
            QAccessibleTextRemoveEvent event(this, static_cast<int>(APosition), removed);
            QAccessible::updateAccessibility(&event);
        } else if (!AInserted.isEmpty()) {
            QAccessibleTextInsertEvent event(this, static_cast<int>(APosition), AInserted);
            QAccessible::updateAccessibility(&event);
        }
    }
    UpdateScrollBars();
    viewport()->update();
    emit textChanged();
}

void TLongTextEdit::Edit(qsizetype APosition, qsizetype ARemoved, const QString& AInserted,
                         TTextHistory::TKind AKind, qsizetype ACaret) {
    if (FReadOnly || (ARemoved == 0 && AInserted.isEmpty()))
        return;
    // Text that would make the whole too long is refused entirely and not cut off; the selection
    // stays as it was.
    if (!Fits(ARemoved, AInserted.size())) {
        QApplication::beep();
        return;
    }
    // The step is put together before the change, which takes away the removed text and makes the
    // old caret and anchor meaningless.
    TTextStep step{APosition, FText.Text().mid(APosition, ARemoved), AInserted, FAnchor, FCaret};
    Apply(APosition, ARemoved, AInserted);
    FHistory.Record(std::move(step), AKind);
    // A negative ACaret stands for the place behind the inserted text.
    const qsizetype caret = ACaret >= 0 ? ACaret : APosition + AInserted.size();
    setSelection(caret, caret);
}

void TLongTextEdit::undo() {
    if (FReadOnly || !FHistory.CanUndo())
        return;
    const TTextStep& step = FHistory.TakeUndo();
    // The two texts change roles: what had come in is taken out, and what was removed goes back.
    // Using Apply and not Edit keeps the undoing itself out of the history.
    Apply(step.Position, step.Inserted.size(), step.Removed);
    setSelection(step.AnchorBefore, step.CaretBefore);
}

void TLongTextEdit::redo() {
    if (FReadOnly || !FHistory.CanRedo())
        return;
    const TTextStep& step = FHistory.TakeRedo();
    Apply(step.Position, step.Removed.size(), step.Inserted);
    // The caret goes behind the text put back, with nothing selected, whereas undo restores the
    // selection from before the step.
    MoveTo(step.Position + step.Inserted.size(), false);
}

void TLongTextEdit::copy() {
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void TLongTextEdit::cut() {
    // The test comes before the copy, so in a read-only field the clipboard keeps its content.
    if (!hasSelection() || FReadOnly)
        return;
    copy();
    removeSelectedText();
}

void TLongTextEdit::paste() {
    // Line breaks of every kind become the text's own.
    QString text = WithLineFeeds(QGuiApplication::clipboard()->text());
    // The Unicode separators for paragraphs and lines are not covered by WithLineFeeds, and the
    // line index knows only "\n".
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    if (!text.isEmpty())
        insertPlainText(text);
}

void TLongTextEdit::selectAll() {
    setSelection(0, FText.Size());
}

void TLongTextEdit::removeSelectedText() {
    // The kind Other makes this a step of its own, not joined with single deletions before or
    // after it.
    if (hasSelection())
        Edit(selectionStart(), selectionEnd() - selectionStart(), QString(),
             TTextHistory::TKind::Other);
}

} // namespace Kelvaro
