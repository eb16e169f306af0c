/*
 * Runs Qt's file dialog for directories and turns its outcome into a yes or no and a path.
 * ASelected is written only on success, so a cancelled dialog leaves the caller's value alone.
 */
#include "ui/FolderBrowser.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

namespace Kelvaro {
namespace {

class TQtFolderBrowser final : public TFolderBrowser {
public:
    bool Execute(QWidget* AOwner, const QString& ACaption, const QString& APreSelected,
                 QString& ASelected) override {
        // The owner deletes its child dialog if it is destroyed while exec() runs; the QPointer
        // then turns null instead of dangling.
        QPointer<QFileDialog> dialog = new QFileDialog(AOwner, ACaption);
        dialog->setObjectName(QStringLiteral("FolderBrowser"));
        // The dialog must outlive its closing, because selectedFiles() is read afterwards.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly, true);
        dialog->setOption(QFileDialog::ReadOnly, false); // the "new folder" button
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        // The dialog opens in the pre-selected folder; confirming at once chooses it.
        if (!APreSelected.isEmpty() && QFileInfo(APreSelected).isDir())
            dialog->setDirectory(APreSelected);
        const bool accepted = dialog->exec() == QDialog::Accepted;
        if (!dialog) // its owner went away meanwhile
            return false;
        const QStringList chosen = dialog->selectedFiles();
        delete dialog;
        if (!accepted || chosen.isEmpty() || chosen.first().isEmpty())
            return false;
        ASelected = chosen.first();
        // "D:/Daten" becomes "D:/Daten/", while a root such as "D:/" stays as it is.
        if (!ASelected.endsWith(u'/'))
            ASelected += u'/';
        return true;
    }
};

} // namespace

TFolderBrowser& DefaultFolderBrowser() {
    static TQtFolderBrowser browser;
    return browser;
}

} // namespace Kelvaro
