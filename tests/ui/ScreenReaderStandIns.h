// Stand-ins for NVDA and JAWS as the program's drivers see them, for the Windows speech
// tests: each logs what it receives into a file, one UTF-8 line per call.
#pragma once

#include "support/TempDir.h"

#include <QProcess>
#include <QString>
#include <QStringList>

// The lines of a stand-in's log, without the drivers' "is it running" questions.
QStringList LoggedCalls(const QString& ALog);

// The stand-in NVDA (tests/speech/NvdaStandIn.cpp) as a process of its own, for as long
// as the object lives: NVDA's window and its controller server on local RPC.
class NvdaStandIn {
public:
    enum TWindow { WithWindow, WithoutWindow };

    NvdaStandIn(const TempDir& ATemp, const QString& ALog, TWindow AWindow = WithWindow);
    ~NvdaStandIn();
    NvdaStandIn(const NvdaStandIn&) = delete;
    NvdaStandIn& operator=(const NvdaStandIn&) = delete;

    // True once its server listens (and its window exists, when it has one).
    bool Ready();
    bool Running() const { return FProcess.state() != QProcess::NotRunning; }
    // Ends it as NVDA ends: its window is closed and its server stops.
    bool End();

private:
    QString FReady;
    QProcess FProcess;
};

// The stand-in JAWS: its COM object (jaws-api-standin.dll beside the test program)
// registered under JAWS's class, its log named in this process's environment, and
// JAWS's window, for as long as the object lives.
class JawsStandIn {
public:
    explicit JawsStandIn(const QString& ALog);
    ~JawsStandIn();
    JawsStandIn(const JawsStandIn&) = delete;
    JawsStandIn& operator=(const JawsStandIn&) = delete;

    bool Ready() const { return FRegistered && FWindow != nullptr; }
    // Ends it as JAWS ends: its window goes.
    void End();

private:
    bool FRegistered = false;
    void* FWindow = nullptr; // JAWS's window (HWND)
};
