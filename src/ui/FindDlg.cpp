/*
 * Builds the find window and keeps its button in step with the text. The receiver of Find reads
 * FindText() and Options() from the controls, which hold the only copy of the search settings. A
 * search and a dismissal take separate ways out: the first hides the window and emits Find, the
 * second goes through reject() and emits Closed.
 */
#include "ui/FindDlg.h"

#include "app/ZqUtils.h"
#include "ui/ButtonKeys.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace Kelvaro {

TFindDlg::TFindDlg(const TDialogEnv& AEnv) : QDialog(AEnv.Owner) {
    setObjectName(QStringLiteral("FindDialog1"));
    setWindowTitle(QStringLiteral("Suchen"));
    setAccessibleName(windowTitle());
    setModal(false);

    auto* label = new QLabel(QStringLiteral("Suchen &nach:"), this);
    FindEdit = new QLineEdit(this);
    FindEdit->setObjectName(QStringLiteral("FindEdit"));
    // The "&" only marks the access key and has no place in a spoken name.
    FindEdit->setAccessibleName(StripAmpersands(label->text()));
    label->setBuddy(FindEdit);
    MatchCase = new QCheckBox(QStringLiteral("&Groß-/Kleinschreibung beachten"), this);
    MatchCase->setObjectName(QStringLiteral("MatchCase"));
    WholeWord = new QCheckBox(QStringLiteral("Nur &ganzes Wort"), this);
    WholeWord->setObjectName(QStringLiteral("WholeWord"));
    auto* direction = new QGroupBox(QStringLiteral("Richtung"), this);
    // Both radio buttons have the group box as parent, which makes Qt switch one off when the
    // other goes on. With Down checked at the start, one of them is on, so Options() needs to ask
    // Down alone.
    Up = new QRadioButton(QStringLiteral("Nach &oben"), direction);
    Up->setObjectName(QStringLiteral("Up"));
    Down = new QRadioButton(QStringLiteral("Nach &unten"), direction);
    Down->setObjectName(QStringLiteral("Down"));
    Down->setChecked(true);
    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(Up);
    directionLayout->addWidget(Down);
    FindButton = new QPushButton(QStringLiteral("&Weitersuchen"), this);
    FindButton->setObjectName(QStringLiteral("FindButton"));
    FindButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Abbrechen"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    EnterPressesFocusedButton(*this);
    // The cast holds because check boxes and radio buttons are both QAbstractButton; a control of
    // another kind must not join this list.
    for (QWidget* control : std::initializer_list<QWidget*>{MatchCase, WholeWord, Up, Down})
        control->setAccessibleName(StripAmpersands(static_cast<QAbstractButton*>(control)->text()));
    FindButton->setAccessibleName(StripAmpersands(FindButton->text()));
    CancelButton->setAccessibleName(CancelButton->text());

    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(FindEdit, 0, 1);
    grid->addWidget(FindButton, 0, 2);
    grid->addWidget(MatchCase, 1, 0, 1, 2);
    grid->addWidget(CancelButton, 1, 2);
    grid->addWidget(WholeWord, 2, 0, 1, 2);
    grid->addWidget(direction, 3, 0, 1, 2);

    ApplyButtonFont(FindButton, AEnv.Look.MainFont);
    ApplyButtonFont(CancelButton, AEnv.Look.MainFont);
    connect(FindEdit, &QLineEdit::textChanged, this, [this] { TextChanged(); });
    // hide() does not pass through reject(), so a search does not emit Closed. The window is
    // already out of the way when the receiver of Find starts to work.
    connect(FindButton, &QPushButton::clicked, this, [this] {
        hide();
        emit Find();
    });
    connect(CancelButton, &QPushButton::clicked, this, &TFindDlg::reject);
    // No textChanged has come yet, so the first call is made by hand: the button starts disabled
    // while the field is empty.
    TextChanged();
}

QString TFindDlg::FindText() const {
    return FindEdit->text();
}

void TFindDlg::SetFindText(const QString& AText) {
    FindEdit->setText(AText);
}

TFindOptions TFindDlg::Options() const {
    // The values go by position: downwards, letter case, whole word.
    return TFindOptions{Down->isChecked(), MatchCase->isChecked(), WholeWord->isChecked()};
}

void TFindDlg::TextChanged() {
    FindButton->setEnabled(!FindEdit->text().isEmpty());
}

// Escape and the window's close button end here too, as QDialog calls this virtual method for
// them. The window is hidden before Closed goes out.
void TFindDlg::reject() {
    QDialog::reject();
    emit Closed();
}

} // namespace Kelvaro
