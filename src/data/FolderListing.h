#pragma once

#include <QString>
#include <QStringList>

// The files of a data folder, listed the operating system's way (one implementation file
// per operating system).
namespace Kelvaro {

// The names of everything directly in AFolder whose name ends in ".txt" (ignoring the
// case of A to Z) and that is no folder; an entry that vanishes while it is listed is
// still named. False when AFolder is no folder; a folder that cannot be opened lists
// nothing.
bool ListTextFiles(const QString& AFolder, QStringList& ANames);

// The names of the regular files (not links) directly in AFolder that bear the name of a
// save's temporary file (DurableFile::IsTemporaryFileName).
QStringList ListTemporaryFiles(const QString& AFolder);

} // namespace Kelvaro
