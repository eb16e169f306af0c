#pragma once

#include <QString>
#include <QStringList>

// What the program hands to the desktop: folders, web addresses and text files shown in
// the user's own programs. Windows and commands ask through this interface, so that a
// test can write the requests down instead of starting a file manager.
namespace Kelvaro {

class TDesktopOpener {
public:
    virtual ~TDesktopOpener() = default;
    // Opens a folder, document or web address with the desktop's opener; false when the
    // opener could not be started.
    virtual bool Open(const QString& AFileOrAddress) = 0;
    // Shows a text file in the desktop's viewer for text; false when it is no file.
    virtual bool OpenTextFile(const QString& AFileName) = 0;
    // Starts the program AProgram with AParameters (a list, never through a shell) and
    // does not wait for it; false when it could not be started.
    virtual bool Start(const QString& AProgram, const QStringList& AParameters) = 0;
};

// The desktop's own opener; made at the first use and kept until the program ends.
TDesktopOpener& DefaultDesktopOpener();

} // namespace Kelvaro
