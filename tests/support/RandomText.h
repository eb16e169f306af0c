#pragma once

#include <QRandomGenerator>
#include <QString>

// Random texts for round-trip tests, made of the pieces that tell a reader how to read a
// file: byte-order marks as Windows-1252 letters ("ÿþ", "þÿ", "ï»¿"), the start of RTF
// ("{\rtf"), Windows-1252 pairs that form UTF-8 ("Ã¤" is "ä" in UTF-8), letters beyond
// Windows-1252, and plain letters, blanks and tabs. A text never starts or ends with a
// blank (the readers trim) and holds no line break.
QString RandomText(QRandomGenerator& rng, int maxPieces);
