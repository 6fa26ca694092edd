#pragma once

#include <QString>
#include <optional>
#include <vector>

// The life of the page a browser control shows, as one state machine: what
// the engine has been asked to do, what it has told of, and what follows.
// It knows no engine: the engine adapter turns the engine's signals into
// events, hands them to `handle`, and carries out the actions it gets back.
// Time comes in the same way: the machine asks for a timer (`ArmTimer`) and
// hears of it as an event (`BlankWaitOver`, `DiscardCheckDue`).
//
// Two rules shape it.
// - A load asked for while a blank page is on its way waits for that blank
//   page: the windows run scripts in their blank page (its first styling, say)
//   and a load started at once would cancel it. It waits at most
//   kBlankPageWaitMs.
// - A hidden window's blank page keeps no render process: once it is loaded
//   and the window hidden, it is discarded. The engine brings a discarded page
//   back by reloading the blank page it held, when the window shows it again or
//   when it is sent elsewhere; that reload is a blank page on its way like any
//   other.
class PageLife {
  public:
    enum class State {
        Starting,       // the engine is not made yet
        StartingBlank,  // not made yet, and a blank page goes first
        AwaitingBlank,  // a blank page is on its way
        Deferred,       // a blank page is on its way and a load waits behind it
        Loading,        // the engine is loading a document
        Loaded,         // the engine is done; the document stays
        Discarded,      // hidden, blank, and without a render process
        Waking,         // the engine reloads the blank page it discarded
    };

    enum class Timer { BlankWait, DiscardCheck };

    struct Event {
        enum class Kind {
            Started,          // the engine exists now
            Navigate,         // the window asks for `url` (an address the engine loads)
            Stop,             // the window asks to stop
            Reload,           // the window asks to reload, or the renderer died
            LoadStarted,      // the engine started loading (for us or for the page)
            LoadFinished,     // the engine finished a load; `ok` whether it committed
            Committed,        // the top document at `url` committed (the page said so)
            PageLoaded,       // the top document's load event ran, with its `title`
            Answered,         // the answer to `AskTopDocument` asked at `load`
            Hidden,           // the window stopped showing the page
            Woken,            // the engine made the discarded page active again
            BlankWaitOver,    // the BlankWait timer ran out
            DiscardCheckDue,  // the DiscardCheck timer ran out; `visible` now
        };
        Kind kind;
        QString url = {};
        QString title = {};
        bool ok = true;
        bool visible = false;
        int load = 0;
    };

    struct Action {
        enum class Kind {
            Load,               // leave the page and load `url`
            Wake,               // leave the page and make the discarded page active
            Discard,            // discard the page
            EngineStop,         // the engine's own stop
            EngineReload,       // leave the page and reload it
            AskTopDocument,     // ask the top document's address and title, answer with `load`
            LeavePage,          // a new document: what the old one opened or asked for ends
            ReportNavigation,   // tell the window a navigation to `url` completed
            ReportDocument,     // tell the window the document at `url` completed
            ArmTimer,           // (re)start `timer` for `ms`
            CancelTimer,        // stop `timer`
            ReportBlankTimeout  // the blank page never came; `url` loads anyway
        };
        Kind kind;
        QString url = {};
        Timer timer = Timer::BlankWait;
        int ms = 0;
        int load = 0;

        bool operator==(const Action& o) const {
            return kind == o.kind && url == o.url && timer == o.timer && ms == o.ms &&
                   load == o.load;
        }
    };
    using Actions = std::vector<Action>;

    // A load waiting for a blank page starts anyway after this long. A blank
    // page takes a tenth of a second or so; the first, which waits for the
    // engine's first render process, up to a second or two on a busy machine.
    // The wait stays because the engine, waking a discarded page, has been
    // seen (twice in about 1,100 rounds of leaving a game and coming back)
    // never to tell of the blank page it reloads, neither its commit nor the
    // end of its load; without it that game would never load.
    static constexpr int kBlankPageWaitMs = 5000;

    static const QString& blank();

    Actions handle(const Event& event);

    State state() const { return m_state; }
    // The top document's address as the page spells it; empty before the first.
    const QString& location() const { return m_location; }
    const QString& title() const { return m_title; }
    // The address that loads once the blank page on its way has come.
    const std::optional<QString>& pending() const { return m_pending; }

    // Whether the machine may move from one state to the other; every change
    // of state is checked against this one table.
    static bool canMove(State from, State to);

  private:
    void moveTo(State next);
    void load(Actions& out, const QString& url);
    void loadPending(Actions& out);
    void awaitBlank(Actions& out, State waiting);
    void committed(Actions& out, const QString& url);
    void answered(Actions& out, const Event& event);
    void completeDocument(Actions& out, const QString& url, const QString& title);

    State m_state = State::Starting;
    // The one place an address waits: before the engine exists, and behind a
    // blank page on its way (Deferred).
    std::optional<QString> m_pending;
    QString m_location;
    QString m_title;
    // Whether the current top document's completion has been told; the
    // page's load event and the engine's answer both tell it, only the
    // first counts.
    bool m_documentReported = false;
    // Loads begun so far, asked for by the window or started by the page
    // itself: an answer asked for before the latest of them is about a
    // document that is already going.
    int m_loads = 0;
};

const char* toString(PageLife::State state);
