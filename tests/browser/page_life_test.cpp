/*
 * Drives the PageLife state machine with the events the browser windows and the engine send,
 * checking each resulting state and the actions it tells the engine to take. A Driver feeds events
 * and remembers the load number of the latest AskTopDocument, so answers can be matched to it or
 * to an older question. reach() builds each starting point by replaying the sequence that produces
 * it, and a table then feeds one event per row. The first test also checks each state change
 * against canMove and that every move canMove allows is exercised. The second replays orders of
 * late or missing reports in which a load could be lost.
 */
#include "browser/page_life.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <set>
#include <utility>

namespace {

using State = PageLife::State;
using Event = PageLife::Event;
using K = PageLife::Event::Kind;

// The rows spell this address as about:blank in their expected actions, so their strings match
// only if blank() returns that text.
const QString kBlank = PageLife::blank();
const QString kGame = QStringLiteral("http://game.test/play?server=1");
const QString kOther = QStringLiteral("http://game.test/other");

// Actions as one line, so a table row says what the engine is told to do.
std::string describe(const PageLife::Actions& actions) {
    QStringList words;
    for (const PageLife::Action& a : actions) {
        using A = PageLife::Action::Kind;
        const QString timer = a.timer == PageLife::Timer::BlankWait ? "BlankWait" : "DiscardCheck";
        // clang-format off
        switch (a.kind) {
            case A::Load: words << "Load " + a.url; break;
            case A::Wake: words << "Wake"; break;
            case A::Discard: words << "Discard"; break;
            case A::EngineStop: words << "Stop"; break;
            case A::EngineReload: words << "Reload"; break;
            case A::AskTopDocument: words << "Ask"; break;
            case A::LeavePage: words << "Leave"; break;
            case A::ReportNavigation: words << "Navigated " + a.url; break;
            case A::ReportDocument: words << "Completed " + a.url; break;
            // For example, arming BlankWait for 5000 ms prints "Arm BlankWait 5000".
            case A::ArmTimer: words << QString("Arm %1 %2").arg(timer).arg(a.ms); break;
            case A::CancelTimer: words << "Cancel " + timer; break;
            case A::ReportBlankTimeout: words << "Timeout " + a.url; break;
        }
        // clang-format on
    }
    return words.join(QStringLiteral(", ")).toStdString();
}

// One event of the given kind, with an optional address; the other fields keep the defaults Event
// gives them.
Event ev(K kind, const QString& url = {}) {
    Event e{kind};
    e.url = url;
    return e;
}

// The engine's report of a load that ended without success.
Event failed() {
    Event e{K::LoadFinished};
    e.ok = false;
    return e;
}

// The discard check's timer firing, with whether the page is visible at that moment. A hidden
// blank page is discarded; a shown one and a game page are not.
Event checkWhile(bool visible) {
    Event e{K::DiscardCheckDue};
    e.visible = visible;
    return e;
}

// Drives a machine and answers its questions as the engine would: an
// `Answer` step answers the latest AskTopDocument.
struct Driver {
    PageLife life;
    // -1 until the machine first asks for the top document; the one-argument answer uses whatever
    // this holds.
    int lastAsk = -1;

    // Every event goes through here, so the load number of an AskTopDocument is recorded before
    // the caller inspects the actions.
    PageLife::Actions feed(const Event& e) {
        PageLife::Actions out = life.handle(e);
        for (const auto& a : out)
            if (a.kind == PageLife::Action::Kind::AskTopDocument) lastAsk = a.load;
        return out;
    }
    PageLife::Actions answer(const QString& url, int load) {
        Event e{K::Answered};
        e.url = url;
        e.load = load;
        return feed(e);
    }
    // The two-argument form lets a test answer an older question on purpose, as the late-answer
    // case does.
    PageLife::Actions answer(const QString& url) { return answer(url, lastAsk); }

    // A blank page asked for and arrived, as the engine tells of it: the
    // page's report of the commit may come after the engine is done.
    void blankArrives() {
        feed(ev(K::LoadStarted));
        feed(ev(K::LoadFinished));
        feed(ev(K::Committed, kBlank));
        // The answer carries the load number of the latest question, which may have been asked by
        // any earlier event in this driver.
        answer(kBlank);
    }
};

// clang-format off
enum class From {
    // Finer than PageLife's states: LoadedGame and LoadedBlank both sit in State::Loaded but
    // answer a discard check differently, and Starting, StartingGame and Waking each start a
    // different set of rows.
    Starting, StartingGame, StartingBlank, AwaitingBlank, Deferred, Loading, LoadedGame,
    LoadedBlank, Discarded, Waking
};
// clang-format on

// Each state reached the way the windows and the engine reach it.
void reach(Driver& d, From from) {
    // clang-format off
    switch (from) {
        case From::Starting: return;
        case From::StartingGame: d.feed(ev(K::Navigate, kGame)); return;
        case From::StartingBlank: d.feed(ev(K::Navigate, kBlank)); return;
        // The engine must start before the blank page is asked. A blank page asked earlier only
        // waits, in StartingBlank.
        case From::AwaitingBlank: d.feed(ev(K::Started)); d.feed(ev(K::Navigate, kBlank)); return;
        // Deferred is a game address asked while the blank page is still awaited, so the
        // blank-wait timer is running.
        case From::Deferred: reach(d, From::AwaitingBlank); d.feed(ev(K::Navigate, kGame)); return;
        case From::Loading: d.feed(ev(K::Started)); d.feed(ev(K::Navigate, kGame)); return;
        case From::LoadedGame:
            reach(d, From::Loading);
            // After the commit and the finish, the answer with the game's address is the engine's
            // reply to the latest question, leaving a loaded game page.
            d.feed(ev(K::LoadStarted)); d.feed(ev(K::Committed, kGame)); d.feed(ev(K::LoadFinished));
            d.answer(kGame);
            return;
        case From::LoadedBlank: reach(d, From::AwaitingBlank); d.blankArrives(); return;
        case From::Discarded:
            // Hidden alone only arms the discard check; the check then finds the blank page still
            // hidden and discards it.
            reach(d, From::LoadedBlank); d.feed(ev(K::Hidden)); d.feed(checkWhile(false));
            return;
        // Woken is the engine waking a page it shows again, so no Wake action is produced.
        case From::Waking: reach(d, From::Discarded); d.feed(ev(K::Woken)); return;
    }
    // clang-format on
}

// One event fed to a machine prepared as `from`, with the state it must end in and its actions in
// describe's spelling, where "" means none.
struct Row {
    const char* why;
    From from;
    Event event;
    State next;
    const char* actions;
    bool answerLatest = false;  // `event` is the answer to the latest question
};

// The BlankWait timer bounds how long a load waits behind a blank page: 5000 ms in every row that
// arms it, after which BlankWaitOver sends the load anyway. DiscardCheck is armed at 0 ms, so the
// check runs on the event loop's next turn rather than inside the event that hid the page. Rows
// that expect no change of state still check the actions, since many events must be ignored
// outright.
const Row kRows[] = {
    // clang-format off
    {"before the engine, an address waits", From::Starting, ev(K::Navigate, kGame), State::Starting, ""},
    {"a blank page asked before the engine goes first", From::Starting, ev(K::Navigate, kBlank), State::StartingBlank, ""},
    {"a started engine with nothing asked shows nothing", From::Starting, ev(K::Started), State::Loaded, ""},
    {"the address asked before the engine loads at its start", From::StartingGame, ev(K::Started), State::Loading, "Load http://game.test/play?server=1"},
    {"the start loads the blank page first", From::StartingBlank, ev(K::Started), State::AwaitingBlank, "Load about:blank"},
    {"a stop before the engine drops what waits", From::StartingBlank, ev(K::Stop), State::StartingBlank, ""},
    {"a load behind the blank page waits for it", From::AwaitingBlank, ev(K::Navigate, kGame), State::Deferred, "Arm BlankWait 5000"},
    {"the blank page commits: it finishes loading", From::AwaitingBlank, ev(K::Committed, kBlank), State::Loading, "Leave, Navigated about:blank"},
    {"the blank page's answer completes it", From::AwaitingBlank, {K::Answered, kBlank}, State::Loaded, "Completed about:blank, Arm DiscardCheck 0", true},
    {"a failed blank page holds nothing", From::AwaitingBlank, failed(), State::Loaded, ""},
    {"the blank page is itself the stop", From::AwaitingBlank, ev(K::Stop), State::AwaitingBlank, ""},
    {"nothing to reload before the blank page", From::AwaitingBlank, ev(K::Reload), State::AwaitingBlank, ""},
    {"an old page's answer is not the blank page", From::AwaitingBlank, {K::Answered, kOther}, State::AwaitingBlank, "", true},
    {"the blank page's commit lets the load go", From::Deferred, ev(K::Committed, kBlank), State::Loading, "Leave, Navigated about:blank, Cancel BlankWait, Load http://game.test/play?server=1"},
    {"the blank page completes, then the load goes", From::Deferred, {K::Answered, kBlank}, State::Loading, "Completed about:blank, Cancel BlankWait, Load http://game.test/play?server=1", true},
    {"a failed blank page lets the load go", From::Deferred, failed(), State::Loading, "Cancel BlankWait, Load http://game.test/play?server=1"},
    {"a blank page that never comes: the load goes anyway", From::Deferred, ev(K::BlankWaitOver), State::Loading, "Timeout http://game.test/play?server=1, Cancel BlankWait, Load http://game.test/play?server=1"},
    {"a newer load replaces the waiting one", From::Deferred, ev(K::Navigate, kOther), State::Deferred, "Arm BlankWait 5000"},
    {"a stop drops the waiting load", From::Deferred, ev(K::Stop), State::AwaitingBlank, "Cancel BlankWait"},
    {"another blank page drops the waiting load", From::Deferred, ev(K::Navigate, kBlank), State::AwaitingBlank, "Cancel BlankWait, Load about:blank"},
    {"a load replaces a load", From::Loading, ev(K::Navigate, kOther), State::Loading, "Load http://game.test/other"},
    {"a blank page replaces a load", From::Loading, ev(K::Navigate, kBlank), State::AwaitingBlank, "Load about:blank"},
    {"a finished load is asked what it is", From::Loading, ev(K::LoadFinished), State::Loaded, "Ask"},
    {"a failed load ends", From::Loading, failed(), State::Loaded, ""},
    {"a stop reaches the engine", From::Loading, ev(K::Stop), State::Loading, "Stop"},
    {"the page's load event completes it once", From::Loading, {K::PageLoaded, kGame}, State::Loading, "Completed http://game.test/play?server=1"},
    {"a load of the page's own begins", From::LoadedGame, ev(K::LoadStarted), State::Loading, ""},
    {"a reload leaves the page", From::LoadedGame, ev(K::Reload), State::Loading, "Reload"},
    {"a blank page replaces the page", From::LoadedGame, ev(K::Navigate, kBlank), State::AwaitingBlank, "Load about:blank"},
    {"a game page is never discarded", From::LoadedGame, checkWhile(false), State::Loaded, ""},
    {"a completed document completes once", From::LoadedGame, {K::PageLoaded, kGame}, State::Loaded, ""},
    {"a hidden blank page is checked on the next turn", From::LoadedBlank, ev(K::Hidden), State::Loaded, "Arm DiscardCheck 0"},
    {"a hidden blank page is discarded", From::LoadedBlank, checkWhile(false), State::Discarded, "Discard"},
    {"a shown blank page stays", From::LoadedBlank, checkWhile(true), State::Loaded, ""},
    {"a load wakes the page and waits for its blank page", From::Discarded, ev(K::Navigate, kGame), State::Deferred, "Wake, Arm BlankWait 5000"},
    {"a blank page asked of a discarded page is its wake", From::Discarded, ev(K::Navigate, kBlank), State::Waking, "Wake"},
    {"the engine wakes a page it shows again", From::Discarded, ev(K::Woken), State::Waking, ""},
    {"a reload wakes the page", From::Discarded, ev(K::Reload), State::Waking, "Wake"},
    {"a discarded page has nothing to stop", From::Discarded, ev(K::Stop), State::Discarded, ""},
    {"a load behind the wake waits for its blank page", From::Waking, ev(K::Navigate, kGame), State::Deferred, "Arm BlankWait 5000"},
    {"the wake's blank page commits", From::Waking, ev(K::Committed, kBlank), State::Loading, "Leave, Navigated about:blank"},
    {"the wake's blank page answers", From::Waking, {K::Answered, kBlank}, State::Loaded, "Arm DiscardCheck 0", true},
    {"the wake's blank page fails", From::Waking, failed(), State::Loaded, ""},
    {"a blank page asked while waking loads", From::Waking, ev(K::Navigate, kBlank), State::AwaitingBlank, "Load about:blank"},
    // clang-format on
};

// For each row a fresh Driver is prepared, one event is fed, and the end state and actions are
// compared. Any change of state must be one canMove allows, and it is recorded so that the closing
// loop can demand that every allowed move is covered by some row.
TEST(PageLifeTest, EachStateAnswersEachEvent) {
    std::set<std::pair<State, State>> taken;
    for (const Row& row : kRows) {
        Driver d;
        reach(d, row.from);
        Event event = row.event;
        if (row.answerLatest) {
            // The engine's answer to the question asked last (or to the load
            // under way, when nothing was asked yet).
            d.feed(ev(K::LoadFinished));
            // The LoadFinished's own actions are not compared; only the answer's are.
            event.load = d.lastAsk;
        }
        // Read before the event, so a row that keeps its state is not recorded as a move and is
        // not checked against canMove.
        const State from = d.life.state();
        const std::string actions = describe(d.feed(event));
        EXPECT_EQ(d.life.state(), row.next) << row.why << ": " << toString(d.life.state());
        EXPECT_EQ(actions, row.actions) << row.why;
        if (from != d.life.state()) {
            EXPECT_TRUE(PageLife::canMove(from, d.life.state())) << row.why;
            taken.insert({from, d.life.state()});
        }
    }
    // Every move the life allows is one a row above takes.
    const State all[] = {State::Starting,  State::StartingBlank, State::AwaitingBlank,
                         State::Deferred,  State::Loading,       State::Loaded,
                         State::Discarded, State::Waking};
    // This covers all 64 ordered pairs of the eight states. Because rows that keep their state are
    // never recorded, canMove must also refuse a move from a state to itself.
    for (State a : all)
        for (State b : all)
            if (PageLife::canMove(a, b)) {
                EXPECT_TRUE(taken.count({a, b})) << toString(a) << " -> " << toString(b);
            }
}

// The orders of events that have gone wrong before.
TEST(PageLifeTest, LateAndMissingReportsLoseNoLoad) {
    {
        // The blank page's answer arrives after the load behind it started:
        // it neither completes a page nor discards the one loading.
        Driver d;
        reach(d, From::Deferred);
        d.feed(ev(K::LoadStarted));
        d.feed(ev(K::LoadFinished));
        // The question the LoadFinished raised while the blank page was still awaited; it is
        // answered below only after the game's load has begun.
        const int blankAsk = d.lastAsk;
        d.feed(ev(K::Committed, kBlank));  // the game's load starts here
        d.feed(ev(K::Hidden));
        // The stale answer neither completes the blank page nor arms a discard, so the discard
        // check that follows finds nothing to do.
        EXPECT_EQ(describe(d.answer(kBlank, blankAsk)), "");
        EXPECT_EQ(d.life.state(), State::Loading);
        EXPECT_EQ(describe(d.feed(checkWhile(false))), "");
    }
    {
        // A wake that never tells of its blank page: the game loads after the wait.
        Driver d;
        reach(d, From::Discarded);
        EXPECT_EQ(describe(d.feed(ev(K::Navigate, kGame))), "Wake, Arm BlankWait 5000");
        // Woken and LoadStarted leave the game address waiting; the timeout below is what sends
        // it.
        d.feed(ev(K::Woken));  // said while the wake is carried out
        d.feed(ev(K::LoadStarted));
        EXPECT_EQ(
            describe(d.feed(ev(K::BlankWaitOver))),
            "Timeout " + kGame.toStdString() + ", Cancel BlankWait, Load " + kGame.toStdString());
        // Once the timeout has sent the load, nothing is left waiting.
        EXPECT_EQ(d.life.pending(), std::nullopt);
    }
    {
        // A discard decided while the next load was on its way is not done.
        Driver d;
        reach(d, From::LoadedBlank);
        d.feed(ev(K::Hidden));
        // The game address comes after Hidden armed the check, so when the check fires the machine
        // is loading, not holding a blank page.
        d.feed(ev(K::Navigate, kGame));
        EXPECT_EQ(describe(d.feed(checkWhile(false))), "");
        EXPECT_EQ(d.life.state(), State::Loading);
    }
    {
        // The launcher's start: a blank page, then the start page, asked
        // before the engine exists; the start page waits for the blank page.
        Driver d;
        d.feed(ev(K::Navigate, kBlank));
        d.feed(ev(K::Navigate, kGame));
        // Both addresses were queued before the engine existed. At the start, the blank page loads
        // and the game address waits behind it on the armed BlankWait.
        EXPECT_EQ(describe(d.feed(ev(K::Started))), "Load about:blank, Arm BlankWait 5000");
        EXPECT_EQ(d.life.pending(), kGame);
        d.feed(ev(K::LoadStarted));
        EXPECT_EQ(describe(d.feed(ev(K::Committed, kBlank))),
                  "Leave, Navigated about:blank, Cancel BlankWait, Load " + kGame.toStdString());
        // The location is the blank page the commit reported, not the game address the same commit
        // has just sent to load.
        EXPECT_EQ(d.life.location(), kBlank);
    }
}

}  // namespace
