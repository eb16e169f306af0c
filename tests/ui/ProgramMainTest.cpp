// The program as a whole, started as real processes on the offscreen platform.
#include "app/RuntimeDir.h"
#include "app/ZqRegistry.h"
#include "app/ZqUtils.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

using namespace Kelvaro;

namespace {

bool waitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (done())
            return true;
        QThread::msleep(20);
    }
    return done();
}

// One user's world: home, configuration, runtime folder and a data folder, shared by
// the program instances a test starts and by the test itself (which writes requests
// as "another program").
class World {
public:
    World() {
        QDir().mkpath(dir.path("run"));
        QFile::setPermissions(dir.path("run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        dir.write("Daten/Telefon.txt", "Telefon\r\nHans M\xFCller\r\nHaus am See\r\n");
        // Settings without the close question, pointing at the data folder.
        dir.write("config/Kelvaro/Kelvaro.ini",
                  ("[Settings]\r\nCloseCheck=0\r\nDatenPath=" + dir.path("Daten") +
                   "\r\nDatendateiName=Telefon.txt\r\n")
                      .toUtf8());
        env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir.path("home"));
        env.insert("XDG_CONFIG_HOME", dir.path("config"));
        env.insert("XDG_RUNTIME_DIR", dir.path("run"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // The test process itself acts as the other program in the same world.
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", dir.path("run").toLocal8Bit());
    }
    ~World() {
        for (auto& p : processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
    }

    QProcess& start() {
        processes.push_back(std::make_unique<QProcess>());
        QProcess& p = *processes.back();
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KELVARO_PROGRAM), {});
        p.waitForStarted(10000);
        return p;
    }
    bool windowPublished() const { return FindWindowByTitle("Kelvaro V1.0").has_value(); }
    QString store() const { return dir.path("run/Kelvaro"); }
    QString ini() const { return dir.path("config/Kelvaro/Kelvaro.ini"); }

    TempDir dir;
    QProcessEnvironment env;
    std::vector<std::unique_ptr<QProcess>> processes;
    QByteArray savedRuntime;
};

void request(void (*fill)(TRegistrySettings&)) {
    TRegistrySettings r;
    fill(r);
    ASSERT_TRUE(WriteRegistrySettings("Kelvaro", r));
}

bool closeByRequest(QProcess& p) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (!QFileInfo::exists(QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")) +
                               "/Kelvaro/ProgramClose"))
            request([](TRegistrySettings& r) { r.Close = "1"; });
        if (p.waitForFinished(500))
            return true;
    }
    return false;
}

} // namespace

TEST(ProgramMain, SecondStartHandsOverAndEndsAtOnce) {
    World w;
    QProcess& first = w.start();
    ASSERT_TRUE(waitUntil([&] { return w.windowPublished(); }, 15000))
        << "first instance has no window";

    QProcess& second = w.start();
    ASSERT_TRUE(second.waitForFinished(5000)) << "a second start must end by itself";
    EXPECT_EQ(second.exitCode(), 0);
    // The first instance takes the front request out of the store.
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(w.store()); }, 2000));
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST(ProgramMain, CloseRequestClosesWithoutQuestionAndSavesSettings) {
    World w;
    // The question would block the close: switch it on to show that it is skipped.
    w.dir.write(
        "config/Kelvaro/Kelvaro.ini",
        ("[Settings]\r\nCloseCheck=1\r\nDatenPath=" + w.dir.path("Daten") + "\r\n").toUtf8());
    QProcess& first = w.start();
    ASSERT_TRUE(waitUntil([&] { return w.windowPublished(); }, 15000));
    // The window is findable before the watcher runs, and the watcher drops what it
    // finds at its start: like any sender, ask again until the request is taken.
    ASSERT_TRUE(closeByRequest(first)) << "the close request did not close the program";
    EXPECT_EQ(first.exitCode(), 0);
    const QByteArray ini = readFileBytes(w.ini());
    EXPECT_TRUE(ini.contains("WindowState=")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("SoundsEnabled=1"));
    EXPECT_FALSE(w.windowPublished());
}

TEST(ProgramMain, RequestLeftFromBeforeTheStartIsDropped) {
    World w;
    request([](TRegistrySettings& r) { r.Close = "1"; });
    QProcess& first = w.start();
    ASSERT_TRUE(waitUntil([&] { return w.windowPublished(); }, 15000));
    // The old request is gone without having closed the program.
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(w.store()); }, 2000));
    EXPECT_FALSE(first.waitForFinished(700));
    EXPECT_TRUE(closeByRequest(first));
}
