#pragma once

#include <QString>

class QWidget;

// The folder picker the data file chooser opens for "a folder of its own". A service handed
// in, so that tests can answer it in advance instead of facing the platform's dialog.
namespace Kelvaro {

class TFolderBrowser {
public:
    virtual ~TFolderBrowser() = default;
    // Lets the user pick a folder, APreSelected selected at first, new folders allowed.
    // True and ASelected (with trailing "/") when a folder was chosen.
    virtual bool Execute(QWidget* AOwner, const QString& ACaption, const QString& APreSelected,
                         QString& ASelected) = 0;
};

// The platform's folder dialog (QFileDialog in directory mode, folders only); made at the
// first use and kept until the program ends. It holds no state between uses.
TFolderBrowser& DefaultFolderBrowser();

} // namespace Kelvaro
