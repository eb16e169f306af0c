// Speech through NVDA's controller client: our own library ("nvdaControllerClient64.dll"
// beside the test program, as beside the program) sends every call over local RPC to a
// stand-in NVDA that the test starts (tests/speech/NvdaStandIn.cpp: NVDA's window and its
// controller server, which writes every call it receives to a file). The program's own
// screen reader front and drivers are used, as the program makes them.
#include "ScreenReaderStandIns.h"
#include "UiTestSupport.h"

#include "speech/TolkSRD.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <windows.h>

using namespace Kelvaro;

namespace {

class NvdaSpeech : public ::testing::Test, public UiFixture {
protected:
    void SetUp() override { Speech.Load(); }

    // The calls the stand-in received, without the running tests.
    QStringList Calls() const { return LoggedCalls(LogFile); }
    int RunningTests() const {
        return QString::fromUtf8(readFileBytes(LogFile)).count("testIfRunning");
    }

    const QString LogFile = Temp.path("nvda.log");
    TTolkSRD Speech; // the program's drivers: JAWS, then NVDA
};

// The library's own functions, loaded as the driver loads them.
class ControllerClient {
public:
    ControllerClient()
        : FLibrary(::LoadLibraryW(reinterpret_cast<const wchar_t*>(
              QDir::toNativeSeparators(QCoreApplication::applicationDirPath() +
                                       "/nvdaControllerClient64.dll")
                  .utf16()))) {}
    ~ControllerClient() {
        if (FLibrary)
            ::FreeLibrary(FLibrary);
    }
    ControllerClient(const ControllerClient&) = delete;
    ControllerClient& operator=(const ControllerClient&) = delete;

    bool Loaded() const { return FLibrary != nullptr; }
    unsigned long SpeakText(const wchar_t* AText) {
        return Text("nvdaController_speakText")(AText);
    }
    unsigned long BrailleMessage(const wchar_t* AText) {
        return Text("nvdaController_brailleMessage")(AText);
    }
    unsigned long CancelSpeech() { return Plain("nvdaController_cancelSpeech")(); }
    unsigned long TestIfRunning() { return Plain("nvdaController_testIfRunning")(); }

private:
    using TText = unsigned long(__stdcall*)(const wchar_t*);
    using TPlain = unsigned long(__stdcall*)();
    template <typename T> T Function(const char* AName) const {
        return reinterpret_cast<T>(reinterpret_cast<void*>(::GetProcAddress(FLibrary, AName)));
    }
    TText Text(const char* AName) const { return Function<TText>(AName); }
    TPlain Plain(const char* AName) const { return Function<TPlain>(AName); }

    HMODULE FLibrary;
};

} // namespace

TEST_F(NvdaSpeech, TheLibraryReportsAnAbsentNvdaWithTheCallsStatusAndSpeaksOnceItRuns) {
    ControllerClient client;
    ASSERT_TRUE(client.Loaded());
    // Nobody listens: each call fails with the RPC runtime's status, and returns.
    EXPECT_EQ(client.TestIfRunning(), unsigned(RPC_S_SERVER_UNAVAILABLE));
    EXPECT_EQ(client.SpeakText(L"Hallo"), unsigned(RPC_S_SERVER_UNAVAILABLE));
    EXPECT_EQ(client.BrailleMessage(L"Hallo"), unsigned(RPC_S_SERVER_UNAVAILABLE));
    EXPECT_EQ(client.CancelSpeech(), unsigned(RPC_S_SERVER_UNAVAILABLE));
    EXPECT_NE(client.SpeakText(nullptr), 0u);

    NvdaStandIn nvda(Temp, LogFile);
    ASSERT_TRUE(nvda.Ready());
    EXPECT_EQ(client.TestIfRunning(), 0u);
    EXPECT_EQ(client.SpeakText(L"Grüße, Straße 5 – „Zitat“ €"), 0u);
    EXPECT_EQ(client.BrailleMessage(L"Punkte"), 0u);
    EXPECT_EQ(client.CancelSpeech(), 0u);
    EXPECT_EQ(Calls(), (QStringList{"speakText Grüße, Straße 5 – „Zitat“ €",
                                    "brailleMessage Punkte", "cancelSpeech"}));

    // NVDA ends: the calls fail again, and nothing reaches the log.
    ASSERT_TRUE(nvda.End());
    const QStringList before = Calls();
    EXPECT_NE(client.SpeakText(L"Danach"), 0u);
    EXPECT_NE(client.TestIfRunning(), 0u);
    EXPECT_EQ(Calls(), before);
}

TEST_F(NvdaSpeech, WithoutNvdaNothingIsSentAndNothingFails) {
    // NVDA's server listens, but its window is not there: NVDA is not taken as running,
    // and its server is not even asked.
    NvdaStandIn serverOnly(Temp, LogFile, NvdaStandIn::WithoutWindow);
    ASSERT_TRUE(serverOnly.Ready());
    EXPECT_EQ(Speech.DetectScreenReader(), QString());
    EXPECT_FALSE(Speech.Output("Ergebnisse", false));
    EXPECT_FALSE(Speech.Speak("Ergebnisse", true));
    EXPECT_FALSE(Speech.Silence());
    EXPECT_FALSE(Speech.HasSpeech());
    EXPECT_EQ(Calls(), QStringList());
    EXPECT_EQ(RunningTests(), 0) << "without NVDA's window the library is not asked";
}

TEST_F(NvdaSpeech, TextsGoToSpeechAndBrailleAndInterruptingStopsSpeechFirst) {
    NvdaStandIn nvda(Temp, LogFile);
    ASSERT_TRUE(nvda.Ready());
    EXPECT_EQ(Speech.DetectScreenReader(), "NVDA");
    EXPECT_TRUE(Speech.HasSpeech());
    EXPECT_TRUE(Speech.HasBraille());

    EXPECT_TRUE(Speech.Output("Grüße \"zitiert\"", false));
    EXPECT_TRUE(Speech.Speak("Neu", true));
    EXPECT_TRUE(Speech.Braille("Punkte"));
    EXPECT_TRUE(Speech.Stop());
    EXPECT_FALSE(Speech.Output(QString(), false)) << "an empty text is never passed on";
    EXPECT_FALSE(Speech.IsSpeaking());
    EXPECT_EQ(Calls(), (QStringList{"speakText Grüße \"zitiert\"",
                                    "brailleMessage Grüße \"zitiert\"", "cancelSpeech",
                                    "speakText Neu", "brailleMessage Punkte", "cancelSpeech"}));
    EXPECT_GT(RunningTests(), 0);

    // Once NVDA has ended, nothing is sent and nothing fails.
    ASSERT_TRUE(nvda.End());
    const QStringList before = Calls();
    EXPECT_EQ(Speech.DetectScreenReader(), QString());
    EXPECT_FALSE(Speech.Output("Ergebnisse", false));
    EXPECT_EQ(Calls(), before);
}

TEST_F(NvdaSpeech, TheMainWindowAnnouncesFocusAndAnEmptyResult) {
    WriteDatendatei("Liste.txt", "Liste", {"Haus am See", "Gartenhaus", "Baum"});
    Settings.DatendateiName = "Liste.txt";
    NvdaStandIn nvda(Temp, LogFile);
    ASSERT_TRUE(nvda.Ready());
    auto window =
        std::make_unique<TForm1_LF>(Settings, &Speech, &Player, &Boxes, &Desktop, &Browser);
    window->Daten().LoadFiles(DataFolder);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return window->isActiveWindow(); }));
    Settle(*window);
    auto* edit = Child<QLineEdit>(*window, "LE_Text");
    auto* list = Child<QTableView>(*window, "LB_Liste");
    const int before = Calls().size();

    QTest::keyClick(window->focusWidget(), Qt::Key_F3);
    ASSERT_TRUE(WaitFor([&] { return edit->hasFocus(); }));
    QTest::keyClicks(edit, "zebra");
    QTest::keyClick(edit, Qt::Key_Return);
    Settle(*window);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, "haus");
    QTest::keyClick(edit, Qt::Key_Return);
    Settle(*window);
    ASSERT_TRUE(WaitFor([&] { return list->hasFocus(); }));

    // Every announcement goes to speech and braille without interrupting.
    EXPECT_EQ(Calls().mid(before),
              (QStringList{"speakText Finde:", "brailleMessage Finde:", "speakText Nichts gefunden",
                           "brailleMessage Nichts gefunden", "speakText Ergebnisse",
                           "brailleMessage Ergebnisse"}));
    window.reset();
}
