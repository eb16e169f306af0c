#pragma once

#include "ui/DialogLook.h"
#include "ui/EditorText.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The editor's find dialog: a small window beside the editor that stays open while the
// user works in the text, with the find text, letter case, whole word and the direction.
namespace Kelvaro {

class TFindDlg : public QDialog {
    Q_OBJECT

public:
    explicit TFindDlg(const TDialogEnv& AEnv);

    QString FindText() const;
    void SetFindText(const QString& AText);
    TFindOptions Options() const;

signals:
    // "Weitersuchen" was pressed.
    void Find();
    // The user closed the dialog without finding.
    void Closed();

protected:
    void reject() override;

private:
    void TextChanged();

    QLineEdit* FindEdit = nullptr;
    QCheckBox* MatchCase = nullptr;
    QCheckBox* WholeWord = nullptr;
    QRadioButton* Up = nullptr;
    QRadioButton* Down = nullptr;
    QPushButton* FindButton = nullptr;
    QPushButton* CancelButton = nullptr;
};

} // namespace Kelvaro
