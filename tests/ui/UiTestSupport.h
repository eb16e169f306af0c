#pragma once

#include "data/SettingsC.h"
#include "speech/PlayerHelperC.h"
#include "speech/ScreenReaderDriver.h"
#include "speech/TolkSRD.h"
#include "support/TempDir.h"
#include "ui/DesktopOpener.h"
#include "ui/FolderBrowser.h"
#include "ui/Haupt.h"
#include "ui/MessageBoxes.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

// Lets failure messages name the case they are about.
inline std::ostream& operator<<(std::ostream& os, const QString& s) {
    return os << s.toStdString();
}

// Recording stand-ins for what a test cannot hear or click, and a prepared data folder.

// Records the file name of every cue started.
class RecordingPlayer : public Kelvaro::TSoundPlayer {
public:
    void Stop() override {}
    void Play(const QString& APath) override;
    QStringList Played; // file names without folder
};

// A screen reader that is always running and writes down what it is told to say.
class RecordingDriver : public Kelvaro::TScreenReaderDriver {
public:
    explicit RecordingDriver(QStringList& said)
        : TScreenReaderDriver(L"Aufnahme", true, true), FSaid(said) {}
    bool Speak(const std::wstring& S, bool) override { return Output(S, false); }
    bool Braille(const std::wstring&) override { return true; }
    bool IsSpeaking() override { return false; }
    bool Silence() override { return true; }
    bool IsActive() override { return true; }
    bool Output(const std::wstring& S, bool) override {
        FSaid << QString::fromStdWString(S);
        return true;
    }

private:
    QStringList& FSaid;
};

// Message boxes answered in advance; every box and beep is written down.
class RecordingBoxes : public Kelvaro::TMessageBoxes {
public:
    void Error(QWidget*, const QString& AText) override { Shown << "Error: " + AText; }
    void Information(QWidget*, const QString& AText) override { Shown << "Info: " + AText; }
    bool Confirm(QWidget*, const QString& AText) override;
    bool WarningQuestion(QWidget*, const QString& AText) override;
    void Beep() override { ++Beeps; }

    std::deque<bool> Answers; // for the questions, in order; none left answers No
    QStringList Shown;
    int Beeps = 0;

private:
    bool next();
};

// Writes down what the program hands to the desktop.
class RecordingDesktop : public Kelvaro::TDesktopOpener {
public:
    bool Open(const QString& A) override {
        Opened << A;
        return true;
    }
    bool OpenTextFile(const QString& A) override {
        Opened << "text: " + A;
        return true;
    }
    bool Start(const QString& AProgram, const QStringList& AParameters) override {
        Opened << "start: " + AProgram + " " + AParameters.join(' ');
        return true;
    }
    QStringList Opened;
};

// A folder browser answered in advance: each call takes the next answer (a folder, or an
// empty text for "cancelled"; none left cancels) and is written down.
class RecordingBrowser : public Kelvaro::TFolderBrowser {
public:
    struct Call {
        QString Caption;
        QString PreSelected;
    };
    bool Execute(QWidget*, const QString& ACaption, const QString& APreSelected,
                 QString& ASelected) override {
        Calls.push_back({ACaption, APreSelected});
        if (Answers.empty())
            return false;
        const QString answer = Answers.front();
        Answers.pop_front();
        if (answer.isEmpty())
            return false;
        ASelected = answer.endsWith(u'/') ? answer : answer + u'/';
        return true;
    }

    std::deque<QString> Answers;
    std::vector<Call> Calls;
};

// Settings, sounds and data folder in a temporary folder, and the window's services.
class UiFixture {
public:
    UiFixture();
    ~UiFixture();

    // Writes a data file into the data folder: title line, then one line per entry.
    void WriteDatendatei(const QString& AName, const QString& ATitel, const QStringList& AEntries);
    // A main window on the data folder with ACurrent as current data file, shown,
    // active and with its first fill done.
    std::unique_ptr<Kelvaro::TForm1_LF> Open(const QString& ACurrent);
    std::unique_ptr<Kelvaro::TForm1_LF> Create();

    // Puts what the settings file holds back to its start values; the folders stay.
    void ResetSettings();

    Kelvaro::TSettings Settings;
    TempDir Temp;
    QString DataFolder;
    RecordingPlayer Player;
    QStringList Said;
    Kelvaro::TTolkSRD Tolk;
    RecordingBoxes Boxes;
    RecordingDesktop Desktop;
    RecordingBrowser Browser;
};

// Runs events until nothing the window asked for is still pending.
void Settle(Kelvaro::TForm1_LF& AWindow);
// Waits until ACondition holds, running events; false when it never does.
bool WaitFor(const std::function<bool()>& ACondition);

// Runs AOpen, which shows a modal dialog and waits for it, and AAct on the dialog as soon
// as it is up. When no dialog comes up, or one is still open at the deadline, the test
// fails and every modal window is closed, so that a failing test never hangs.
void DriveModal(const std::function<void()>& AOpen, const std::function<void(QWidget*)>& AAct,
                int ADeadlineMs = 10000);
// The same for a command that shows several modal dialogs one after the other: AActs[i]
// acts on the i-th.
void DriveModals(const std::function<void()>& AOpen,
                 const std::vector<std::function<void(QWidget*)>>& AActs, int ADeadlineMs = 10000);

// Every visible widget of AWindow the user can tab to has an accessible name and a role
// that says what it is; returns how many there are.
int ExpectAccessibleNames(QWidget& AWindow);

// Chooses AItem of AMenu as the user does: the menu opens (its enabling step runs), then
// the item is triggered when it is enabled; AActs act on the modal dialogs it shows, one
// after the other. False when the item was disabled.
bool ChooseMenuItem(QWidget& AWindow, const char* AMenu, const char* AItem,
                    const std::vector<std::function<void(QWidget*)>>& AActs = {});

template <class T> T* Child(QWidget& AWindow, const char* AName) {
    return AWindow.findChild<T*>(QLatin1String(AName));
}
