#pragma once

#include "ui/LongText.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>

#include <map>
#include <memory>

class QTextLayout;

// A plain text field for texts of a million lines and more: it shows one line of the text
// per line on the screen (no wrapping) and lays out only the lines in view, so a long
// text is in place at once. Keys, mouse, clipboard, undo and input methods work as in
// other text fields; a screen reader reads it line by line and character by character
// through its accessible text interface.
namespace Kelvaro {

class TLongTextEdit : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit TLongTextEdit(QWidget* AParent = nullptr);
    ~TLongTextEdit() override;

    // The whole text, lines separated by "\n". Setting it is no step to undo: the steps
    // so far are dropped, the caret goes to the start, and a screen reader is told of
    // the caret only (the whole text as one change keeps it busy on a long text).
    const QString& toPlainText() const { return FText.Text(); }
    void setPlainText(QString AText);
    // Puts AText in place of the whole text as one step to undo; the caret goes to the
    // start.
    void replaceAll(QString AText);
    // Puts AText in place of the selection, as typing does, as one step to undo.
    void insertPlainText(const QString& AText);

    bool isReadOnly() const { return FReadOnly; }
    void setReadOnly(bool AReadOnly);
    // Tab and Shift+Tab move the focus instead of inserting a tab.
    void setTabChangesFocus(bool AChanges) { FTabChangesFocus = AChanges; }

    // The caret and the other end of the selection, as positions in the text.
    qsizetype cursorPosition() const { return FCaret; }
    qsizetype anchor() const { return FAnchor; }
    bool hasSelection() const { return FCaret != FAnchor; }
    qsizetype selectionStart() const { return std::min(FCaret, FAnchor); }
    qsizetype selectionEnd() const { return std::max(FCaret, FAnchor); }
    QString selectedText() const;
    // Selects from AAnchor to ACaret (the same for no selection) and shows the caret.
    void setSelection(qsizetype AAnchor, qsizetype ACaret);
    void setCursorPosition(qsizetype APosition) { setSelection(APosition, APosition); }
    // The caret in the viewport's coordinates.
    QRect cursorRect() const;
    // The position nearest to a point of the viewport.
    qsizetype positionAt(QPoint APoint) const;
    // Where a position is drawn, in the viewport's coordinates: its line's height, its
    // character's width (zero at a line's end).
    QRect characterRect(qsizetype APosition) const;
    // Scrolls until APosition is in view.
    void ensureVisible(qsizetype APosition);

    const TLongText& lines() const { return FText; }
    bool isUndoAvailable() const { return FHistory.CanUndo(); }
    bool isRedoAvailable() const { return FHistory.CanRedo(); }

public slots:
    void copy();
    void cut();
    void paste();
    void selectAll();
    void removeSelectedText();
    void undo();
    void redo();

signals:
    // After every change of the text.
    void textChanged();
    void cursorPositionChanged();

protected:
    bool event(QEvent* AEvent) override;
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void inputMethodEvent(QInputMethodEvent* AEvent) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery AQuery) const override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* AEvent) override;
    void focusInEvent(QFocusEvent* AEvent) override;
    void focusOutEvent(QFocusEvent* AEvent) override;
    void timerEvent(QTimerEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;
    void scrollContentsBy(int ADx, int ADy) override;

private:
    // One line laid out, with no wrapping and the text field's font and tabs.
    void LayOut(QTextLayout& ALayout, qsizetype ALine, bool APreedit = false) const;
    // The same, kept until its line changes or the font does: a long line is laid out
    // once, not at every key and every blink of the caret.
    const QTextLayout& LayoutOf(qsizetype ALine) const;
    // The lines AFirst to ALast were replaced by ALines lines.
    void LinesReplaced(qsizetype AFirst, qsizetype ALast, qsizetype ALines);
    int LineHeight() const;
    int TopLine() const;
    int VisibleLines() const;
    int LineTop(qsizetype ALine) const; // in the viewport
    int TextLeft() const;               // where a line's text starts in the viewport
    void UpdateScrollBars();

    // Moves the caret, with the selection's other end where it was (AKeepAnchor) or with it.
    void MoveTo(qsizetype APosition, bool AKeepAnchor);
    // The caret's position after one move of the kind a key asks for.
    qsizetype NextCharacter(qsizetype APosition, bool AWord) const;
    qsizetype PreviousCharacter(qsizetype APosition, bool AWord) const;
    qsizetype VerticalMove(qsizetype APosition, qsizetype ALines);
    int XOf(qsizetype APosition) const;
    qsizetype PositionAtX(qsizetype ALine, int AX) const;
    bool MoveKey(QKeyEvent* AEvent);
    bool EditKey(QKeyEvent* AEvent);

    // Every change of the text goes through here: it records the step, tells the screen
    // reader, moves the caret behind the inserted text (or to ACaret) and shows it.
    void Edit(qsizetype APosition, qsizetype ARemoved, const QString& AInserted,
              TTextHistory::TKind AKind, qsizetype ACaret = -1);
    // Changes the text without a step to undo (undo and redo themselves).
    void Apply(qsizetype APosition, qsizetype ARemoved, const QString& AInserted);
    bool Fits(qsizetype ARemoved, qsizetype AInserted) const;
    void CaretMoved(qsizetype AOldCaret, qsizetype AOldAnchor);
    void RestartBlinking();

    TLongText FText;
    TTextHistory FHistory;
    qsizetype FCaret = 0;
    qsizetype FAnchor = 0;
    int FWantedX = -1; // where up and down keep the caret; -1: where it is
    bool FReadOnly = false;
    bool FTabChangesFocus = false;
    bool FCaretShown = false;
    QBasicTimer FBlink;
    mutable std::map<qsizetype, std::unique_ptr<QTextLayout>> FLayouts; // by line
    QString FPreedit; // what an input method composes at the caret
    int FWidest = 0;  // the widest line drawn so far, in pixels
};

// The largest text the field takes, as the rich edit controls of the platform.
constexpr qsizetype LongTextMaxLength = 2147483646;

} // namespace Kelvaro
