#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <vector>

// The text of the editor's text field without its widget: one string whose lines are
// separated by "\n", the start of every line, and the steps to undo and redo. A text of a
// million lines takes its line starts in one pass; an edit moves the starts after it.
namespace Kelvaro {

// AText with its line breaks as this text has them: CR LF and CR become LF.
QString WithLineFeeds(QString AText);

class TLongText {
public:
    TLongText();

    // Takes ANew as the whole text; the steps to undo are kept (see TTextHistory).
    void SetText(QString ANew);
    const QString& Text() const { return FText; }
    qsizetype Size() const { return FText.size(); }

    // Lines: the pieces between line breaks. A text that ends with a line break has an
    // empty last line, where the caret can stand; an empty text has one empty line.
    qsizetype LineCount() const { return static_cast<qsizetype>(FStarts.size()); }
    qsizetype LineOf(qsizetype APosition) const;
    qsizetype LineStart(qsizetype ALine) const { return FStarts[static_cast<std::size_t>(ALine)]; }
    // The end of a line, before its line break.
    qsizetype LineEnd(qsizetype ALine) const;
    QStringView Line(qsizetype ALine) const;
    // At least the length of the longest line, in characters.
    qsizetype LongestLine() const { return FLongest; }

    // Replaces ARemoved characters at APosition by AInserted.
    void Replace(qsizetype APosition, qsizetype ARemoved, QStringView AInserted);

private:
    void IndexLines();

    QString FText;
    std::vector<qsizetype> FStarts; // the first is 0
    qsizetype FLongest = 0;
};

// One change of the text: what was at Position and what came in its place, and where the
// caret and the selection's other end stood before it.
struct TTextStep {
    qsizetype Position = 0;
    QString Removed;
    QString Inserted;
    qsizetype AnchorBefore = 0;
    qsizetype CaretBefore = 0;
};

// The steps to undo and to redo. Characters typed one after the other become one step,
// and so do deletions with the same key, as in other editors.
class TTextHistory {
public:
    enum class TKind { Other, Typing, Backspace, Delete };

    // Records a change that has just been made; redo steps are dropped.
    void Record(TTextStep AStep, TKind AKind);
    // Ends the current run of typing: the next typed character is a step of its own.
    void Break() { FLastKind = TKind::Other; }
    void Clear();

    bool CanUndo() const { return !FUndo.empty(); }
    bool CanRedo() const { return !FRedo.empty(); }
    // The step to undo, moved to the redo steps; CanUndo() must be true.
    const TTextStep& TakeUndo();
    const TTextStep& TakeRedo();

private:
    std::vector<TTextStep> FUndo, FRedo;
    TKind FLastKind = TKind::Other;
};

} // namespace Kelvaro
