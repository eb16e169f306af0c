#pragma once

// What a screen reader learns about a line edit. Qt's own description reports the
// formatting of every character as a run of length zero; Orca builds the text it reads
// on entering a field from those runs and so drops the last character ("mülle" for
// "müller"). Ours reports the whole text as one run and otherwise answers as Qt does.
namespace Kelvaro {

// Makes every line edit of the program use it; safe to call more than once.
void InstallLineEditAccessible();

} // namespace Kelvaro
