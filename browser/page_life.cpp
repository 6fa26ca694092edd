#include "browser/page_life.h"

#include <cassert>
#include <utility>

using State = PageLife::State;
using Event = PageLife::Event;
using Action = PageLife::Action;
using A = PageLife::Action::Kind;

namespace {

struct Move {
    State from;
    State to;
};

// Every change of state the page may go through.
constexpr Move kMoves[] = {
    {State::Starting, State::StartingBlank}, {State::Starting, State::Loading},
    {State::Starting, State::Loaded},        {State::StartingBlank, State::AwaitingBlank},
    {State::AwaitingBlank, State::Deferred}, {State::AwaitingBlank, State::Loading},
    {State::AwaitingBlank, State::Loaded},   {State::Deferred, State::AwaitingBlank},
    {State::Deferred, State::Loading},       {State::Loading, State::AwaitingBlank},
    {State::Loading, State::Loaded},         {State::Loaded, State::AwaitingBlank},
    {State::Loaded, State::Loading},         {State::Loaded, State::Discarded},
    {State::Discarded, State::Waking},       {State::Discarded, State::Deferred},
    {State::Waking, State::AwaitingBlank},   {State::Waking, State::Deferred},
    {State::Waking, State::Loading},         {State::Waking, State::Loaded},
};

bool waitingForBlank(State s) {
    return s == State::AwaitingBlank || s == State::Waking || s == State::Deferred;
}

bool starting(State s) {
    return s == State::Starting || s == State::StartingBlank;
}

Action arm(PageLife::Timer timer, int ms) {
    return {A::ArmTimer, {}, timer, ms};
}

Action cancel(PageLife::Timer timer) {
    return {A::CancelTimer, {}, timer};
}

}  // namespace

const QString& PageLife::blank() {
    static const QString kBlank = QStringLiteral("about:blank");
    return kBlank;
}

bool PageLife::canMove(State from, State to) {
    for (const Move& m : kMoves)
        if (m.from == from && m.to == to) return true;
    return false;
}

void PageLife::moveTo(State next) {
    if (next == m_state) return;
    assert(canMove(m_state, next) && "a page moved where its life does not go");
    m_state = next;
}

void PageLife::load(Actions& out, const QString& url) {
    ++m_loads;
    out.push_back({A::Load, url});
    moveTo(url == blank() ? State::AwaitingBlank : State::Loading);
}

void PageLife::loadPending(Actions& out) {
    out.push_back(cancel(Timer::BlankWait));
    const QString url = *std::exchange(m_pending, std::nullopt);
    load(out, url);
}

// Behind a blank page on its way, a load waits; a newer one replaces it and
// waits the full time again.
void PageLife::awaitBlank(Actions& out, State waiting) {
    out.push_back(arm(Timer::BlankWait, kBlankPageWaitMs));
    moveTo(waiting);
}

void PageLife::completeDocument(Actions& out, const QString& url, const QString& title) {
    if (m_documentReported) return;
    m_documentReported = true;
    m_title = title;
    out.push_back({A::ReportDocument, url});
}

void PageLife::committed(Actions& out, const QString& url) {
    m_location = url;
    m_title.clear();
    m_documentReported = false;
    out.push_back({A::LeavePage});
    out.push_back({A::ReportNavigation, url});
    if (url != blank()) return;
    if (m_state == State::Deferred)
        loadPending(out);
    else if (waitingForBlank(m_state))
        moveTo(State::Loading);  // committed; the engine finishes the load next
}

// The engine's word on the top document once a load has finished. It counts
// only while no load has begun since it was asked for.
void PageLife::answered(Actions& out, const Event& e) {
    if (e.load != m_loads || starting(m_state) || m_state == State::Discarded) return;
    // Waiting for a blank page, only the blank page's answer means anything.
    if (waitingForBlank(m_state) && e.url != blank()) return;
    if (e.url != m_location) {
        // The page never told of this document's commit (blank pages, where
        // the page's script does not run, never do).
        m_location = e.url;
        m_documentReported = false;
    }
    completeDocument(out, e.url, e.title);
    if (m_state == State::Deferred) return loadPending(out);
    moveTo(State::Loaded);
    // After the window has heard of its blank page and had its turn: the
    // window may send the page elsewhere at once.
    if (e.url == blank()) out.push_back(arm(Timer::DiscardCheck, 0));
}

PageLife::Actions PageLife::handle(const Event& e) {
    Actions out;
    using K = Event::Kind;
    const State s = m_state;
    switch (e.kind) {
        case K::Started:
            if (s == State::Starting) {
                if (m_pending)
                    load(out, *std::exchange(m_pending, std::nullopt));
                else
                    moveTo(State::Loaded);
            } else if (s == State::StartingBlank) {
                load(out, blank());
                if (m_pending) awaitBlank(out, State::Deferred);
            }
            break;

        case K::Navigate:
            if (starting(s)) {
                if (e.url == blank()) {
                    m_pending.reset();
                    moveTo(State::StartingBlank);
                } else {
                    m_pending = e.url;
                }
            } else if (s == State::Discarded) {
                // Waking reloads the blank page the engine held; what was
                // asked for follows it, as after any blank page.
                ++m_loads;
                out.push_back({A::Wake});
                if (e.url == blank()) {
                    moveTo(State::Waking);
                } else {
                    m_pending = e.url;
                    awaitBlank(out, State::Deferred);
                }
            } else if (e.url == blank()) {
                if (s == State::Deferred) out.push_back(cancel(Timer::BlankWait));
                m_pending.reset();
                load(out, blank());
            } else if (waitingForBlank(s)) {
                m_pending = e.url;
                awaitBlank(out, State::Deferred);
            } else {
                load(out, e.url);
            }
            break;

        case K::Stop:
            if (starting(s)) {
                m_pending.reset();
            } else if (s == State::Deferred) {
                m_pending.reset();
                out.push_back(cancel(Timer::BlankWait));
                moveTo(State::AwaitingBlank);
            } else if (s == State::Loading || s == State::Loaded) {
                // A blank page on its way is itself the stop of what was
                // showing: the engine's stop would cancel it instead.
                out.push_back({A::EngineStop});
            }
            break;

        case K::Reload:
            if (s == State::Loading || s == State::Loaded) {
                ++m_loads;
                out.push_back({A::EngineReload});
                moveTo(State::Loading);
            } else if (s == State::Discarded) {
                ++m_loads;
                out.push_back({A::Wake});
                moveTo(State::Waking);
            }
            // While a blank page is on its way there is nothing to reload:
            // what comes next is already asked for.
            break;

        case K::LoadStarted:
            if (starting(s) || s == State::Discarded) break;
            ++m_loads;
            if (s == State::Loaded) moveTo(State::Loading);
            break;

        case K::LoadFinished:
            if (starting(s) || s == State::Discarded) break;
            if (e.ok) {
                out.push_back({A::AskTopDocument, {}, {}, 0, m_loads});
                if (s == State::Loading) moveTo(State::Loaded);
            } else if (s == State::Deferred) {
                // A blank page that failed must not hold back the load behind it.
                loadPending(out);
            } else {
                moveTo(State::Loaded);
            }
            break;

        case K::Committed:
            if (!starting(s) && s != State::Discarded) committed(out, e.url);
            break;

        case K::PageLoaded:
            if (!starting(s) && s != State::Discarded) completeDocument(out, e.url, e.title);
            break;

        case K::Answered:
            answered(out, e);
            break;

        case K::Hidden:
            if (s == State::Loaded) out.push_back(arm(Timer::DiscardCheck, 0));
            break;

        case K::DiscardCheckDue:
            if (s == State::Loaded && m_location == blank() && !e.visible) {
                out.push_back({A::Discard});
                moveTo(State::Discarded);
            }
            break;

        case K::Woken:
            if (s == State::Discarded) moveTo(State::Waking);
            break;

        case K::BlankWaitOver:
            if (s == State::Deferred) {
                out.push_back({A::ReportBlankTimeout, *m_pending});
                loadPending(out);
            }
            break;
    }
    return out;
}

const char* toString(PageLife::State state) {
    switch (state) {
        case State::Starting:
            return "Starting";
        case State::StartingBlank:
            return "StartingBlank";
        case State::AwaitingBlank:
            return "AwaitingBlank";
        case State::Deferred:
            return "Deferred";
        case State::Loading:
            return "Loading";
        case State::Loaded:
            return "Loaded";
        case State::Discarded:
            return "Discarded";
        case State::Waking:
            return "Waking";
    }
    return "?";
}
