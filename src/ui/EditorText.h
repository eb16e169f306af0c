#pragma once

#include <QString>
#include <QStringView>

// The editor's work on its text that needs no widgets: the lines it shows, finding with
// escape sequences, sorting without duplicates, and the name of a new data file. An
// editor text holds its lines separated by "\n"; a line break counts as one character.
namespace Kelvaro {

class TDatendatei;

// A data file's lines as the editor shows them: one text, without leading and trailing
// white space and blank lines, and ended by a line break unless it is empty.
QString EditorTextOf(const TDatendatei& ADatendatei);

// The lines of an editor text: the pieces between line breaks; a last empty piece (the
// text ends with a line break) is no line.
qsizetype EditorLineCount(QStringView AText);

// True when the lines of AText are exactly the lines of ADatendatei (letter case counts).
bool SameLines(QStringView AText, const TDatendatei& ADatendatei);

// Turns the escape sequences of a find text into characters: "^a" a line break, "^b" a
// form feed, "^t" a tab, "^" and a number from 1 to 255 the character of that code,
// "^^" a caret. Other sequences stay as they are.
QString TranslateFindText(const QString& AText);

struct TFindOptions {
    bool Down = true;
    bool MatchCase = false;
    bool WholeWord = false; // letters and digits are word characters
};

// Where AFind occurs in AText, -1 when it does not. Forward: the first match from the end
// of the selection (ASelStart + ASelLength) on; backward: the last match that ends at or
// before ASelStart.
qsizetype FindInText(QStringView AText, QStringView AFind, qsizetype ASelStart,
                     qsizetype ASelLength, const TFindOptions& AOptions);

// The lines of AText trimmed, without blank lines, sorted in the user's language with
// letter case ignored, and of lines that differ only in letter case the first one only;
// each line ended by a line break.
QString SortAndRemoveDuplicates(QStringView AText);

// The first "DateiNNN.txt" of the folder ADatenPath (with trailing "/") that does not
// exist yet: Datei001.txt, Datei002.txt, … Datei999.txt, Datei1000.txt, …
QString NextNewFilename(const QString& ADatenPath);

} // namespace Kelvaro
