#pragma once

#include <QString>

class QCoreApplication;
class QWidget;

// The message boxes and the plain beep of the windows. Windows ask through this
// interface so that a test can answer in advance instead of facing a modal box.
namespace Kelvaro {

class TMessageBoxes {
public:
    virtual ~TMessageBoxes() = default;
    // Error with an OK button.
    virtual void Error(QWidget* AParent, const QString& AText) = 0;
    // Information with an OK button.
    virtual void Information(QWidget* AParent, const QString& AText) = 0;
    // Confirmation question with the buttons Yes and No; true only for Yes.
    virtual bool Confirm(QWidget* AParent, const QString& AText) = 0;
    // Warning question with the buttons Yes and No; true only for Yes.
    virtual bool WarningQuestion(QWidget* AParent, const QString& AText) = 0;
    // The plain beep of a refused key.
    virtual void Beep() = 0;
};

// The real boxes (QMessageBox with the German buttons "Ja", "Nein" and "OK") and the
// system beep; made at the first use and kept until the program ends.
TMessageBoxes& DefaultMessageBoxes();

// Installs Qt's own German texts (context menus of edit fields, standard dialogs) from
// the system's Qt translations; false when they are not installed.
bool InstallGermanQtTranslation(QCoreApplication& AApp);

} // namespace Kelvaro
