#pragma once

#include "app/SettingsIni.h"
#include "ui/DialogLook.h"

#include <QDialog>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QString>

class QAction;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;

// The data file and folder chooser: lists the data files of the data folder with title
// and entry count, the current one marked, lets the user pick one, switch the data folder
// (the program's, the home folder's or any other) and create, edit and delete data files.
// It works on the data folder in memory and on the settings directly: a folder switch
// holds even when the chooser is left with "Schließen".
namespace Kelvaro {

class TDaten;
class TFolderBrowser;
class TTxtFilesModel;
struct TSettings;

struct TTxtFilesData {
    TDaten& Daten;
    TSettings& Settings;      // DatenPath, DatendateiName are read and changed
    TDataFolderPlaces Places; // the program folder and the home folder for modes 1 and 2
    TFolderBrowser& Browser;
    // The entry selected in the main window: an undo step recorded here keeps it, as the
    // main window's own changes do.
    QString SelectedText = {};
};

// The tags of the popup menu's items.
enum TTxtFilesCommand {
    tcProgrammOrdner = 1,
    tcProfilOrdner = 2,
    tcAndererOrdner = 3,
    tcKopiereOrdnerpfad = 4,
    tcBearbeiten = 5,
    tcNew = 6,
    tcDelete = 7,
};

// The data folder of modes 1 and 2: the program folder + "Daten/" and the home folder +
// "Kelvaro/". A place that is unknown gives a relative path, which is never used.
QString ProgramDataFolder(const TDataFolderPlaces& APlaces);
QString ProfileDataFolder(const TDataFolderPlaces& APlaces);

// What the chooser's layout depends on, in pixels.
struct TTxtFilesMetrics {
    QRect Screen;              // the screen's available area
    QMargins Frame;            // the window frame around the client area
    int ButtonWidth = 0;       // the one width of "O&K" and "S&chließen"
    int OrdnerButtonWidth = 0; // "&..."
    int ButtonHeight = 0;
    int LabelWidth = 0; // "Daten&ordner:"
    int EditHeight = 0;
    int ItemHeight = 0; // one line of the list
    int ListFrame = 0;  // the list's border on each side
    int FileCount = 0;
};

struct TTxtFilesLayout {
    QRect LB_Files, LE_OrdnerLabel, LE_Ordner, Btn_Ordner, Btn_OK, Btn_Cancel; // client coords
    QRect Client; // the client area on the screen
};

inline constexpr int TxtFilesLabelSpacing = 5;
inline constexpr int TxtFilesMaxListHeight = 250;

// The list on top, at most 250 pixels high; the folder field with its button below; the
// two buttons at the bottom; five buttons wide and in the middle of the screen.
TTxtFilesLayout ComputeTxtFilesLayout(const TTxtFilesMetrics& M);

class TTxtFilesDlg : public QDialog {
    Q_OBJECT

public:
    TTxtFilesDlg(const TDialogEnv& AEnv, const TTxtFilesData& AData);
    ~TTxtFilesDlg() override;

    // The full path of the data file that was current when the chooser opened.
    const QString& AktFilename() const { return FAktFilename; }

protected:
    void showEvent(QShowEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void CreateControls();
    void CreatePopupMenu();
    void SetCaptions();
    void BringDatenUpToDate();
    void FillFileList();
    void ApplyFontAndColors();
    void ArrangeControls();
    void ShowOrdner();
    void AnnounceFocus(QObject* AControl, Qt::FocusReason AReason);
    int SelectedRow() const;
    void SelectRow(int ARow);
    void Btn_OKClick();
    void PopupMenu_OrdnerPopup();
    void PM_Ordner_Clicks(int ATag);
    void ChooseModeFolder(const QString& AFolder);
    void BrowseFolder();
    void SelectDataFolder(const QString& AFolder);
    void CopyOrdnerpfad();
    void EditDatendatei();
    void NewDatendatei();
    void DeleteDatendatei();
    QAction* ActionOf(int ATag) const;

    TDialogEnv FEnv;
    TTxtFilesData FData;
    QString FAktFilename;
    QPointer<QObject> FAnnounced; // the control whose name was said last

    TTxtFilesModel* FModel = nullptr;
    QListView* LB_Files = nullptr;
    QLabel* LE_OrdnerLabel = nullptr;
    QLineEdit* LE_Ordner = nullptr;
    QPushButton* Btn_Ordner = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
    QMenu* PopupMenu_Ordner = nullptr;
};

// Shows the chooser modally. Returns 1 when it was left with "O&K", 2 when left with
// "S&chließen", Ctrl+F4 or the close box, 0 when it could not be shown.
TModalResult ExecuteTxtFilesDlg(const TDialogEnv& AEnv, const TTxtFilesData& AData);

} // namespace Kelvaro
