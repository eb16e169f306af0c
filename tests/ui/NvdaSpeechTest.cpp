// Speech through NVDA's controller client, with a stand-in library of ours in the test
// program's folder that writes every call to a file (KELVARO_NVDA_LOG). The program's
// own screen reader front and drivers are used, as the program makes them.
#include "UiTestSupport.h"

#include "speech/TolkSRD.h"

#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <windows.h>

using namespace Kelvaro;

namespace {

// The window by which the driver tells that NVDA runs, for as long as the object lives.
class NvdaWindow {
public:
    NvdaWindow() {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"wxWindowClassNR";
        ::RegisterClassExW(&wc); // fails harmlessly when registered before
        FWnd = ::CreateWindowExW(0, wc.lpszClassName, L"NVDA", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                 nullptr, wc.hInstance, nullptr);
    }
    ~NvdaWindow() {
        if (FWnd)
            ::DestroyWindow(FWnd);
    }
    NvdaWindow(const NvdaWindow&) = delete;
    NvdaWindow& operator=(const NvdaWindow&) = delete;
    bool Exists() const { return FWnd != nullptr; }

private:
    HWND FWnd = nullptr;
};

class NvdaSpeech : public ::testing::Test, public UiFixture {
protected:
    void SetUp() override {
        qputenv("KELVARO_NVDA_LOG", QFile::encodeName(LogFile));
        Speech.Load();
    }
    void TearDown() override { qunsetenv("KELVARO_NVDA_LOG"); }

    // The calls the library received, without the running tests.
    QStringList Calls() const {
        QStringList calls;
        for (const QString& line : QString::fromUtf8(readFileBytes(LogFile)).split(u'\n')) {
            if (!line.isEmpty() && line != "testIfRunning")
                calls << line;
        }
        return calls;
    }
    int RunningTests() const {
        return QString::fromUtf8(readFileBytes(LogFile)).count("testIfRunning");
    }

    const QString LogFile = Temp.path("nvda.log");
    TTolkSRD Speech; // the program's drivers: JAWS, then NVDA
};

} // namespace

TEST_F(NvdaSpeech, WithoutNvdaNothingIsSentAndNothingFails) {
    EXPECT_EQ(Speech.DetectScreenReader(), QString());
    EXPECT_FALSE(Speech.Output("Ergebnisse", false));
    EXPECT_FALSE(Speech.Speak("Ergebnisse", true));
    EXPECT_FALSE(Speech.Silence());
    EXPECT_FALSE(Speech.HasSpeech());
    EXPECT_EQ(Calls(), QStringList());
    EXPECT_EQ(RunningTests(), 0) << "without NVDA's window the library is not asked";
}

TEST_F(NvdaSpeech, TextsGoToSpeechAndBrailleAndInterruptingStopsSpeechFirst) {
    const NvdaWindow nvda;
    ASSERT_TRUE(nvda.Exists());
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
}

TEST_F(NvdaSpeech, TheMainWindowAnnouncesFocusAndAnEmptyResult) {
    WriteDatendatei("Liste.txt", "Liste", {"Haus am See", "Gartenhaus", "Baum"});
    Settings.DatendateiName = "Liste.txt";
    const NvdaWindow nvda;
    ASSERT_TRUE(nvda.Exists());
    auto window =
        std::make_unique<TForm1_LF>(Settings, &Speech, &Player, &Boxes, &Desktop, &Browser);
    window->Daten().LoadFiles(DataFolder);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return window->isActiveWindow(); }));
    Settle(*window);
    auto* edit = Child<QLineEdit>(*window, "LE_Text");
    auto* list = Child<QTableView>(*window, "LB_Liste");
    QFile::remove(LogFile);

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
    EXPECT_EQ(Calls(), (QStringList{"speakText Finde:", "brailleMessage Finde:",
                                    "speakText Nichts gefunden", "brailleMessage Nichts gefunden",
                                    "speakText Ergebnisse", "brailleMessage Ergebnisse"}));
    window.reset();
}
