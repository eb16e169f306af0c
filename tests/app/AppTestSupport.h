#pragma once

#include "support/TempDir.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

// Points the per-user folders of this process (and of the processes it starts) at a
// fresh temporary folder for the lifetime of the object: the runtime folder, the
// home and cache folders and the temporary folder.
class TestUserFolders {
public:
    TestUserFolders() {
        set("XDG_RUNTIME_DIR", FDir.path("run"));
        set("HOME", FDir.path("home"));
        set("XDG_CACHE_HOME", FDir.path("home/.cache"));
        set("TMPDIR", FDir.path("tmp"));
        for (const char* sub : {"run", "home", "tmp"})
            QDir().mkpath(FDir.path(sub));
        QFile::setPermissions(FDir.path("run"), QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ExeOwner | QFile::ReadUser |
                                                    QFile::WriteUser | QFile::ExeUser);
    }
    ~TestUserFolders() {
        for (auto it = FSaved.rbegin(); it != FSaved.rend(); ++it) {
            if (it->second.isNull())
                qunsetenv(it->first.constData());
            else
                qputenv(it->first.constData(), it->second);
        }
    }
    TestUserFolders(const TestUserFolders&) = delete;
    TestUserFolders& operator=(const TestUserFolders&) = delete;

    // The runtime folder, with trailing "/".
    QString runtime() const { return FDir.path("run/"); }
    QString path(const QString& name) const { return FDir.path(name); }
    void set(const char* name, const QString& value) {
        FSaved.emplace_back(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
        qputenv(name, value.toUtf8());
    }

private:
    TempDir FDir;
    std::vector<std::pair<QByteArray, QByteArray>> FSaved;
};

// Runs the event loop of this thread until APredicate holds or AMs have passed.
inline bool waitUntil(const std::function<bool()>& APredicate, int AMs = 5000) {
    const QDeadlineTimer deadline(AMs);
    while (!APredicate()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Lets the event loop run for AMs, to see that something does not happen.
inline void keepRunning(int AMs) {
    waitUntil([] { return false; }, AMs);
}

// The helper process of HandOverHelper.cpp.
class HelperProcess {
public:
    explicit HelperProcess(const QStringList& AArguments) {
        FProcess.start(QStringLiteral(KELVARO_HANDOVER_HELPER), AArguments);
        FProcess.waitForStarted(10000);
    }
    ~HelperProcess() {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.closeWriteChannel();
            if (!FProcess.waitForFinished(10000))
                FProcess.kill();
            FProcess.waitForFinished(10000);
        }
    }
    // The next line the helper prints, without its line break.
    QByteArray readLine() {
        while (!FProcess.canReadLine() && FProcess.waitForReadyRead(10000)) {
        }
        return FProcess.readLine().trimmed();
    }
    // Ends the helper the way a crash would: no clean-up runs.
    void crash() {
        FProcess.kill();
        FProcess.waitForFinished(10000);
    }
    // Lets the helper end normally and returns its exit code.
    int finish() {
        FProcess.closeWriteChannel();
        FProcess.waitForFinished(10000);
        return FProcess.exitCode();
    }
    qint64 pid() const { return FProcess.processId(); }

private:
    QProcess FProcess;
};
