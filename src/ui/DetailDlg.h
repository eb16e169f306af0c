#pragma once

#include "ui/DialogLook.h"

#include <QDialog>
#include <QMargins>
#include <QRect>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// The entry and title dialog: one labelled text field and its buttons. It shows one
// entry in full, or asks for a title or an entry's text; it never touches a data file.
namespace Kelvaro {

// The dialog's modes; the order indexes its caption table.
enum TDetailOptions { doDetail, doTitel, doTitelNew, doEdit, doNew };

// What the dialog's layout depends on, in pixels.
struct TDetailMetrics {
    QRect Screen;   // the screen's available area
    QMargins Frame; // the window frame around the client area
    int LabelWidth = 0;
    int EditHeight = 0;
    int ButtonWidth = 0; // the one width of both buttons
    int ButtonHeight = 0;
    bool Detail = false; // one button only
};

struct TDetailLayout {
    QRect Label, Edit, Button1, Button2; // in client coordinates
    bool Button2Visible = false;
    QRect Client; // the client area on the screen
};

inline constexpr int DetailLabelSpacing = 5;

// The dialog spans the screen's width, holds the field and one row of buttons, and stands
// in the middle of the screen.
TDetailLayout ComputeDetailLayout(const TDetailMetrics& M);

// How the detail view shows an entry: with one blank in front, the caret directly before
// the blank (or sign) in front of the first number, or at the start without a number.
struct TDetailShown {
    QString Text;
    int Caret = 0;
};
TDetailShown ShownWithCaretBeforeNumber(const QString& AText);

class TDetailDlg : public QDialog {
    Q_OBJECT

public:
    TDetailDlg(const TDialogEnv& AEnv, TDetailOptions ADetailOption, const QString& AText);

    // The field's text without leading and trailing blanks.
    QString NewText() const;
    TDetailOptions DetailOption() const { return FDetailOption; }

protected:
    void showEvent(QShowEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void SetCaptions();
    void ApplyFontAndColors();
    void ArrangeControls();
    void PlaceCaretBeforeNumber();
    void TextChanged();
    void SaveKey();

    const TDetailOptions FDetailOption;
    TDialogEnv FEnv;
    bool FAnnounced = false; // the field's name was said since the dialog opened
    QLabel* LE_TextLabel = nullptr;
    QLineEdit* LE_Text = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
};

// Shows the dialog modally. On OK ANewText receives the trimmed text, otherwise AText.
// Returns Ok, Cancel, or None when the dialog could not be shown (ANewText is then
// left as it was).
TModalResult ExecuteDetailDlg(const TDialogEnv& AEnv, TDetailOptions ADetailOption,
                              const QString& AText, QString& ANewText);

// Shows one entry in full.
void ShowDetail(const TDialogEnv& AEnv, const QString& AText);

} // namespace Kelvaro
