#pragma once

#include <memory>

#include "browser/browser_view.h"
#include "game/closing_notice.h"
#include "game/game_window.h"
#include "launcher/launcher_window.h"
#include "platform/application_services.h"

// One run of the client: the three windows, made in the launcher, game,
// notice order, and the only place that knows all three. The windows reach one
// another through the signals wired here.
class Session {
  public:
    // When the launcher first shows: at once, as soon as it can be drawn,
    // its browser starting as it paints and the other windows made once its
    // start page is in (nothing reaches them sooner but a hand-off, which
    // makes them); or when the caller shows it, the other windows made with
    // the session and its browser starting once it has painted.
    using LauncherShow = LauncherWindow::Showing;

    // Without factories the browsers use the real engine.
    explicit Session(ApplicationServices& services, BrowserEngineFactory launcherEngine = nullptr,
                     BrowserEngineFactory gameEngine = nullptr,
                     LauncherShow launcherShow = LauncherShow::kByOwner);

    // Starts the launcher's browser now rather than after its first paint,
    // and the game's once the start page is in; later calls change nothing.
    void startBrowsers();

    LauncherWindow* launcher() const { return m_launcher.get(); }
    // Null until made (see LauncherShow).
    GameWindow* game() const { return m_game.get(); }
    ClosingNotice* notice() const { return m_notice.get(); }

  private:
    // The game window and the closing notice, made the first time; the game window.
    GameWindow* makeOtherWindows();

    ApplicationServices& m_services;
    BrowserEngineFactory m_gameEngine;
    // Made in this order and destroyed the other way round.
    std::unique_ptr<LauncherWindow> m_launcher;
    std::unique_ptr<GameWindow> m_game;
    std::unique_ptr<ClosingNotice> m_notice;
    bool m_browsersStarted = false;
};
