/*
 * Shows modal message boxes through one helper that builds, labels and runs a box, while the class
 * around it picks the icon and button set and turns the answer into a bool. A single shared
 * instance serves the callers of DefaultMessageBoxes. Apart from that, a function loads Qt's
 * German translation into the application.
 */
#include "ui/MessageBoxes.h"

#include "data/PathsC.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

namespace Kelvaro {
namespace {

// The button texts are set here rather than left to a translation, so the boxes are
// German even where Qt's translations are missing.
QMessageBox::StandardButton run(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                bool yesNo) {
    QMessageBox box(icon, QString::fromUtf16(ProgramCaption), text, QMessageBox::NoButton, parent);
    if (yesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("&Ja"));
        box.button(QMessageBox::No)->setText(QStringLiteral("&Nein"));
        box.setDefaultButton(QMessageBox::Yes);
        // Escape and the close box count as No, while Enter on the default button means Yes; a
        // dismissed question thus returns false from Confirm and WarningQuestion.
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    }
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

class TQtMessageBoxes final : public TMessageBoxes {
public:
    void Error(QWidget* AParent, const QString& AText) override {
        run(AParent, QMessageBox::Critical, AText, false);
    }
    void Information(QWidget* AParent, const QString& AText) override {
        run(AParent, QMessageBox::Information, AText, false);
    }
    bool Confirm(QWidget* AParent, const QString& AText) override {
        return run(AParent, QMessageBox::Question, AText, true) == QMessageBox::Yes;
    }
    bool WarningQuestion(QWidget* AParent, const QString& AText) override {
        return run(AParent, QMessageBox::Warning, AText, true) == QMessageBox::Yes;
    }
    void Beep() override { QApplication::beep(); }
};

} // namespace

TMessageBoxes& DefaultMessageBoxes() {
    static TQtMessageBoxes boxes;
    return boxes;
}

bool InstallGermanQtTranslation(QCoreApplication& AApp) {
    // The application is the parent because installTranslator takes no ownership, and the
    // translator has to live as long as texts are looked up in it. After a failed load it is
    // deleted at once instead of staying with the application.
    auto* translator = new QTranslator(&AApp);
    if (!translator->load(QStringLiteral("qtbase_de"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace Kelvaro
