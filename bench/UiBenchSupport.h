#pragma once

#include "speech/PlayerHelperC.h"
#include "speech/TolkSRD.h"
#include "ui/DialogLook.h"
#include "ui/MessageBoxes.h"

#include <QDialog>
#include <QWidget>

#include <chrono>

// What the window and dialog benchmarks share: an application on the offscreen platform,
// services that stay silent and answer every question with yes, and the clock.
namespace Kelvaro::Bench {

class SilentPlayer : public TSoundPlayer {
public:
    void Stop() override {}
    void Play(const QString&) override {}
};

class SilentBoxes : public TMessageBoxes {
public:
    void Error(QWidget*, const QString&) override {}
    void Information(QWidget*, const QString&) override {}
    bool Confirm(QWidget*, const QString&) override { return true; }
    bool WarningQuestion(QWidget*, const QString&) override { return true; }
    void Beep() override {}
};

// The application (made at the first call, on the offscreen platform) and a shown
// window that owns the dialogs, with silent services.
struct TUiBench {
    TUiBench();
    TDialogEnv Env();

    QWidget* Owner;
    SilentPlayer Player;
    SilentBoxes Boxes;
    TTolkSRD Tolk{[] { return TScreenReaderDriverList(); }};
};
TUiBench& UiBench();

using Clock = std::chrono::steady_clock;
inline double Seconds(Clock::time_point ASince) {
    return std::chrono::duration<double>(Clock::now() - ASince).count();
}

// Shows the modal dialog made at AMadeAt and closes it again once it is visible and
// drawn; returns the seconds from AMadeAt until then, its first full drawing included.
double OpenedIn(QDialog& ADialog, Clock::time_point AMadeAt);

} // namespace Kelvaro::Bench
