// The windows on the real engine, driven the way a player drives them: keys
// and clicks go through the window system (XTest) to whatever has the focus,
// the demo site's pages log what they receive, and the site's request log is
// the record. Nothing here hands an event to a page object.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "app/application.h"
#include "app/start_up.h"
#include "browser/engine_module.h"
#include "command/loopback_client.h"
#include "command/protocol.h"
#include "game/closing_notice.h"
#include "game/game_window.h"
#include "launcher/launcher_window.h"
#include "player_support.h"
#include "tests/support/demo_site.h"
#include "tests/support/ports.h"
#include "tests/support/real_windows_fixture.h"
#include "tests/support/wait.h"

namespace {

const QString kHost = QString::fromLatin1(deployment::kStartPageHost);

// Acts on a message box from outside, as a player would: waits until the box
// with the caption is the active window, then runs the shell lines in order.
// The test's own thread meanwhile sits in the box's message loop; should the
// lines leave the box open, it is closed so the test can go on and fail.
class BoxPlayer {
  public:
    BoxPlayer(const QString& caption, QStringList lines) {
        thread_ = std::thread([caption, lines = std::move(lines), this] {
            QString script = QStringLiteral(
                                 "for i in $(seq 150); do [ \"$(xdotool getactivewindow "
                                 "getwindowname 2>/dev/null)\" = '%1' ] && break; sleep 0.1; "
                                 "done; [ \"$(xdotool getactivewindow getwindowname)\" = '%1' ]")
                                 .arg(caption);
            for (const QString& line : lines) script += QStringLiteral(" && ") + line;
            shown_ = std::system(script.toUtf8().constData()) == 0;
            done_ = true;
        });
        QObject::connect(&rescue_, &QTimer::timeout, [this] {
            // The last line's key takes a moment to close the box on a busy
            // machine: a box still open two seconds on was left open.
            if (!done_ || ++roundsDone_ < 20) return;
            if (QWidget* box = QApplication::activeModalWidget()) {
                leftOpen_ = true;
                box->close();
            }
        });
        rescue_.start(100);
    }
    ~BoxPlayer() { thread_.join(); }
    // The box came up and every line ran.
    bool Done() const { return done_; }
    bool Played() const { return done_ && shown_ && !leftOpen_; }

  private:
    std::atomic<bool> done_{false};
    std::atomic<bool> shown_{false};
    bool leftOpen_ = false;
    int roundsDone_ = 0;
    QTimer rescue_;
    std::thread thread_;
};

// One client for the whole suite, as the engine starts once a process. The
// cases follow the player's road in the order written: the first needs the
// launcher as start-up leaves it, the others a game, which InAGame enters
// from the server list for a case run alone.
class PlayerRoadTest : public RealWindowsFixture {
  protected:
    static int KeysAt(const QString& page, const QString& key) {
        return site->Count(
            QStringLiteral("GET /log/key\\?page=%1(&server=\\d+)?&key=%2 ").arg(page, key));
    }
    // Types one key and expects the page to get it exactly once. The player
    // types once the window shows as active and the game runs.
    static void ExpectTypedInto(const QString& page, const QString& key) {
        const bool inGame = page == QLatin1String("game");
        QWidget* window = inGame ? static_cast<QWidget*>(game) : static_cast<QWidget*>(launcher);
        EXPECT_TRUE(WaitFor([&] { return IsActive(window); }))
            << page.toStdString() << " window never became active";
        // The engine hands a new page the keyboard a moment after its load.
        EXPECT_TRUE(!inGame || WaitFor([] { return PageHasKeyboard(*site, "game"); }))
            << "the game page never got the keyboard";
        const int before = KeysAt(page, key);
        PressKeys(key);
        const bool arrived = WaitFor([&] { return KeysAt(page, key) > before; }, 5000);
        if (!arrived) Screenshot(QStringLiteral("missed-key-") + key);
        EXPECT_TRUE(arrived)
            << "the " << page.toStdString() << " page never got " << key.toStdString()
            << "; active window: "
            << Shell(QStringLiteral("xdotool getactivewindow getwindowname")).toStdString()
            << ", focus in the program: "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                            : "none");
        // A second delivery would come a moment after the first; nothing
        // shows that none is coming.
        Play(400);
        EXPECT_EQ(KeysAt(page, key), before + 1) << key.toStdString();
    }

    // The player is in a game: the one running, or one entered now.
    static void InAGame() {
        if (game->isVisible() && Control(game, kGamePage)->location().contains("/game.html"))
            return;
        EnterServer(*site, launcher, QStringLiteral("enter-script"));
        ASSERT_TRUE(WaitFor([] { return game->isVisible(); }, 20000)) << "no game to play";
    }

    static bool GameShows(const QString& title) {
        return game->isVisible() && Control(game, kGameTitle)->text() == title;
    }
};

TEST_F(PlayerRoadTest, TheServerListTakesTypedKeysWithoutAClick) {
    if (site->Count(QStringLiteral("GET /game.html")) > 0)
        GTEST_SKIP() << "a game ran before: only the start-up list has the keys unclicked";
    ASSERT_TRUE(WaitFor([] { return site->Count(QStringLiteral("GET /log/layout")) > 0; }, 30000));
    ExpectTypedInto(QStringLiteral("serverlist"), QStringLiteral("q"));
}

TEST_F(PlayerRoadTest, TheHandOffBlanksTheLauncherAndTheGameTakesTheKeys) {
    EnterServer(*site, launcher, QStringLiteral("enter-script"));
    ASSERT_TRUE(WaitFor([] { return GameShows(QStringLiteral("Quorvane · 1服 青龙")); }, 20000))
        << Control(game, kGameTitle)->text().toStdString();
    EXPECT_TRUE(WaitFor([] {
        return Control(launcher, kLauncherPage)->location() == QLatin1String("about:blank") &&
               Control(launcher, kAddressBox)->text() == QLatin1String("about:blank");
    })) << "launcher at "
        << Control(launcher, kLauncherPage)->location().toStdString() << ", last completion "
        << Control(launcher, kAddressBox)->text().toStdString();
    ASSERT_TRUE(WaitFor([] { return site->Count(QStringLiteral("GET /log/load\\?page=game")); }))
        << site->Log().toStdString();

    ExpectTypedInto(QStringLiteral("game"), QStringLiteral("w"));
    ExpectTypedInto(QStringLiteral("game"), QStringLiteral("a"));
    Screenshot(QStringLiteral("game-after-typing"));
    // The page has a window of its own inside the game window; the strip is
    // drawn in the game window's, and shows.
    EXPECT_TRUE(WaitFor([] {
        return ShowsOnScreen(ScreenPicture(), Control(game, kStripBackground));
    })) << "the strip does not show";

    EXPECT_TRUE(WaitFor([] {
        return Control(launcher, kLauncherPage)->engine().renderProcessId() == 0;
    })) << "the hidden launcher's blank page keeps a render process";
    // The list polls every second; three rounds without a request show it
    // stopped, as nothing marks a poll that does not come. Requests already on
    // their way when the page went may still arrive in the first rounds.
    bool quiet = false;
    for (int round = 0; round < 4 && !quiet; ++round) {
        const int launcherRequests = site->Count(QStringLiteral("GET /serverlist/"));
        Play(3000);
        quiet = site->Count(QStringLiteral("GET /serverlist/")) == launcherRequests;
    }
    EXPECT_TRUE(quiet) << "the hidden launcher kept fetching";
}

TEST_F(PlayerRoadTest, F5ReloadsTheGameAndThePageKeepsTheKeys) {
    InAGame();
    const int loads = site->Count(QStringLiteral("GET /log/load\\?page=game"));
    PressKeys(QStringLiteral("F5"));
    ASSERT_TRUE(WaitFor(
        [&] { return site->Count(QStringLiteral("GET /log/load\\?page=game")) > loads; }, 10000));
    ExpectTypedInto(QStringLiteral("game"), QStringLiteral("s"));
}

TEST_F(PlayerRoadTest, F9HidesToTheTrayAndADoubleClickThereBringsTheGameBack) {
    InAGame();
    const QRect icon = Control(game, kTrayIcon)->geometry();
    ASSERT_TRUE(icon.isValid()) << "no tray icon to double-click";
    // Once the window is gone, and at once: back before the toolkit has seen
    // it go, the window is still the page's way to the keyboard.
    for (const bool atOnce : {false, true}) {
        SCOPED_TRACE(atOnce ? "double-click at once" : "double-click once the window is gone");
        ASSERT_TRUE(WaitFor([] { return IsActive(game) && PageHasKeyboard(*site, "game"); }))
            << "the game had not the keyboard to lose";
        const QString losses = QStringLiteral("GET /log/focus\\?page=game\\S*&has=0");
        const int lost = site->Count(losses);
        if (atOnce) {
            const QPoint at = OnScreen(icon.center());
            Shell(QStringLiteral("xdotool key F9 mousemove %1 %2 click --repeat 2 --delay 80 1")
                      .arg(at.x())
                      .arg(at.y()));
        } else {
            PressKeys(QStringLiteral("F9"));
            ASSERT_TRUE(WaitFor([] { return game->isHidden(); }));
            ClickAt(icon.center(), 2);
        }
        ASSERT_TRUE(WaitFor([] { return game->isVisible(); }));
        EXPECT_TRUE(WaitFor([&] { return site->Count(losses) > lost; }))
            << "the page never lost the keyboard: the window did not go";
        ExpectTypedInto(QStringLiteral("game"), atOnce ? QStringLiteral("f") : QStringLiteral("d"));
    }
}

TEST_F(PlayerRoadTest, WithTheExitBoxOpenF9AndF5ChangeNothingAndTheBoxSpeaksChinese) {
    InAGame();
    const int gameRequests = site->Count(QStringLiteral("GET /game.html"));
    QStringList buttons;
    bool gameHidden = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            for (QAbstractButton* button : box->buttons())
                if (!buttons.contains(button->text())) buttons << button->text();
        gameHidden = gameHidden || game->isHidden();
    });
    watch.start(50);
    {
        BoxPlayer player(QStringLiteral("呜呜呜。。。"),
                         {QStringLiteral("sleep 0.5"), QStringLiteral("xdotool key F9"),
                          QStringLiteral("sleep 0.3"), QStringLiteral("xdotool key F5"),
                          QStringLiteral("sleep 1.5"),
                          QStringLiteral("(import -window root shots/exit-box.png || true)"),
                          QStringLiteral("xdotool key Escape")});
        ClickOn(Control(game, kExitButton));
        EXPECT_TRUE(
            WaitFor([&] { return player.Done() && !QApplication::activeModalWidget(); }, 20000));
        EXPECT_TRUE(player.Played());
    }
    watch.stop();
    EXPECT_FALSE(gameHidden) << "F9 acted behind the box";
    EXPECT_EQ(site->Count(QStringLiteral("GET /game.html")), gameRequests)
        << "F5 acted behind the box";
    EXPECT_EQ(buttons.size(), 2);
    EXPECT_TRUE(buttons.filter(QStringLiteral("是")).size() == 1 &&
                buttons.filter(QStringLiteral("否")).size() == 1)
        << buttons.join(' ').toStdString();
    ExpectTypedInto(QStringLiteral("game"), QStringLiteral("f"));
}

TEST_F(PlayerRoadTest, TheWayBackEmptiesTheTitleAndAMarkupTitleShowsAsText) {
    InAGame();
    const int lists = ListsDrawn(*site);
    ClickOn(Control(game, kSwitchServerButton));
    EXPECT_TRUE(WaitFor([] { return game->isHidden() && launcher->isVisible(); }));
    EXPECT_TRUE(WaitFor([] { return Control(game, kGameTitle)->text().isEmpty(); }))
        << "title left after the return: " << Control(game, kGameTitle)->text().toStdString();
    EXPECT_TRUE(WaitFor([] { return Control(game, kGamePage)->engine().renderProcessId() == 0; }))
        << "the game's blanked page keeps a render process";

    // F9 still brings the game window back, with its blank page, and takes it
    // away again.
    PressKeys(QStringLiteral("F9"));
    ASSERT_TRUE(WaitFor([] { return game->isVisible(); }));
    EXPECT_EQ(Control(game, kGamePage)->location(), QStringLiteral("about:blank"));
    EXPECT_TRUE(Control(game, kGameTitle)->text().isEmpty());
    ASSERT_TRUE(WaitFor([] { return IsActive(game); }));
    PressKeys(QStringLiteral("F9"));
    ASSERT_TRUE(WaitFor([] { return game->isHidden(); }));

    EnterServer(*site, launcher, QStringLiteral("enter-markup"), lists);
    const QString title = QStringLiteral("Quorvane · 7服 <b>试炼</b>");
    ASSERT_TRUE(WaitFor([&] { return GameShows(title); }, 20000))
        << Control(game, kGameTitle)->text().toStdString();
    // As text the brackets take their room; as markup only 试炼 would show.
    EXPECT_GE(Control(game, kGameTitle)->sizeHint().width(),
              Control(game, kGameTitle)->fontMetrics().horizontalAdvance(title));
}

TEST_F(PlayerRoadTest, ANarrowWindowKeepsItsButtonsAtTheRightEnd) {
    InAGame();
    Shell(QStringLiteral("xdotool windowsize --sync %1 400 500").arg(game->winId()));
    ASSERT_TRUE(WaitFor([] { return game->width() == 400 && PlacedAsTheToolkitHasIt(game); }));
    const QRect window(game->mapToGlobal(QPoint(0, 0)), game->size());
    for (QWidget* button : {Control(game, kExitButton), Control(game, kSizeToggleButton),
                            Control(game, kMinimiseButton)}) {
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        EXPECT_TRUE(window.contains(onScreen)) << "a strip button left the window";
    }
    Screenshot(QStringLiteral("narrow-window"));
    // The exit button still answers a click there.
    BoxPlayer player(QStringLiteral("呜呜呜。。。"), {QStringLiteral("xdotool key Escape")});
    ClickOn(Control(game, kExitButton));
    EXPECT_TRUE(
        WaitFor([&] { return player.Done() && !QApplication::activeModalWidget(); }, 20000));
    EXPECT_TRUE(player.Played());
}

TEST_F(PlayerRoadTest, AKilledPageRendererIsLoadedAgain) {
    InAGame();
    const qint64 renderer = Control(game, kGamePage)->engine().renderProcessId();
    ASSERT_GT(renderer, 0);
    const int loads = site->Count(QStringLiteral("GET /log/load\\?page=game&"));
    ASSERT_EQ(::kill(static_cast<pid_t>(renderer), SIGKILL), 0);
    EXPECT_TRUE(WaitFor(
        [&] { return site->Count(QStringLiteral("GET /log/load\\?page=game&")) > loads; }, 15000))
        << "the game page stayed dead";
}

// The client as a program of its own: quit through the exit box with a live
// connection, started again at once.
TEST(PlayerRestartTest, AQuickRestartListensOnTheSamePortsAndAddressesArriveIntact) {
    DemoSite site;
    ASSERT_TRUE(site.Start());
    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    client.start(QStringLiteral(QUORVANE_CLIENT), {});
    ASSERT_TRUE(WaitFor([] { return !PortIsFree(quorvane::command::kLauncherFirstPort); }, 30000));

    // An address with characters the code page cannot hold reaches the site
    // as the player's text, not as question marks.
    JumpTo(u"client://loadgame|http://" + kHost.toStdU16String() +
           u"/game.html?server=8&name=한국");
    EXPECT_TRUE(WaitFor(
        [&] {
            return site.Count(
                       QStringLiteral("GET /game.html\\?server=8&name=%ED%95%9C%EA%B5%AD ")) > 0;
        },
        20000))
        << site.Log().toStdString();
    ASSERT_TRUE(WaitFor([] { return !PortIsFree(quorvane::command::kGameFirstPort); }, 10000));

    quorvane::command::LoopbackClient live(quorvane::command::kGameFirstPort);
    live.Send(quorvane::command::EncodeCommandText(u"check"));
    ASSERT_TRUE(live.Receive(std::chrono::seconds(5)).has_value());

    // Exit, answered Yes with the Enter key.
    QString game;
    ASSERT_TRUE(WaitFor([&] {
        game = Shell(QStringLiteral("xdotool search --onlyvisible --name '^Quorvane$'"));
        return !game.isEmpty();
    }));
    const QRect at = XGeometry(game.toULongLong());
    // The exit button sits 64 px in from the right end of the 422 px button
    // area, inside the 2 px frame.
    ClickAt(QPoint(at.x() + at.width() - 2 - 422 + 358 + 28, at.y() + 2 + 2 + 12));
    { BoxPlayer player(QStringLiteral("呜呜呜。。。"), {QStringLiteral("xdotool key Return")}); }
    ASSERT_TRUE(client.waitForFinished(10000));
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.exitCode(), 0);

    client.start(QStringLiteral(QUORVANE_CLIENT), {});
    ASSERT_TRUE(WaitFor([] { return !PortIsFree(quorvane::command::kLauncherFirstPort); }, 30000));
    JumpTo(u"client://loadgame|http://" + kHost.toStdU16String() + u"/game.html?server=1");
    EXPECT_TRUE(WaitFor([] { return !PortIsFree(quorvane::command::kGameFirstPort); }, 20000))
        << "the game window does not listen on its port after a quick restart";
    EXPECT_TRUE(PortIsFree(quorvane::command::kGameFirstPort + 1));
    client.terminate();
    client.waitForFinished(5000);
}

// The demo game on the real client, entered as the page would enter it: it
// draws frames in the game window with the OpenGL the display offers, and
// falls back to a canvas drawn in software where the display offers none.
TEST(GameSceneTest, TheDemoGameDrawsFramesInTheGameWindowWithAndWithoutOpenGl) {
    DemoSite site;
    ASSERT_TRUE(site.Start());
    const struct {
        const char* name;
        const char* glIntegration;  // empty: the display's own
        const char* renderers;
    } cases[] = {
        {"display's OpenGL", "", "(canvas|webgl)"},
        {"no OpenGL at all", "none", "canvas"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess client;
        client.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (*c.glIntegration)
            environment.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), c.glIntegration);
        client.setProcessEnvironment(environment);
        client.start(QStringLiteral(QUORVANE_CLIENT), {});
        ASSERT_TRUE(
            WaitFor([] { return !PortIsFree(quorvane::command::kLauncherFirstPort); }, 30000));
        const int before = site.Count(QStringLiteral("GET /log/fps"));
        JumpTo(u"client://loadgame|http://" + kHost.toStdU16String() + u"/game.html?server=1");
        // Two reports: the first may cover the scene's start alone.
        const QString drawn =
            QStringLiteral("GET /log/fps\\?page=game&server=1&renderer=%1&fps=[\\d.]+&frames=[1-9]")
                .arg(QLatin1String(c.renderers));
        EXPECT_TRUE(WaitFor([&] { return site.Count(drawn) >= before + 2; }, 40000))
            << site.Log().toStdString();
        Screenshot(*c.glIntegration ? QStringLiteral("game-scene-without-opengl")
                                    : QStringLiteral("game-scene"));
        EXPECT_EQ(client.state(), QProcess::Running) << "the client ended while drawing";
        client.terminate();
        client.waitForFinished(10000);
        ASSERT_TRUE(WaitFor([] { return PortIsFree(quorvane::command::kGameFirstPort); }, 10000));
    }
}

}  // namespace

int main(int argc, char** argv) {
    prepareBeforeApplication();
    Application app(argc, argv);
    setUpApplication(QDir(QStringLiteral(QUORVANE_FLASH_PLAYER_DIR)));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
