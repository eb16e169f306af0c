#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The files of a data folder, listed the operating system's way (one implementation file
// per operating system).
namespace Kelvaro {

// Whether AName ends in ".txt", ignoring the case of A to Z only (as the data files are
// compared everywhere).
bool HasTxtExtension(QStringView AName);

// The names of everything directly in AFolder whose name ends in ".txt" (ignoring the
// case of A to Z) and that is no folder; an entry that vanishes while it is listed is
// still named. False when AFolder is no folder; a folder that cannot be opened lists
// nothing.
bool ListTextFiles(const QString& AFolder, QStringList& ANames);

// The names of the regular files (not links) directly in AFolder that bear the name of a
// save's temporary file (DurableFile::IsTemporaryFileName).
QStringList ListTemporaryFiles(const QString& AFolder);

} // namespace Kelvaro
