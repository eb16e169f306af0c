// Speech and braille through JAWS's COM interface, with a stand-in of JAWS's object
// (tests/speech/JawsApiStandIn.cpp) registered under JAWS's class and JAWS's window; the
// program's own screen reader front and drivers are used, as the program makes them.
#include "ScreenReaderStandIns.h"
#include "UiTestSupport.h"

#include "speech/TolkSRD.h"

#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace Kelvaro;

namespace {

// UiFixture is built before the fields below, so Temp is ready when the log paths are made from
// it. The two logs are separate, so a test can tell which screen reader was called.
class JawsSpeech : public ::testing::Test, public UiFixture {
protected:
    void SetUp() override { Speech.Load(); }

    QStringList Calls() const { return LoggedCalls(LogFile); }

    const QString LogFile = Temp.path("jaws.log");
    const QString NvdaLog = Temp.path("nvda.log");
    TTolkSRD Speech; // the program's drivers: JAWS, then NVDA
};

} // namespace

TEST_F(JawsSpeech, TextsGoToSpeechAndBrailleWithQuotesMadeApostrophesForBraille) {
    JawsStandIn jaws(LogFile);
    ASSERT_TRUE(jaws.Ready());
    EXPECT_EQ(Speech.DetectScreenReader(), "JAWS");
    EXPECT_TRUE(Speech.HasSpeech());
    EXPECT_TRUE(Speech.HasBraille());

    // One Output call leaves two log lines, speech first. The braille text stands between quotes
    // inside BrailleString("..."), where a quote of its own would end the argument early, so it
    // becomes an apostrophe; speech keeps its quotes.
    EXPECT_TRUE(Speech.Output("Grüße \"zitiert\" – €", false));
    // The second argument, true, shows up in the log as "flush".
    EXPECT_TRUE(Speech.Speak("Neu", true));
    EXPECT_TRUE(Speech.Braille("Punkte"));
    EXPECT_TRUE(Speech.Silence());
    EXPECT_FALSE(Speech.Output(QString(), false)) << "an empty text is never passed on";
    // Five lines from five calls: two from Output, one each from Speak, Braille and Silence, none
    // from the empty text.
    EXPECT_EQ(Calls(), (QStringList{"SayString Grüße \"zitiert\" – €",
                                    "RunFunction BrailleString(\"Grüße 'zitiert' – €\")",
                                    "SayString flush Neu", "RunFunction BrailleString(\"Punkte\")",
                                    "StopSpeech"}));

    // JAWS ends: its object is let go, nothing more is sent.
    jaws.End();
    EXPECT_EQ(Speech.DetectScreenReader(), QString());
    EXPECT_FALSE(Speech.Output("Danach", false));
    // The log is never emptied during a test, so an unchanged count of 5 shows that "Danach" did
    // not reach JAWS.
    EXPECT_EQ(Calls().size(), 5);
}

TEST_F(JawsSpeech, WhenJawsAndNvdaBothRunJawsIsChosenAndNvdaGetsNothing) {
    // NVDA is started first, so JAWS cannot be chosen merely for having come first.
    NvdaStandIn nvda(Temp, NvdaLog);
    ASSERT_TRUE(nvda.Ready());
    JawsStandIn jaws(LogFile);
    ASSERT_TRUE(jaws.Ready());

    EXPECT_EQ(Speech.DetectScreenReader(), "JAWS");
    EXPECT_TRUE(Speech.Output("Ergebnisse", false));
    EXPECT_EQ(Calls(),
              (QStringList{"SayString Ergebnisse", "RunFunction BrailleString(\"Ergebnisse\")"}));
    EXPECT_EQ(LoggedCalls(NvdaLog), QStringList());

    // Without JAWS, NVDA takes over.
    jaws.End();
    // Load is not called again: the next detection alone moves on to the other driver.
    EXPECT_EQ(Speech.DetectScreenReader(), "NVDA");
    EXPECT_TRUE(Speech.Output("Ergebnisse", false));
    EXPECT_EQ(LoggedCalls(NvdaLog),
              (QStringList{"speakText Ergebnisse", "brailleMessage Ergebnisse"}));
}

TEST_F(JawsSpeech, TheMainWindowAnnouncesFocusAndAnEmptyResult) {
    WriteDatendatei("Liste.txt", "Liste", {"Haus am See", "Gartenhaus", "Baum"});
    Settings.DatendateiName = "Liste.txt";
    JawsStandIn jaws(LogFile);
    ASSERT_TRUE(jaws.Ready());
    // Built by hand with &Speech, so that the window's announcements run through the real drivers
    // into the log.
    auto window =
        std::make_unique<TForm1_LF>(Settings, &Speech, &Player, &Boxes, &Desktop, &Browser);
    window->Daten().LoadFiles(DataFolder);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return window->isActiveWindow(); }));
    Settle(*window);
    auto* edit = Child<QLineEdit>(*window, "LE_Text");
    auto* list = Child<QTableView>(*window, "LB_Liste");
    // What was said while the window opened is left out; the comparison below starts from this
    // count.
    const int before = Calls().size();

    QTest::keyClick(window->focusWidget(), Qt::Key_F3);
    ASSERT_TRUE(WaitFor([&] { return edit->hasFocus(); }));
    QTest::keyClicks(edit, "zebra");
    QTest::keyClick(edit, Qt::Key_Return);
    Settle(*window);
    // Selects "zebra", so that "haus" replaces it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, "haus");
    QTest::keyClick(edit, Qt::Key_Return);
    Settle(*window);
    ASSERT_TRUE(WaitFor([&] { return list->hasFocus(); }));

    EXPECT_EQ(
        Calls().mid(before),
        (QStringList{"SayString Finde:", "RunFunction BrailleString(\"Finde:\")",
                     "SayString Nichts gefunden", "RunFunction BrailleString(\"Nichts gefunden\")",
                     "SayString Ergebnisse", "RunFunction BrailleString(\"Ergebnisse\")"}));
    window.reset();
}
