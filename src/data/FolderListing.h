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

} // namespace Kelvaro
