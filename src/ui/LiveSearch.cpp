#include "ui/LiveSearch.h"

#include "app/ZqUtils.h"
#include "data/DatenC.h"
#include "data/SettingsC.h"
#include "data/TextCodec.h"
#include "speech/PlayerHelperC.h"
#include "speech/TolkSRD.h"
#include "ui/ErgebnisListe.h"
#include "ui/ErgebnisModel.h"
#include "ui/MessageBoxes.h"
#include "ui/StaticText.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <new>

#include <utility>

namespace Kelvaro {

QString FormatThousands(std::int64_t n) {
    const bool negative = n < 0;
    QString digits = QString::number(negative ? -n : n);
    for (qsizetype pos = digits.size() - 3; pos > 0; pos -= 3)
        digits.insert(pos, u'.');
    return negative ? u'-' + digits : digits;
}

TLiveSearch::TLiveSearch(const TSettings& ASettings, TDaten& ADaten,
                         const TLiveSearchControls& AControls, const TUiServices& AServices,
                         QWidget* AOwner)
    : FSettings(ASettings), FDaten(ADaten), C(AControls), FServices(AServices) {
    TimerFillList = new QTimer(AOwner);
    TimerFillList->setObjectName(QStringLiteral("TimerFillList"));
    // The fill runs once the event that asked for it has returned, and not later.
    TimerFillList->setInterval(0);
    connect(TimerFillList, &QTimer::timeout, this, [this] { Fill(); });
    connect(C.LE_Text, &QLineEdit::textChanged, this, [this] { TextChanged(); });
    connect(C.Btn_Suche, &QPushButton::clicked, this, [this] {
        SearchClicked(QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier));
    });
}

TLiveSearch::~TLiveSearch() {
    TimerFillList->stop();
}

void TLiveSearch::StartSearch() {
    // Freeing a search thread stops it and waits for it: the old search is over before
    // the new one starts.
    SuchThread.reset();
    FSuchListe = FDaten.Datendatei().GetList(FSettings.SortList);
    SuchThread = std::make_unique<TSuchThread>(TrimText(C.LE_Text->text()), FSuchListe,
                                               FoldedTextsFor(FSuchListe));
}

std::shared_ptr<const TFoldedTexts> TLiveSearch::FoldedTextsFor(const TDatensatzDynArray& AList) {
    if (!FSettings.FoldSpelling) {
        FFolded.reset(); // the option off costs no memory
        return nullptr;
    }
    if (!FFolded || !FFolded->IsFor(AList.store())) {
        try {
            // After an edit only the new texts are folded; the rest is shared.
            FFolded = TFoldedTexts::Build(AList.storePtr(), FFolded.get());
        } catch (const std::bad_alloc&) {
            // Without the memory for the folded texts the search keeps the plain rule
            // rather than failing.
            FFolded.reset();
        }
    }
    return FFolded;
}

void TLiveSearch::EnableSearchButton() {
    C.Btn_Suche->setEnabled(!TrimText(C.LE_Text->text()).isEmpty() && !C.LE_Text->isReadOnly());
}

void TLiveSearch::TextChanged() {
    StartSearch();
    EnableSearchButton();
    // An emptied field shows every entry at once; typing drops a pending fill.
    if (C.LE_Text->text().isEmpty())
        TimerFillList->start();
    else
        TimerFillList->stop();
}

bool TLiveSearch::KeyPress(QKeyEvent* AEvent) {
    if (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) {
        if (C.Btn_Suche->isEnabled())
            SearchClicked(AEvent->modifiers().testFlag(Qt::ShiftModifier) ||
                          QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier));
        else
            FServices.Boxes.Beep();
        return true;
    }
    const QString text = AEvent->text();
    if (C.LE_Text->isReadOnly() && !text.isEmpty() && text.at(0).unicode() >= 32 &&
        !AEvent->modifiers().testAnyFlags(Qt::ControlModifier | Qt::AltModifier)) {
        FServices.Boxes.Beep();
        return true;
    }
    return false;
}

void TLiveSearch::SearchClicked(bool AShift) {
    FIsShiftPressed = AShift;
    C.Model->Clear();
    RequestFill(TFillFocus::Move);
}

void TLiveSearch::RequestFill(TFillFocus AFocus) {
    FFillFocus = AFocus;
    TimerFillList->start();
}

void TLiveSearch::ShowAll() {
    C.LE_Text->clear();
    TimerFillList->start();
    C.LB_Liste->setFocus(Qt::OtherFocusReason);
}

void TLiveSearch::StopFill() {
    FClosing = true;
    TimerFillList->stop();
}

void TLiveSearch::ListAll(const QString& ASelect) {
    TDatensatzDynArray all = FDaten.Datendatei().GetList(FSettings.SortList);
    const std::int32_t count = all.size();
    std::int32_t row = 0;
    if (!ASelect.isEmpty()) {
        std::string lower;
        const QByteArray utf8 = ASelect.toUtf8();
        AppendLowerCaseUtf8(std::string_view(utf8.constData(), utf8.size()), lower);
        for (std::int32_t i = 0; i < count; ++i) {
            if (all.textIgnoreCase(i) == lower) {
                row = i;
                break;
            }
        }
    }
    C.LB_Liste->setUpdatesEnabled(false);
    C.Model->SetRows(std::move(all), TIndexList::All(count));
    if (count > 0)
        C.LB_Liste->setCurrentIndex(C.Model->index(row));
    C.LB_Liste->setUpdatesEnabled(true);
}

void TLiveSearch::Fill() {
    TimerFillList->stop();
    C.Model->Clear();
    if (SuchThread)
        SuchThread->WaitFor();
    const TFillFocus focus = std::exchange(FFillFocus, TFillFocus::Leave);
    const bool searchDisplay =
        FDaten.Datendatei().Count() > 0 && !TrimText(C.LE_Text->text()).isEmpty();
    TIndexList hits;
    if (searchDisplay) {
        if (SuchThread)
            hits = FIsShiftPressed ? SuchThread->IndexListCaseSensitive()
                                   : SuchThread->IndexListIgnoreCase();
        PlayWav(FServices.Player, FSettings.SoundsPath, FSettings.SoundsEnabled,
                hits.empty() ? QStringLiteral("NotFound.wav") : QStringLiteral("Found.wav"));
    }
    // Closing stops a fill before its lines; the list stays empty and status and hints
    // are left as they are.
    if (FClosing)
        return;
    C.LB_Liste->setUpdatesEnabled(false);
    if (searchDisplay)
        FillHits(std::move(hits), focus);
    else
        FillAll(focus);
    if (C.Model->Count() > 0 && !C.LB_Liste->selectionModel()->hasSelection())
        C.LB_Liste->setCurrentIndex(C.Model->index(0));
    C.LB_Liste->setUpdatesEnabled(true);
    UpdateStatus();
}

void TLiveSearch::FillHits(TIndexList AHits, TFillFocus AFocus) {
    const bool found = !AHits.empty();
    // The list takes the focus before its lines arrive, so that Orca hears of the list
    // first and of its first line after; the other way round it drops the line.
    if (AFocus == TFillFocus::Move && found)
        C.LB_Liste->setFocus(Qt::OtherFocusReason);
    C.Model->SetRows(FSuchListe, std::move(AHits));
    if (found)
        return;
    if (AFocus == TFillFocus::Move) {
        C.LE_Text->setFocus(Qt::OtherFocusReason);
        C.LE_Text->selectAll();
    }
    // The cue alone leaves a user who cannot hear it, or has sounds off, without an
    // answer.
    FServices.Tolk.Output(QStringLiteral("Nichts gefunden"), false);
}

void TLiveSearch::FillAll(TFillFocus AFocus) {
    TDatensatzDynArray all = FDaten.Datendatei().GetList(FSettings.SortList);
    if (AFocus == TFillFocus::Move && !all.empty())
        C.LB_Liste->setFocus(Qt::OtherFocusReason);
    // Texts the searches have not met yet (a file shown, loaded again or changed): the
    // searches are readied for them before the user types, the folded texts made too
    // while the folded spelling is on.
    if (!all.empty())
        FoldedTextsFor(all);
    if (!all.empty() && FPreparedStore != &all.store()) {
        TSuchThread::Prepare(all);
        FPreparedStore = &all.store();
    }
    const std::int32_t count = all.size();
    C.Model->SetRows(std::move(all), TIndexList::All(count));
}

void TLiveSearch::UpdateStatus() {
    QString text;
    if (!C.LE_Text->text().isEmpty())
        text = QStringLiteral("Gefunden: %1  |  ").arg(FormatThousands(C.Model->Count()));
    text += QStringLiteral("Datensätze insgesamt: %1")
                .arg(FormatThousands(FDaten.Datendatei().Count()));
    if (C.ST_Status->text() != text) {
        C.ST_Status->setText(text);
        C.ST_Status->setAccessibleName(text);
    }
}

} // namespace Kelvaro
