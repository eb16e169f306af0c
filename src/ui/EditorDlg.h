#pragma once

#include "platform/DurableFile.h"
#include "ui/DialogLook.h"

#include <QDialog>
#include <QMargins>
#include <QPointer>
#include <QRect>

#include <memory>
#include <thread>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;

// The editor: a whole text shown to be edited like a document, for the notes, a new data
// file or the whole current data file, with clipboard commands, sorting without
// duplicates and a find that knows escape sequences. It saves the text itself when it is
// closed with "Speichern"; it never changes the data folder in memory.
namespace Kelvaro {

class TDatendatei;
class TFindDlg;
class TLongTextEdit;
struct TNotizen;

enum TEditorOptions { eoNotizen, eoNew, eoEdit };

// What the editor works on.
struct TEditorData {
    QString DatenPath;                         // where a new data file is made
    const TDatendatei* Datendatei = nullptr;   // eoEdit: the data file edited
    TNotizen* Notizen = nullptr;               // eoNotizen: the notes
    std::shared_ptr<const TRetryPolicy> Retry; // how saving retries; null: as every file
};

struct TEditorMetrics {
    QRect Screen;         // the screen's available area
    QMargins Frame;       // the window frame around the client area
    bool Notizen = false; // no title field
    int TitelLabelWidth = 0;
    int EditHeight = 0;
    int LblRe1Height = 0;
    int ButtonWidth = 0;
    int ButtonHeight = 0;
};

struct TEditorLayout {
    QRect TitelLabel, LE_Titel, Lbl_Re1, Re1, Button1, Button2; // client coordinates
    bool TitelVisible = true;
    QRect Frame; // the whole dialog on the screen, frame included
};

// The dialog takes 95 % of the screen and stands in its middle; the text fills what the
// title and the buttons leave.
TEditorLayout ComputeEditorLayout(const TEditorMetrics& M);

class TEditorDlg : public QDialog {
    Q_OBJECT

public:
    TEditorDlg(const TDialogEnv& AEnv, TEditorOptions AEditorOption, const TEditorData& AData);
    ~TEditorDlg() override;

    // eoNew: the data file made by saving; empty until then and after a failed save.
    const QString& NewFilename() const { return FNewFilename; }
    // True when the text did not fit into the text field (too little memory left); the
    // dialog then closes at once.
    bool TextFailed() const { return FTextFailed; }
    TEditorOptions EditorOption() const { return FEditorOption; }
    // The text as the editor holds it: lines separated by "\n".
    const QString& Text() const;

    void done(int AResult) override;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void CreateControls();
    void CreatePopupMenu();
    void SetCaptions();
    void ApplyFontAndColors();
    void ArrangeControls();
    void LE_TitelChange();
    void PopupMenu_Re1Popup();
    void PM_Re1_Clicks(int ATag);
    // A key in the text: true when it was one of the popup menu's shortcuts (then it is
    // taken, whether its item was enabled or not).
    bool Re1ShortCut(const QKeyEvent* AEvent);
    void TimerSortTimer();
    // The sorted text, made on the sorting thread; null when the sort failed.
    void SortDone(std::shared_ptr<const QString> ASorted);
    void FindDialog1Find();
    void RestoreActiveControl();
    // Puts the text to edit into the text field; a text too long for the memory left
    // closes the dialog as soon as it runs.
    void ShowText(QString AText);
    // The closing step on "Speichern": false when the dialog stays open.
    bool FormCloseQuery();
    bool SaveDatendateiFile(const QString& AFilename);

    const TEditorOptions FEditorOption;
    TDialogEnv FEnv;
    TEditorData FData;
    QString FNewFilename;
    bool FTextFailed = false; // see TextFailed()
    QPointer<QWidget> MerkActiveControl;

    QLabel* LE_TitelLabel = nullptr;
    QLineEdit* LE_Titel = nullptr;
    QLabel* Lbl_Re1 = nullptr;
    TLongTextEdit* Re1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QMenu* PopupMenu_Re1 = nullptr;
    QAction* PM_Re1_Sort = nullptr;
    TFindDlg* FindDialog1 = nullptr;
    QTimer* TimerSort = nullptr;
    // Sorts while the window stays responsive: the screen reader keeps its answers. Last,
    // so that it is waited for first.
    std::jthread FSorting;
};

// Shows the editor modally. Returns 1 when the text was saved, 2 when the editor was
// closed without saving, 0 when it could not be shown; ANewFilename receives the name of
// a data file the editor made.
TModalResult ExecuteEditorDlg(const TDialogEnv& AEnv, TEditorOptions AEditorOption,
                              const TEditorData& AData, QString& ANewFilename);

} // namespace Kelvaro
