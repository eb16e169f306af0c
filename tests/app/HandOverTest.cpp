/*
 * Exercises the hand-over of requests between program instances: values lie as files in a store
 * folder, are read and removed again, and a watcher turns them into window messages. The fixture
 * gives every test its own temporary user folders, so the store is absent at the start. The store
 * tests call read and write directly. The watcher tests put values down, wait for the store to
 * vanish as the sign that a poll has taken them, and then check what the recording window
 * received. Messages arrive through this thread's event loop, which waitUntil keeps running.
 */
#include "AppTestSupport.h"
#include "app/ZqRegistry.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Kelvaro;

namespace {

const QString App = QStringLiteral("Kelvaro");

// One message as the main window received it.
struct TReceived {
    // The three WM_COPYDATA fields keep their zero or empty values for the other messages.
    unsigned Msg = 0;
    QString Text;      // WM_COPYDATA: the text
    quint32 Bytes = 0; // WM_COPYDATA: the byte count
    quintptr Word = 0; // WM_COPYDATA: the data word
    bool OnMainThread = false;
};

// A main window as far as the hand-over sees it: records what arrives.
class RecordingWindow : public THandOverWindow {
public:
    std::vector<TReceived> Received;

protected:
    void WMCopyData(const TCopyDataStruct& AData) override {
        TReceived r = record(WM_COPYDATA);
        const auto* units = static_cast<const char16_t*>(AData.lpData);
        // The count is in bytes and a UTF-16 unit has two: 26 bytes are 13 units, 12 of text and
        // the null. Without that null Text stays empty, so a comparison with the expected text
        // also checks the terminator.
        const qsizetype count = AData.cbData / 2;
        // The text arrives with its terminating null, which the byte count includes.
        if (count > 0 && units[count - 1] == 0)
            r.Text = QString::fromUtf16(units, count - 1);
        r.Bytes = AData.cbData;
        r.Word = AData.dwData;
        Received.push_back(r);
    }
    void WMProgramClose() override { Received.push_back(record(WM_PROGRAMCLOSE)); }
    void WMProgramSetFocus() override { Received.push_back(record(WM_PROGRAMSETFOCUS)); }

private:
    // Notes the thread on which the handler runs by comparing it with the application object's
    // thread, so the application object has to exist before a message arrives.
    static TReceived record(unsigned msg) {
        TReceived r;
        r.Msg = msg;
        r.OnMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        return r;
    }
};

class HandOver : public ::testing::Test {
protected:
    // The runtime path already ends in "/", so the name is appended directly.
    QString store() const { return Folders.runtime() + App; }
    QString value(const QString& name) const { return store() + "/" + name; }
    bool has(const QString& name) const { return QFileInfo::exists(value(name)); }
    // Writes a value the way a foreign process could, past the functions under test. The folder's
    // mode is set explicitly because a store that the group or others can write to is refused, and
    // the umask might leave it so. A failed assertion ends this helper, not the test that called
    // it.
    void put(const QString& name, const QByteArray& text) const {
        QDir().mkdir(store());
        QFile::setPermissions(store(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(writeFileBytes(value(name), text));
    }
    // Puts a whole set of values into the store at once, as a single poll must see it.
    void putAtOnce(const std::vector<std::pair<QString, QByteArray>>& values) const {
        // Files written one by one could be split over two polls. They are gathered in a
        // neighbouring folder, and a rename within the same parent makes them appear together. The
        // rename needs the store to be absent or empty, so callers wait until it has vanished
        // before the next call.
        const QString staging = Folders.runtime() + ".staging";
        QDir().mkdir(staging);
        for (const auto& [name, text] : values)
            ASSERT_TRUE(writeFileBytes(staging + "/" + name, text));
        ::chmod(QFile::encodeName(staging).constData(), 0700);
        ASSERT_EQ(::rename(QFile::encodeName(staging).constData(),
                           QFile::encodeName(store()).constData()),
                  0);
    }

    TestUserFolders Folders;
};

} // namespace

// ---- The store ----

TEST_F(HandOver, FrontRequestCarriesOnlySetFocus) {
    // An empty text becomes "1", since an empty value would be taken out of the store without
    // counting as a request.
    const struct { QString Text, Expected; } cases[] = {{"", "1"}, {"jetzt", "jetzt"}};
    for (const auto& c : cases) {
        // All three fields start filled, so the comparison shows that the parameters and the close
        // request are cleared.
        TRegistrySettings s{"alt", "alt", "alt"};
        SetFocusRegistrySettings(c.Text, s);
        EXPECT_EQ(s, (TRegistrySettings{"", c.Expected, ""}));
    }
}

TEST_F(HandOver, WrittenRequestsAreTakenOutOnceAndTheStoreVanishes) {
    // Settings with three empty fields count as success, although no folder is created for them.
    EXPECT_TRUE(WriteRegistrySettings(App, {}));
    EXPECT_FALSE(QFileInfo::exists(store())) << "nothing to write touches nothing";

    ASSERT_TRUE(WriteRegistrySettings(App, {"Grüße €", "", ""}));
    ASSERT_TRUE(WriteRegistrySettings(App, {"", "1", ""})); // leaves Parameters alone
    EXPECT_EQ(readFileBytes(value("ProgramParameters")), "Grüße €");
    EXPECT_EQ(readFileBytes(value("ProgramSetFocus")), "1");
    EXPECT_FALSE(has("ProgramClose"));
    // The mask drops the file type bits and leaves the permissions, which must admit the owner
    // alone.
    struct stat st {};
    ::lstat(QFile::encodeName(store()).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Filled beforehand to show that reading overwrites every field. The second read finds no
    // store, returns false and has to empty the fields again.
    TRegistrySettings s{"x", "x", "x"};
    EXPECT_TRUE(ReadRegistrySettings(App, s));
    EXPECT_EQ(s, (TRegistrySettings{"Grüße €", "1", ""}));
    EXPECT_FALSE(QFileInfo::exists(store()));
    EXPECT_FALSE(ReadRegistrySettings(App, s));
    EXPECT_EQ(s, TRegistrySettings{});
}

// The store folder goes away when nothing is left in it, so a value under an unknown name keeps
// it. Such a value does not count as a request either: the second read returns false although the
// folder still has content.
TEST_F(HandOver, ForeignValuesStayAndKeepTheStore) {
    put("ProgramClose", "1");
    put("Fremd", "von einem anderen Programm");
    TRegistrySettings s;
    EXPECT_TRUE(ReadRegistrySettings(App, s));
    EXPECT_EQ(s.Close, "1");
    EXPECT_FALSE(has("ProgramClose"));
    EXPECT_EQ(readFileBytes(value("Fremd")), "von einem anderen Programm");
    EXPECT_FALSE(ReadRegistrySettings(App, s));
    EXPECT_TRUE(QFileInfo::exists(store()));
}

// The result of a read says whether a value was taken out, not whether it had any text: here it is
// true while all fields are empty.
TEST_F(HandOver, AnEmptyValueIsARequestTaken) {
    put("ProgramSetFocus", "");
    TRegistrySettings s{"x", "x", "x"};
    EXPECT_TRUE(ReadRegistrySettings(App, s));
    EXPECT_EQ(s, TRegistrySettings{});
    EXPECT_FALSE(QFileInfo::exists(store()));
}

TEST_F(HandOver, AValueThatIsNoTextStopsEveryReadAtIt) {
    put("ProgramParameters", "p");
    // A folder stands where the value's file is expected, so it cannot be read as text, whatever
    // rights the test runs with.
    QDir().mkpath(value("ProgramSetFocus"));
    put("ProgramClose", "1");
    // Values are read in the order parameters, focus, close. The first poll takes "p" and stops at
    // the folder; the second finds no parameters and stops at the same place, so the close request
    // behind it stays in the store both times.
    for (int poll = 0; poll < 2; ++poll) {
        TRegistrySettings s;
        EXPECT_FALSE(ReadRegistrySettings(App, s));
        EXPECT_EQ(s.Parameters, poll == 0 ? "p" : "") << "read before the error, kept";
        EXPECT_EQ(s.Close, "");
        EXPECT_FALSE(has("ProgramParameters"));
        EXPECT_TRUE(has("ProgramClose")) << "after the error, not taken";
    }
}

TEST_F(HandOver, AStoreOthersCouldTouchIsNeitherReadNorWritten) {
    const struct {
        const char* Why;
        std::function<void(const QString&)> Spoil;
        bool NeedsRoot;
    } cases[] = {
        {"writable by others",
         [](const QString& p) {
             QFile::setPermissions(p, QFile::permissions(p) | QFile::WriteOther);
         },
         false},
        {"writable by the group",
         [](const QString& p) {
             QFile::setPermissions(p, QFile::permissions(p) | QFile::WriteGroup);
         },
         false},
        {"owned by another user",
         [](const QString& p) {
             // Giving a folder to another user needs root rights, so this case is skipped without
             // them.
             ASSERT_EQ(::chown(QFile::encodeName(p).constData(), 65534, 65534), 0);
         },
         true},
        {"a link to a folder of ours",
         [this](const QString& p) {
             // The folder is moved aside and a link takes its place. The target itself has
             // acceptable owner and mode, so the refusal has to come from the link.
             const QString real = Folders.path("elsewhere");
             QDir().rename(p, real);
             ASSERT_EQ(
                 ::symlink(QFile::encodeName(real).constData(), QFile::encodeName(p).constData()),
                 0);
         },
         false},
    };
    for (const auto& c : cases) {
        if (c.NeedsRoot && !runningAsRoot())
            continue;
        // Undoes the previous case. QFile::remove takes away a link but not a folder, and the
        // recursive removal deals with a real folder; whichever does not apply changes nothing.
        QDir(Folders.path("elsewhere")).removeRecursively();
        QFile::remove(store());
        QDir(store()).removeRecursively();
        put("ProgramClose", "1");
        c.Spoil(store());
        TRegistrySettings s;
        EXPECT_FALSE(ReadRegistrySettings(App, s)) << c.Why;
        EXPECT_EQ(s.Close, "") << c.Why;
        // A refused store has to keep its content: the request is neither delivered nor deleted,
        // and the write below must add nothing.
        EXPECT_TRUE(has("ProgramClose")) << c.Why;
        EXPECT_FALSE(WriteRegistrySettings(App, {"", "1", ""})) << c.Why;
        EXPECT_FALSE(has("ProgramSetFocus")) << c.Why;
    }
}

// The name becomes part of a path. An empty name or "." would mean the runtime folder itself, ".."
// its parent, and a slash would lead into another folder, so both directions refuse them.
TEST_F(HandOver, NamesThatAreNoFolderNameAreRefused) {
    for (const QString name : {"", ".", "..", "a/b", "../Kelvaro"}) {
        TRegistrySettings s;
        EXPECT_FALSE(WriteRegistrySettings(name, {"", "1", ""})) << name.toStdString();
        EXPECT_FALSE(ReadRegistrySettings(name, s)) << name.toStdString();
    }
    EXPECT_TRUE(QDir(Folders.runtime()).isEmpty());
}

// ---- Parameters ----

TEST_F(HandOver, ParametersAreSentTrimmedWithTheirTerminatingNull) {
    RecordingWindow window;
    EXPECT_TRUE(SendParameters(&window, "\t Liste öffnen \r\n"));
    // Control characters are trimmed along with blanks, so this text has nothing left to send and
    // counts as no parameters, like the empty one below.
    EXPECT_FALSE(SendParameters(&window, " \x01\n"));
    EXPECT_FALSE(SendParameters(&window, ""));
    ASSERT_EQ(window.Received.size(), 1u);
    EXPECT_EQ(window.Received[0].Text, "Liste öffnen");
    // "Liste öffnen" has 12 UTF-16 units; with the null that makes 13 units, or 26 bytes. The
    // blank between the words is kept.
    EXPECT_EQ(window.Received[0].Bytes, (12u + 1) * 2);
    EXPECT_EQ(window.Received[0].Word, 0u);
}

TEST_F(HandOver, EveryMessageNumberReachesItsHandler) {
    RecordingWindow window;
    // Two message numbers lead to the same close handler. The last number has no handler: Send has
    // to return false, and the 0 stands for nothing received.
    const struct {
        unsigned Sent, Handled;
    } cases[] = {{WM_PROGRAMCLOSE, WM_PROGRAMCLOSE},
                 {WM_PROGRAMCLOSE2, WM_PROGRAMCLOSE},
                 {WM_PROGRAMSETFOCUS, WM_PROGRAMSETFOCUS},
                 {0x0401, 0}};
    for (const auto& c : cases) {
        window.Received.clear();
        EXPECT_EQ(window.Send(c.Sent), c.Handled != 0);
        EXPECT_EQ(window.Received.empty() ? 0u : window.Received[0].Msg, c.Handled);
    }
}

// ---- The watcher ----

TEST_F(HandOver, RequestOfAnotherProcessReachesTheMainThread) {
    RecordingWindow window;
    put("ProgramSetFocus", "1"); // left over from before: dropped unseen
    TWatchRegistrySettings watcher(&window, App);
    // Once the store has vanished the first read is over, so the requests below can no longer be
    // dropped as left over.
    ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(store()); }));

    const struct {
        QStringList Request;
        unsigned Msg;
    } requests[] = {
        {{"", "1", ""}, WM_PROGRAMSETFOCUS},
        {{"", "", "1"}, WM_PROGRAMCLOSE},
        {{"Telefonliste", "", ""}, WM_COPYDATA},
    };
    for (const auto& r : requests) {
        // Cleared at the start of a round and not at its end, so the last message is still there
        // for the text check after the loop.
        window.Received.clear();
        HelperProcess other(QStringList{"write", App} + r.Request);
        // finish waits for the helper to exit, so the request is completely written before the
        // test waits for its message.
        ASSERT_EQ(other.finish(), 0);
        ASSERT_TRUE(waitUntil([&] { return !window.Received.empty(); }));
        ASSERT_EQ(window.Received.size(), 1u);
        EXPECT_EQ(window.Received[0].Msg, r.Msg);
        EXPECT_TRUE(window.Received[0].OnMainThread);
    }
    EXPECT_EQ(window.Received[0].Text, "Telefonliste");
}

TEST_F(HandOver, OnlyTheFirstRequestOfAPollIsActedOnInOrderOfPrecedence) {
    RecordingWindow window;
    put("ProgramClose", "1");
    TWatchRegistrySettings watcher(&window, App);
    ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(store()); }));

    const struct {
        QByteArray Parameters, SetFocus, Close; // "-": no such value
        unsigned Msg;                           // 0: nothing sent
    } cases[] = {
        {"liste", "1", "1", WM_COPYDATA},
        {"-", "1", "1", WM_PROGRAMSETFOCUS},
        {"-", "-", "ja", WM_PROGRAMCLOSE},
        {"-", "", "1", WM_PROGRAMCLOSE}, // an empty value is taken but is no request
        {" \t", "1", "-", 0}, // blank parameters send nothing, and take the focus request along
        {"", "", "", 0},
    };
    // "-" leaves the file out, while an empty text creates an empty file; the cases need both.
    // With a focus and a close request together, the focus message is sent and the close request
    // is dropped with the same poll.
    for (const auto& c : cases) {
        window.Received.clear();
        std::vector<std::pair<QString, QByteArray>> values;
        if (c.Parameters != "-")
            values.emplace_back("ProgramParameters", c.Parameters);
        if (c.SetFocus != "-")
            values.emplace_back("ProgramSetFocus", c.SetFocus);
        if (c.Close != "-")
            values.emplace_back("ProgramClose", c.Close);
        putAtOnce(values);
        ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(store()); }));
        // The values leave the store before the message reaches this thread, so an expected
        // message needs a wait of its own. Where none is expected, the quiet period below is the
        // whole check.
        if (c.Msg) {
            ASSERT_TRUE(waitUntil([&] { return !window.Received.empty(); }));
        }
        keepRunning(300); // nothing more may follow
        ASSERT_EQ(window.Received.size(), c.Msg ? 1u : 0u) << c.Parameters.constData();
        if (c.Msg) {
            EXPECT_EQ(window.Received[0].Msg, c.Msg);
        }
    }
}

TEST_F(HandOver, StoppingWhileTheWatcherWaitsForTheMainThreadDoesNotHang) {
    // If stopping ever hangs, end the test with a clear message instead of waiting
    // for the test runner's time-out.
    std::atomic<bool> done{false};
    // Checks every 10 ms, 1000 times, so a hang ends after about ten seconds. _Exit is used
    // because it runs no destructors or exit handlers, which could wait for the same stuck thread.
    std::thread watchdog([&] {
        for (int i = 0; i < 1000 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done) {
            std::fprintf(stderr, "stopping the watcher hangs\n");
            std::_Exit(1);
        }
    });
    RecordingWindow window;
    put("ProgramSetFocus", "1"); // left over: its removal shows the first read is done
    {
        // Held by pointer so that the test can destroy the watcher at a chosen moment, while its
        // message is still pending.
        auto watcher = std::make_unique<TWatchRegistrySettings>(&window, App);
        ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(store()); }));
        // The wait that follows sleeps instead of calling waitUntil, which would run the event
        // loop and deliver the message too early.
        EXPECT_TRUE(WriteRegistrySettings(App, {"", "1", ""}));
        // The request is taken, and the watcher now waits for this thread, which
        // runs no event loop.
        for (int i = 0; i < 500 && QFileInfo::exists(store()); ++i)
            QThread::msleep(10);
        EXPECT_FALSE(QFileInfo::exists(store()));
        // Give a wrong delivery (one not through this thread) a moment to show.
        QThread::msleep(50);
        EXPECT_TRUE(window.Received.empty());
        // The watcher waits for this thread while this thread waits for the watcher. The pending
        // message has to be handled here during the stop, or neither could go on; the checks below
        // find it received on the main thread.
        watcher.reset(); // terminate and wait
    }
    done = true;
    watchdog.join();
    ASSERT_EQ(window.Received.size(), 1u) << "the message in flight is still delivered";
    EXPECT_EQ(window.Received[0].Msg, WM_PROGRAMSETFOCUS);
    EXPECT_TRUE(window.Received[0].OnMainThread);
}

TEST_F(HandOver, AnIdleWatcherStopsAtOnce) {
    RecordingWindow window;
    TWatchRegistrySettings watcher(&window, App);
    // Waits until the thread really runs, so that the stop is tested on a live watcher and not on
    // one still starting.
    ASSERT_TRUE(waitUntil([&] { return watcher.isRunning(); }));
    watcher.Terminate();
    watcher.WaitFor();
    EXPECT_TRUE(watcher.isFinished());
    // A request written after the stop stays for the next start.
    ASSERT_TRUE(WriteRegistrySettings(App, {"", "1", ""}));
    // The event loop runs for a while, so a poll or a late message would have its chance to show;
    // the value still in the store proves that no one took it.
    keepRunning(250);
    EXPECT_TRUE(has("ProgramSetFocus"));
    EXPECT_TRUE(window.Received.empty());
}
