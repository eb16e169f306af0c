#pragma once

#include "app/ZqRegistry.h"
#include "ui/ChangeWatch.h"
#include "ui/DatenController.h"
#include "ui/HauptControls.h"
#include "ui/HauptMenus.h"
#include "ui/HauptView.h"
#include "ui/LiveSearch.h"

#include <QColor>
#include <QFont>
#include <QMainWindow>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace Kelvaro {

class TChangeWatch;
class TDateiCommands;
class TDatenAnsicht;
class TDesktopOpener;
class TFolderBrowser;
class TEintragCommands;
class THilfeCommands;
class TErgebnisListe;
class TErgebnisModel;
class TMessageBoxes;
class TSoundPlayer;
class TStaticText;
class TWorkAreaPlacement;
class TTolkSRD;

// The main window: title, status, search field, result list and the three buttons,
// with the menus. It owns the data controller (the data folder, the current data file and
// the undo history) and follows its signals, the screen reader front (unless one is
// handed in), the window font and colours and the live search.
class TForm1_LF : public QMainWindow, public THandOverWindow, public THauptView {
    Q_OBJECT

public:
    // Null services are replaced by the program's own: a loaded TTolkSRD owned by the
    // window, DefaultSoundPlayer() and DefaultMessageBoxes(). Services handed in stay
    // the caller's and must outlive the window.
    explicit TForm1_LF(TSettings& ASettings, TTolkSRD* ATolk = nullptr,
                       TSoundPlayer* APlayer = nullptr, TMessageBoxes* ABoxes = nullptr,
                       TDesktopOpener* ADesktop = nullptr, TFolderBrowser* ABrowser = nullptr,
                       QWidget* AParent = nullptr);
    ~TForm1_LF() override;

    // The settings file: LoadIni reads it into the settings and the window and applies
    // font and colours; false when the file exists but cannot be read (nothing changed).
    // SaveIni writes it from the current values; false when that failed. Neither shows
    // a message.
    bool LoadIni();
    bool SaveIni() override;

    TDaten& Daten() { return FController->Daten(); }
    TDatenController& Controller() { return *FController; }
    TSettings& Settings() { return FSettings; }
    TTolkSRD& Tolk() { return *FTolk; }

    // Shows ATitel in the title line ("(Kein Titel)" for a blank one).
    void SetTitelText(const QString& ATitel);
    void ApplyFontAndColors();

    // Stops the running search and starts one with the current search text over the
    // current data file's entries.
    // Refills the result list after the current event.
    void RequestFill(TFillFocus AFocus);
    // The result list: the selected line (-1: none), the number of lines, the text of
    // line ARow; selecting line ARow (-1: none) and showing it; showing AText in line ARow
    // without a refill.
    int SelectedRow() const override;
    int RowCount() const;
    QString RowText(int ARow) const override;
    void SelectRow(int ARow);
    void PatchRow(int ARow, const QString& AText);
    void FocusTitel() override;
    TDialogLook DialogLook() const override;
    // What the command groups work with: the data folder, the services, this window.
    TCommandContext Context();

    QFont MainFont() const override { return FMainFont; }
    // Colours as the settings file stores them: $00BBGGRR, or negative for a system colour.
    std::int32_t FontColor() const override { return FFontColor; }
    std::int32_t BackColor() const override { return FBackColor; }
    void SetFontAndColors(const QFont& AFont, std::int32_t AFontColor,
                          std::int32_t ABackColor) override;
    void SetMainFont(const QFont& AFont, std::int32_t AFontColor);
    void SetBackColor(std::int32_t ABackColor);

    bool IsClosing() const { return FIsClosing; }
    // True while the chooser or the editor has been asked for but not yet opened.
    bool RequestPending() const;

    // The user came back to the program: the current data file is checked for changes on
    // disk, unless a dialog of the program is open.
    void ApplicationActivated();
    bool IsShiftPressed() const;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

    void WMProgramClose() override;
    void WMProgramSetFocus() override;
#ifdef _WIN32
    // The hand-over messages that other programs send to the window itself: $0464 and
    // $0465 close it, $04C8 brings it to the front.
    bool nativeEvent(const QByteArray& AEventType, void* AMessage, qintptr* AResult) override;
#endif

private:
    void CreateControls();
    void CreateMenus();
    void CreateShortcuts();

    // Where the data folder modes put their folders: beside the program, in the home folder.
    static TDataFolderPlaces Places();

    // The close query: the close question and saving the settings; true when the
    // window may close.
    bool FormCloseQuery();

    // The data file chooser and the editor, opened after the current event.
    void RequestChooser(TChooserStart AStart = TChooserStart::OnRequest);
    void RequestEditor(TEditorOptions AOption);

    void MM_K_GoTitelClick();
    void MM_K_GoSuchfeldClick();
    void MM_K_GoListeClick();
    void MM_K_AlleClick();
    void MM_EinstellungenClick();
    void MM_E_SortListClick();
    void MM_E_FoldSpellingClick();

    // Opens AMenu for the keyboard (context menu key, Shift+F10) below the current line of
    // AControl, or at its top left.
    void PopupForKeyboard(QMenu* AMenu, QWidget* AControl);

    TSettings& FSettings;
    std::unique_ptr<TTolkSRD> FOwnTolk;
    TTolkSRD* FTolk = nullptr;
    TSoundPlayer* FPlayer = nullptr;
    TMessageBoxes* FBoxes = nullptr;
    TDesktopOpener* FDesktop = nullptr;
    TFolderBrowser* FBrowser = nullptr;
    std::unique_ptr<TDatenController> FController;
    // After FController: it stops its search thread before the data it reads is freed.
    std::unique_ptr<TLiveSearch> FLiveSearch;
    std::unique_ptr<TDatenAnsicht> FAnsicht; // follows FController, uses FLiveSearch
    std::unique_ptr<TEintragCommands> FEintrag;
    std::unique_ptr<TDateiCommands> FDatei;
    std::unique_ptr<TChangeWatch> FChangeWatch;
    std::unique_ptr<THilfeCommands> FHilfe;

    QFont FMainFont;
    std::int32_t FFontColor = 0; // black
    int FMainFontCharSet = 0;
    std::int32_t FBackColor = 0xFFFFFF;

    bool FAutoClose = false;
    bool FIsClosing = false;
    bool FShown = false;

    THauptControls C;
    TWorkAreaPlacement* FPlacement = nullptr;

    // The chooser and editor requests not yet carried out.
    std::optional<TChooserStart> FChooserRequest;
    std::optional<TEditorOptions> FEditorRequest;

    THauptMenus FMenus;
    TMenuEnabling* FMenuEnabling = nullptr;
};

} // namespace Kelvaro
