#pragma once

#include "data/DatenHelperC.h"
#include "search/SuchThreadC.h"
#include "ui/UiServices.h"

#include <QObject>

#include <cstdint>
#include <memory>

class QKeyEvent;
class QLineEdit;
class QPushButton;
class QTimer;
class QWidget;

// The live search of the main window: every change of the search text restarts the
// background search at once; Enter (or the search button) shows its result in the list
// with a cue; an emptied field shows every entry again.
namespace Kelvaro {

class TDaten;
struct TSettings;
class TErgebnisListe;
class TErgebnisModel;
class TStaticText;

// Where the focus goes after a fill.
enum class TFillFocus {
    Leave, // where it is
    Move   // to the list when it shows lines, else back to the search field
};

// n with a "." between groups of three digits counted from the right: 1234567 gives
// "1.234.567".
QString FormatThousands(std::int64_t n);

struct TLiveSearchControls {
    QLineEdit* LE_Text = nullptr;
    QPushButton* Btn_Suche = nullptr;
    TErgebnisListe* LB_Liste = nullptr;
    TErgebnisModel* Model = nullptr;
    TStaticText* ST_Status = nullptr;
};

class TLiveSearch : public QObject {
    Q_OBJECT

public:
    // The fill timer "TimerFillList" is a child of AOwner.
    TLiveSearch(const TSettings& ASettings, TDaten& ADaten, const TLiveSearchControls& AControls,
                const TUiServices& AServices, QWidget* AOwner);
    ~TLiveSearch() override;

    // Stops the running search and starts one with the current search text over the
    // current data file's entries.
    void StartSearch();
    // Rewrites the status line with the found and total counts.
    void UpdateStatus();
    // Refills the list once the current event has returned.
    void RequestFill(TFillFocus AFocus);
    // The user shows every entry again (empties the field, focuses the list).
    void ShowAll();
    // Lists every entry at once, without a search, and selects the one whose text is
    // ASelect (case ignored), or else the first.
    void ListAll(const QString& ASelect);
    // The window closes: a pending fill is dropped, and a fill under way stops before
    // its lines.
    void StopFill();

    // Every change of the search text.
    void TextChanged();
    // A key in the search field; true when it was consumed.
    bool KeyPress(QKeyEvent* AEvent);
    // The search button, or Enter in the search field.
    void SearchClicked(bool AShift);

    bool IsShiftPressed() const { return FIsShiftPressed; }
    // The search button works exactly when the field holds more than blanks and the
    // data file has entries.
    void EnableSearchButton();

private:
    void Fill();
    // The folded texts of AList's entries while the folded spelling is on (made when they
    // are missing or out of date); nullptr, and none kept, while it is off.
    std::shared_ptr<const TFoldedTexts> FoldedTextsFor(const TDatensatzDynArray& AList);
    void FillHits(TIndexList AHits, TFillFocus AFocus);
    void FillAll(TFillFocus AFocus);

    const TSettings& FSettings;
    TDaten& FDaten;
    TLiveSearchControls C;
    TUiServices FServices;
    bool FClosing = false;
    QTimer* TimerFillList = nullptr;
    TFillFocus FFillFocus = TFillFocus::Leave;
    bool FIsShiftPressed = false;
    std::unique_ptr<TSuchThread> SuchThread;
    TDatensatzDynArray FSuchListe;               // the entry array SuchThread searches
    const void* FPreparedStore = nullptr;        // the texts the searches were last readied for
    std::shared_ptr<const TFoldedTexts> FFolded; // while the folded spelling is on
};

} // namespace Kelvaro
