#include "app/session.h"

#include <QEvent>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>
#include <utility>

namespace {

// The longest the browsers wait for the launcher to be on the screen.
constexpr int kBrowsersStartLatestMs = 1000;

// Calls `then` on the turn of the loop after `window` first painted, by which
// time the picture is on the screen.
class AfterFirstPaint : public QObject {
  public:
    AfterFirstPaint(QWidget* window, std::function<void()> then)
        : QObject(window), m_then(std::move(then)) {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_then) {
            QTimer::singleShot(0, parent(), std::exchange(m_then, nullptr));
            deleteLater();
        }
        return false;
    }

  private:
    std::function<void()> m_then;
};

// Calls `then` when `window`, shown, is first exposed: the window system has
// put it on the screen, and its first paint comes right after `then`.
class OnFirstExpose : public QObject {
  public:
    OnFirstExpose(QWidget* window, std::function<void()> then)
        : QObject(window), m_then(std::move(then)) {
        window->windowHandle()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed() &&
            m_then) {
            std::exchange(m_then, nullptr)();
            deleteLater();
        }
        return false;
    }

  private:
    std::function<void()> m_then;
};

// The longest the game window waits for its page's request before it shows.
constexpr int kGameShowLatestMs = 250;

// The game window's first paint holds the loop for a good part of a second,
// while the engine needs the loop for a few turns to send the game page's
// request. So the game window shows once that request is out, or a moment
// later at most, for an address that makes no request.
void showOnceTheGameIsRequested(GameWindow* game) {
    auto pending = std::make_shared<QMetaObject::Connection>();
    auto show = [game, pending] {
        if (!*pending) return;
        QObject::disconnect(*pending);
        *pending = {};
        game->show();
        // A shown window takes the keyboard, as the launcher had it: the game
        // page is to get the player's keys without a click.
        game->activateWindow();
    };
    *pending = QObject::connect(game, &GameWindow::pageRequested, game, show);
    QTimer::singleShot(kGameShowLatestMs, game, show);
}

}  // namespace

Session::Session(ApplicationServices& services, BrowserEngineFactory launcherEngine,
                 BrowserEngineFactory gameEngine, LauncherShow launcherShow)
    : m_services(services),
      m_gameEngine(std::move(gameEngine)),
      // The launcher's creation runs its whole start (start page, shortcut,
      // command server) before the other windows exist, and needs none of
      // them. Shown at once, the window system maps it during that start.
      m_launcher(std::make_unique<LauncherWindow>(services, std::move(launcherEngine),
                                                  deployment::kBuiltPlatformId, launcherShow)) {
    LauncherWindow* launcher = m_launcher.get();
    QObject::connect(launcher, &LauncherWindow::gameRequested, launcher,
                     [this, launcher](const QString& gameUrl) {
                         GameWindow* game = makeOtherWindows();
                         // The game opens where the player was looking: on the launcher's screen.
                         game->setScreen(launcher->screen());
                         game->startBrowser();
                         showOnceTheGameIsRequested(game);
                         game->openGame(gameUrl);
                     });
    // The launcher's own pictures need no engine, and the engine holds the
    // loop while it starts: the launcher is on the screen first, its browser
    // showing the loading colour till then. Before the engine's start the
    // window system is left the processor to map the launcher.
    if (launcherShow == LauncherShow::kAtOnce) {
        // The engine's first page needs a render process, which starts in a
        // process of its own: the engine starts as the launcher is exposed,
        // and that process starts while this one paints the launcher.
        new OnFirstExpose(launcher, [this] { startBrowsers(); });
    } else {
        makeOtherWindows();
        new AfterFirstPaint(launcher, [this] { startBrowsers(); });
    }
    QTimer::singleShot(kBrowsersStartLatestMs, launcher, [this] { startBrowsers(); });
}

GameWindow* Session::makeOtherWindows() {
    if (m_game) return m_game.get();
    m_game = std::make_unique<GameWindow>(m_services, std::move(m_gameEngine));
    m_game->setDeploymentHosts(LauncherWindow::deploymentHosts());
    m_game->setGameServerPorts(LauncherWindow::gameServerPorts());
    m_notice = std::make_unique<ClosingNotice>(m_services);
    LauncherWindow* launcher = m_launcher.get();
    QObject::connect(m_game.get(), &GameWindow::serverListRequested, launcher, [launcher] {
        launcher->show();
        launcher->activateWindow();
        launcher->loadStartPage();
    });
    QObject::connect(m_game.get(), &GameWindow::closingNoticeRequested, m_notice.get(),
                     &QWidget::show);
    return m_game.get();
}

void Session::startBrowsers() {
    if (std::exchange(m_browsersStarted, true)) return;
    m_launcher->startBrowser();
    // The game window and its engine come once the start page is in, not to
    // hold up its loading; a hand-off before then makes and starts them itself.
    auto waiting = std::make_shared<QMetaObject::Connection>();
    *waiting = QObject::connect(m_launcher.get(), &LauncherWindow::pageLoaded, m_launcher.get(),
                                [this, waiting](const QString& url) {
                                    if (url == QLatin1String("about:blank")) return;
                                    QObject::disconnect(*waiting);
                                    makeOtherWindows()->startBrowser();
                                });
}
