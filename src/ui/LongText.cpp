/*
 * Keeps a text as one string beside a sorted list of line starts, and its edits as two stacks of
 * steps. A whole new text is scanned once to build the list, while an edit repairs the starts it
 * touches and shifts the later ones. Line lookups read that list, so it has to match the string
 * after each change. The history does not alter the text: it hands out steps for the caller to
 * apply.
 */
#include "ui/LongText.h"

#include <algorithm>

namespace Kelvaro {

QString WithLineFeeds(QString AText) {
    // Pairs go first: the other order would turn one CR LF into two line feeds.
    AText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    AText.replace(u'\r', u'\n');
    return AText;
}

TLongText::TLongText() : FStarts{0} {}

void TLongText::SetText(QString ANew) {
    FText = std::move(ANew);
    IndexLines();
}

void TLongText::IndexLines() {
    std::vector<qsizetype> starts;
    starts.reserve(FStarts.size());
    starts.push_back(0);
    qsizetype longest = 0;
    const QStringView text(FText);
    for (qsizetype from = 0;;) {
        const qsizetype end = text.indexOf(u'\n', from);
        longest = std::max(longest, (end < 0 ? text.size() : end) - from);
        if (end < 0)
            break;
        from = end + 1;
        starts.push_back(from);
    }
    FStarts = std::move(starts);
    FLongest = longest;
}

qsizetype TLongText::LineOf(qsizetype APosition) const {
    return std::upper_bound(FStarts.begin() + 1, FStarts.end(), APosition) - FStarts.begin() - 1;
}

qsizetype TLongText::LineEnd(qsizetype ALine) const {
    return ALine + 1 < LineCount() ? LineStart(ALine + 1) - 1 : FText.size();
}

QStringView TLongText::Line(qsizetype ALine) const {
    const qsizetype start = LineStart(ALine);
    return QStringView(FText).sliced(start, LineEnd(ALine) - start);
}

void TLongText::Replace(qsizetype APosition, qsizetype ARemoved, QStringView AInserted) {
    const qsizetype first = LineOf(APosition);
    const qsizetype last = LineOf(APosition + ARemoved);
    std::vector<qsizetype> added;
    for (qsizetype k = AInserted.indexOf(u'\n'); k >= 0; k = AInserted.indexOf(u'\n', k + 1))
        added.push_back(APosition + k + 1);
    // The inserted text may be a piece of this one: it is copied before the text changes.
    const QString inserted = AInserted.toString();
    FText.replace(APosition, ARemoved, inserted);

    // The starts of lines first + 1 to last lie in the removed piece. With starts {0, 3, 6},
    // replacing 3 characters at 1 by one line feed erases 3, inserts 2 and moves 6 to 4.
    const auto firstGone = FStarts.begin() + first + 1;
    FStarts.erase(firstGone, FStarts.begin() + last + 1);
    FStarts.insert(FStarts.begin() + first + 1, added.begin(), added.end());
    const qsizetype delta = inserted.size() - ARemoved;
    for (auto it = FStarts.begin() + first + 1 + static_cast<qsizetype>(added.size());
         it != FStarts.end(); ++it)
        *it += delta;
    for (qsizetype line = first; line <= first + static_cast<qsizetype>(added.size()); ++line)
        FLongest = std::max(FLongest, LineEnd(line) - LineStart(line));
}

void TTextHistory::Record(TTextStep AStep, TKind AKind) {
    FRedo.clear();
    if (AKind != TKind::Other && AKind == FLastKind && !FUndo.empty()) {
        TTextStep& last = FUndo.back();
        switch (AKind) {
        case TKind::Typing:
            // One character typed at 5 and the next at 6 meet here, as 5 + 1 is 6. The merged step
            // keeps the caret of the first.
            if (AStep.Removed.isEmpty() && AStep.Position == last.Position + last.Inserted.size()) {
                last.Inserted += AStep.Inserted;
                return;
            }
            break;
        case TKind::Backspace:
            if (last.Inserted.isEmpty() && AStep.Inserted.isEmpty() &&
                AStep.Position + AStep.Removed.size() == last.Position) {
                last.Position = AStep.Position;
                last.Removed.prepend(AStep.Removed);
                return;
            }
            break;
        case TKind::Delete:
            if (last.Inserted.isEmpty() && AStep.Inserted.isEmpty() &&
                AStep.Position == last.Position) {
                last.Removed += AStep.Removed;
                return;
            }
            break;
        case TKind::Other:
            break;
        }
    }
    FUndo.push_back(std::move(AStep));
    FLastKind = AKind;
}

void TTextHistory::Clear() {
    FUndo.clear();
    FRedo.clear();
    FLastKind = TKind::Other;
}

const TTextStep& TTextHistory::TakeUndo() {
    // The returned reference points into the redo stack and lasts only until that stack changes.
    FRedo.push_back(std::move(FUndo.back()));
    FUndo.pop_back();
    FLastKind = TKind::Other;
    return FRedo.back();
}

const TTextStep& TTextHistory::TakeRedo() {
    FUndo.push_back(std::move(FRedo.back()));
    FRedo.pop_back();
    FLastKind = TKind::Other;
    return FUndo.back();
}

} // namespace Kelvaro
