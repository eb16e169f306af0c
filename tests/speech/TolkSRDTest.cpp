/*
 * Tests the screen reader front TTolkSRD with drivers that merely note what they are asked and
 * answer as told. The front gets a factory for these drivers and owns what it makes, so each
 * driver shares a DriverState with the test; the test sets that state, calls the front and
 * compares the recorded calls. A TestFront is loaded from the start, with no reader running until
 * a test sets active. One test uses the front's built-in drivers instead, and the last one checks
 * how the JAWS driver quotes braille text.
 */
#include "speech/TolkSRD.h"
#include "speech/ScreenReaderDriverJAWS.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Kelvaro;

namespace {

// What a test driver answers and what it was asked. The test keeps it after the front
// has taken the driver.
struct DriverState {
    bool active = false;
    std::deque<bool> nextActive; // answers to IsActive before falling back to `active`
    bool failDetection = false;  // IsActive throws
    bool result = true;          // answer of every other operation
    std::vector<std::wstring> calls;
    bool destroyed = false;
};

// IsActive is left out of the recorded calls, so a test can compare them exactly no matter how
// often the front asks which reader is running.
class TestDriver : public TScreenReaderDriver {
public:
    TestDriver(std::wstring name, bool speech, bool braille, std::shared_ptr<DriverState> state)
        : TScreenReaderDriver(std::move(name), speech, braille), FState(std::move(state)) {}
    // The test holds the state too, so it can still read this flag after the front has freed the
    // driver.
    ~TestDriver() override { FState->destroyed = true; }

    bool Speak(const std::wstring& S, bool Interrupt) override {
        return record(L"Speak(" + S + flag(Interrupt) + L")");
    }
    bool Braille(const std::wstring& S) override { return record(L"Braille(" + S + L")"); }
    bool IsSpeaking() override { return record(L"IsSpeaking"); }
    bool Silence() override { return record(L"Silence"); }
    bool Output(const std::wstring& S, bool Interrupt) override {
        return record(L"Output(" + S + flag(Interrupt) + L")");
    }
    // A failure takes precedence, then queued answers are used up one per call, then active
    // decides. With {true, false} queued and active false, the answers are true, false, and false
    // from then on.
    bool IsActive() override {
        if (FState->failDetection)
            throw std::runtime_error("screen reader went away");
        if (!FState->nextActive.empty()) {
            const bool answer = FState->nextActive.front();
            FState->nextActive.pop_front();
            return answer;
        }
        return FState->active;
    }

private:
    // Expected values in the tests rely on this form: Output of "Titel:" is recorded as
    // "Output(Titel:, interrupt)" when interrupting and as "Output(Titel:)" otherwise.
    static std::wstring flag(bool interrupt) { return interrupt ? L", interrupt" : L""; }
    bool record(std::wstring call) {
        // Recorded before the answer is given, so an operation that the driver refuses shows up as
        // well.
        FState->calls.push_back(std::move(call));
        return FState->result;
    }
    std::shared_ptr<DriverState> FState;
};

// A front over two test drivers in the Windows order, JAWS first.
struct TestFront {
    // The factory in tolk captures this and reads the members above it. They are declared first so
    // that they exist before tolk and outlive it, and a TestFront must not be copied or moved, as
    // the factory would keep the old address.
    std::shared_ptr<DriverState> jaws = std::make_shared<DriverState>();
    std::shared_ptr<DriverState> nvda = std::make_shared<DriverState>();
    bool jawsSpeech = true, jawsBraille = true, nvdaSpeech = true, nvdaBraille = true;
    int factoryCalls = 0;
    // The ability flags are read when the factory runs. Changing one later has no effect on
    // drivers that already exist.
    TTolkSRD tolk{[this] {
        ++factoryCalls;
        TScreenReaderDriverList list;
        list.push_back(std::make_unique<TestDriver>(L"JAWS", jawsSpeech, jawsBraille, jaws));
        list.push_back(std::make_unique<TestDriver>(L"NVDA", nvdaSpeech, nvdaBraille, nvda));
        return list;
    }};

    TestFront() { tolk.Load(); }
    // Only the record is emptied; active, result and the other settings carry over to the next
    // step.
    void clearCalls() {
        jaws->calls.clear();
        nvda->calls.clear();
    }
};

using Calls = std::vector<std::wstring>;

// Both lists of calls are compared, so a text that reached the second reader as well would be
// noticed. An empty name stands for no reader.
TEST(TolkSRD, FirstRunningReaderInListOrderGetsTheText) {
    struct Case {
        bool jaws, nvda;
        QString detected;
        Calls jawsCalls, nvdaCalls;
    };
    const Calls said{L"Output(Ergebnisse)"};
    const Case cases[] = {
        {true, true, "JAWS", said, {}},
        {true, false, "JAWS", said, {}},
        {false, true, "NVDA", {}, said},
        {false, false, "", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detected.isEmpty() ? std::string("none") : c.detected.toStdString());
        TestFront front;
        front.jaws->active = c.jaws;
        front.nvda->active = c.nvda;
        EXPECT_EQ(front.tolk.DetectScreenReader(), c.detected);
        // The drivers answer true by default, so Output has to succeed exactly when a reader was
        // detected.
        EXPECT_EQ(front.tolk.Output(QStringLiteral("Ergebnisse"), false), !c.detected.isEmpty());
        EXPECT_EQ(front.jaws->calls, c.jawsCalls);
        EXPECT_EQ(front.nvda->calls, c.nvdaCalls);
    }
}

TEST(TolkSRD, FocusAnnouncementsGoToReadersThatDoNotReadControlNames) {
    // JAWS and NVDA are told what received the focus; the Linux reader reads the names
    // itself (tested with its driver).
    TestFront front;
    front.nvda->active = true;
    EXPECT_TRUE(front.tolk.AnnounceFocus(QStringLiteral("Ergebnisse")));
    // A null text is refused although NVDA is running, so the one recorded call comes from the
    // line before. It also shows that an announcement does not interrupt.
    EXPECT_FALSE(front.tolk.AnnounceFocus(QString()));
    EXPECT_EQ(front.nvda->calls, Calls{L"Output(Ergebnisse)"});
}

// A single front goes through the steps in order, without Load or DetectScreenReader in between,
// so Output itself has to notice each change.
TEST(TolkSRD, FollowsReadersStartedAndEndedWhileTheProgramRuns) {
    struct Step {
        bool jaws, nvda;
        bool delivered;
        Calls jawsCalls, nvdaCalls;
    };
    const Calls said{L"Output(Finde:)"};
    const Step steps[] = {
        {false, false, false, {}, {}}, // nothing runs yet
        {false, true, true, {}, said}, // NVDA started
        {true, true, true, said, {}},  // JAWS started as well: JAWS wins
        {false, true, true, {}, said}, // JAWS ended: back to NVDA
        {false, false, false, {}, {}}, // NVDA ended too
    };
    TestFront front;
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(++n);
        // Otherwise the call that NVDA got in the second step would still be listed in the third,
        // where JAWS alone is expected.
        front.clearCalls();
        front.jaws->active = step.jaws;
        front.nvda->active = step.nvda;
        EXPECT_EQ(front.tolk.Output(QStringLiteral("Finde:"), false), step.delivered);
        EXPECT_EQ(front.jaws->calls, step.jawsCalls);
        EXPECT_EQ(front.nvda->calls, step.nvdaCalls);
    }
}

// Each operation runs once with a driver that answers true and once with one that answers false,
// so a front that makes up its own result fails. Stop has no driver call of its own and has to
// arrive as Silence.
TEST(TolkSRD, OperationsReachTheRunningReaderWithItsAnswer) {
    struct Case {
        const char* name;
        std::function<bool(TTolkSRD&)> call;
        std::wstring expected;
    };
    const Case cases[] = {
        {"Output", [](TTolkSRD& t) { return t.Output(QStringLiteral("Größe \"groß\""), false); },
         L"Output(Größe \"groß\")"},
        {"Output interrupting",
         [](TTolkSRD& t) { return t.Output(QStringLiteral("Titel:"), true); },
         L"Output(Titel:, interrupt)"},
        {"Speak", [](TTolkSRD& t) { return t.Speak(QStringLiteral("Eintrag:"), false); },
         L"Speak(Eintrag:)"},
        {"Speak interrupting", [](TTolkSRD& t) { return t.Speak(QStringLiteral("€ ok"), true); },
         L"Speak(€ ok, interrupt)"},
        {"Braille", [](TTolkSRD& t) { return t.Braille(QStringLiteral("Ergebnisse")); },
         L"Braille(Ergebnisse)"},
        {"IsSpeaking", [](TTolkSRD& t) { return t.IsSpeaking(); }, L"IsSpeaking"},
        {"Silence", [](TTolkSRD& t) { return t.Silence(); }, L"Silence"},
        {"Stop", [](TTolkSRD& t) { return t.Stop(); }, L"Silence"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool answer : {true, false}) {
            // A new front for each answer keeps the record down to the single call under test.
            TestFront front;
            front.nvda->active = true;
            front.nvda->result = answer;
            EXPECT_EQ(c.call(front.tolk), answer);
            EXPECT_EQ(front.nvda->calls, Calls{c.expected});
            EXPECT_EQ(front.jaws->calls, Calls{});
        }
        TestFront silent; // no reader runs: false, and no driver is asked to do anything
        EXPECT_FALSE(c.call(silent.tolk));
        EXPECT_EQ(silent.jaws->calls, Calls{});
        EXPECT_EQ(silent.nvda->calls, Calls{});
    }
}

TEST(TolkSRD, EmptyTextIsNeverPassedOn) {
    TestFront front;
    // With a reader running, a false result cannot come from the lack of one.
    front.jaws->active = true;
    EXPECT_FALSE(front.tolk.Output(QString(), false));
    EXPECT_FALSE(front.tolk.Output(QStringLiteral(""), true));
    EXPECT_FALSE(front.tolk.Speak(QString(), false));
    EXPECT_FALSE(front.tolk.Braille(QString()));
    EXPECT_EQ(front.jaws->calls, Calls{});
}

TEST(TolkSRD, SpeechAndBrailleAbilitiesAreTheRunningReaders) {
    struct Case {
        bool speech, braille;
    };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}}) {
        TestFront front;
        front.nvdaSpeech = c.speech;
        front.nvdaBraille = c.braille;
        // The front was loaded by the constructor with both abilities on. Only unloading and
        // loading again makes the factory build drivers with this case's flags.
        front.tolk.Unload();
        front.tolk.Load();
        front.nvda->active = true;
        EXPECT_EQ(front.tolk.HasSpeech(), c.speech);
        EXPECT_EQ(front.tolk.HasBraille(), c.braille);
        // The drivers stay loaded, so these answers must depend on whether the reader still runs
        // and not just on what was found before.
        front.nvda->active = false;
        EXPECT_FALSE(front.tolk.HasSpeech());
        EXPECT_FALSE(front.tolk.HasBraille());
    }
}

TEST(TolkSRD, ReaderThatEndsWhileBeingDetectedIsNotUsed) {
    // JAWS answers "running" to the first question and "ended" to the second; the
    // front then reports no reader rather than guessing another one.
    TestFront front;
    // NVDA runs the whole time, which would make it the tempting fallback.
    front.nvda->active = true;
    front.jaws->nextActive = {true, false};
    EXPECT_EQ(front.tolk.DetectScreenReader(), QString());
    // Queued afresh, because Output does its own detection and the one above has already taken
    // answers from the queue.
    front.jaws->nextActive = {true, false};
    EXPECT_FALSE(front.tolk.Output(QStringLiteral("Ergebnisse"), false));
    EXPECT_EQ(front.jaws->calls, Calls{});
    EXPECT_EQ(front.nvda->calls, Calls{});
}

TEST(TolkSRD, FailingDetectionForgetsTheReaderFoundBefore) {
    TestFront front;
    front.nvda->active = true;
    // There must be a reader to forget, so NVDA is found first.
    ASSERT_EQ(front.tolk.DetectScreenReader(), QStringLiteral("NVDA"));
    ASSERT_TRUE(front.tolk.HasSpeech());

    // The exception must not leave the front: callers get an empty name or false. NVDA is not used
    // either, although it is still running.
    front.jaws->failDetection = true;
    EXPECT_EQ(front.tolk.DetectScreenReader(), QString());
    EXPECT_FALSE(front.tolk.HasSpeech());
    EXPECT_FALSE(front.tolk.Output(QStringLiteral("Ergebnisse"), false));
    EXPECT_FALSE(front.tolk.Silence());
    // Still empty, since neither the successful detection nor HasSpeech is a recorded call.
    EXPECT_EQ(front.nvda->calls, Calls{});

    front.jaws->failDetection = false; // the front recovers at the next detection
    EXPECT_TRUE(front.tolk.Output(QStringLiteral("Ergebnisse"), false));
    EXPECT_EQ(front.nvda->calls, Calls{L"Output(Ergebnisse)"});
}

TEST(TolkSRD, DriversLiveFromLoadToUnload) {
    TestFront front;
    front.nvda->active = true;
    EXPECT_TRUE(front.tolk.IsLoaded());
    front.tolk.Load(); // loading again keeps the drivers
    // A second set of drivers would have raised the count to 2 and freed the first set.
    EXPECT_EQ(front.factoryCalls, 1);
    EXPECT_FALSE(front.nvda->destroyed);

    front.tolk.Unload();
    EXPECT_FALSE(front.tolk.IsLoaded());
    EXPECT_TRUE(front.jaws->destroyed);
    EXPECT_TRUE(front.nvda->destroyed);
    // NVDA's state still says active, so the empty name shows that the unloaded front has no
    // driver left to ask.
    EXPECT_EQ(front.tolk.DetectScreenReader(), QString());
    EXPECT_FALSE(front.tolk.Output(QStringLiteral("Ergebnisse"), false));
    front.tolk.Unload(); // unloading again does nothing
    // Detection and Output after Unload must not load the drivers again behind the caller's back.
    EXPECT_EQ(front.factoryCalls, 1);
}

TEST(TolkSRD, NothingHappensBeforeLoad) {
    int factoryCalls = 0;
    TTolkSRD tolk([&factoryCalls] {
        // The list may stay empty, since the factory is here just to count its calls. The count of
        // 0 at the end shows that neither the constructor nor the queries load anything.
        ++factoryCalls;
        return TScreenReaderDriverList{};
    });
    EXPECT_FALSE(tolk.IsLoaded());
    EXPECT_EQ(tolk.DetectScreenReader(), QString());
    EXPECT_FALSE(tolk.Output(QStringLiteral("Ergebnisse"), false));
    EXPECT_FALSE(tolk.HasSpeech());
    EXPECT_EQ(factoryCalls, 0);
}

TEST(TolkSRD, DestroyingTheLoadedFrontFreesItsDrivers) {
    // Test, factory and driver share this state; the test's own reference keeps it readable after
    // the block has destroyed the other two.
    auto state = std::make_shared<DriverState>();
    {
        TTolkSRD tolk([state] {
            TScreenReaderDriverList list;
            list.push_back(std::make_unique<TestDriver>(L"NVDA", true, true, state));
            return list;
        });
        // There is deliberately no Unload here: leaving the block has to free the driver.
        tolk.Load();
        EXPECT_FALSE(state->destroyed);
    }
    EXPECT_TRUE(state->destroyed);
}

// The Linux driver needs a window to speak in and a desktop whose accessibility is on;
// a program without windows finds no screen reader and says nothing.
TEST(TolkSRD, FindsNoScreenReaderWithoutWindows) {
    // Without a factory argument the front picks its own drivers, so this runs real detection
    // code.
    TTolkSRD Tolk;
    Tolk.Load();
    EXPECT_EQ(Tolk.DetectScreenReader(), QString());
    EXPECT_FALSE(Tolk.Output(QStringLiteral("Ergebnisse"), false));
    EXPECT_FALSE(Tolk.HasSpeech());
    EXPECT_FALSE(Tolk.HasBraille());
    Tolk.Unload();
}

// The text sits between double quotes in the call, where a quote of its own would end it early.
// Each one becomes a single apostrophe, so two quotes turn into two apostrophes, while apostrophes
// already in the text stay as they are.
TEST(ScreenReaderDriverJAWS, BrailleCallTurnsDoubleQuotesIntoApostrophes) {
    struct Case {
        std::wstring text, call;
    };
    const Case cases[] = {
        {L"Ergebnisse", L"BrailleString(\"Ergebnisse\")"},
        {L"Sag \"Hallo\"", L"BrailleString(\"Sag 'Hallo'\")"},
        {L"\"\"", L"BrailleString(\"''\")"},
        {L"Größe 'x' €", L"BrailleString(\"Größe 'x' €\")"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TScreenReaderDriverJAWS::BrailleStringCall(c.text), c.call);
}

} // namespace
