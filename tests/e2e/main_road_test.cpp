// The main road on the real browser engine against the bundled demo site:
// start page, every way the site enters the game, and the way back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTest>
#include <functional>
#include <memory>

#include "app/application.h"
#include "browser/engine_module.h"
#include "command/loopback_client.h"
#include "command/protocol.h"
#include "game/closing_notice.h"
#include "game/game_window.h"
#include "launcher/deployment.h"
#include "launcher/launcher_window.h"
#include "tests/support/demo_site.h"
#include "tests/support/real_windows_fixture.h"
#include "tests/support/wait.h"

namespace {

// Each case starts and ends on the server list; only the launcher's command
// server, which closes for good at the first game, ties one to the order.
class MainRoadTest : public RealWindowsFixture {
  protected:
    static BrowserView* LauncherPage() { return Control(launcher, kLauncherPage); }
    static BrowserView* GamePage() { return Control(game, kGamePage); }
    static QString GameTitle() { return Control(game, kGameTitle)->text(); }
    // The server list shows and has finished loading since `layouts` of its
    // loads were counted.
    static bool OnServerList(int layouts) {
        // Count takes a regular expression, hence the escaped "?". It must rise above `layouts`,
        // so a list loaded before the baseline was taken doesn't count as a fresh arrival; with 0,
        // any layout report since the site started is enough.
        return launcher->isVisible() && LauncherPage()->location().contains("/serverlist.html") &&
               site->Count(QStringLiteral("GET /log/layout\\?page=serverlist")) > layouts;
    }
    static void BackToTheServerList() {
        // The click lands at (3, 3) inside the switch-server button, so it hits the button and not
        // its edge.
        QTest::mouseClick(Control(game, kSwitchServerButton), Qt::LeftButton, {}, QPoint(3, 3));
    }
};

// Every expected game address is built on this host, because the game page's location is compared
// with it character for character.
const QString kHost = QString::fromLatin1(deployment::kStartPageHost);

TEST_F(MainRoadTest, StartPageIsRequestedThroughTheRedirect) {
    // Waits up to 20000 ms; on failure the launcher page's location is printed to show where it
    // stopped.
    ASSERT_TRUE(WaitFor([] { return OnServerList(0); }, 20000))
        << LauncherPage()->location().toStdString();
    const QRegularExpression request(
        QStringLiteral("GET /hot_update/url_redirect/jump1401\\.html\\?type=0&ver=(\\d+) 200"));
    const auto match = request.match(site->Log());
    ASSERT_TRUE(match.hasMatch()) << site->Log().toStdString();
    EXPECT_LE(match.captured(1).toInt(), 32767);
    EXPECT_TRUE(game->isHidden());
    EXPECT_TRUE(Control(launcher, kAddressBox)->text().contains("/serverlist.html"));
}

TEST_F(MainRoadTest, JumptoFromThePageSendsTheLauncherIntoTheGame) {
    // All tests share one process, launcher and site, so a logged request for /game.html means an
    // earlier case already entered a game and closed the command server.
    if (site->Count(QStringLiteral("GET /game.html")) > 0)
        GTEST_SKIP() << "a game ran before: the launcher's command server has closed for good";
    // The baseline is taken before waiting, so the final wait asks for a server list loaded after
    // the return.
    const int layouts = site->Count(QStringLiteral("GET /log/layout\\?page=serverlist"));
    ASSERT_TRUE(WaitFor([] { return OnServerList(0); }, 20000));
    const QString gameUrl =
        "http://" + kHost + "/game.html?server=3&name=%E6%9C%B1%E9%9B%80&windowsize=max";
    {
        // The client lives only in this block and is destroyed once the game title has appeared.
        quorvane::command::LoopbackClient client(launcher->commandPort());
        // The text after "|" is the exact address the game window must load, as checked below; its
        // `windowsize=max` is what should leave the window maximised.
        client.Send(quorvane::command::EncodeCommandText(
            u"jumpto 123456789012345678client://loadgame|" + gameUrl.toStdU16String()));
        ASSERT_TRUE(WaitFor([&] { return GameTitle() == QStringLiteral("Quorvane · 3服 朱雀"); }))
            << "title: " << GameTitle().toStdString()
            << " at: " << GamePage()->location().toStdString();
    }
    EXPECT_EQ(GamePage()->location(), gameUrl);
    EXPECT_TRUE(game->isMaximised());
    // A port of 0 shows the launcher's command server is down once the game has started.
    EXPECT_EQ(launcher->commandPort(), 0);
    BackToTheServerList();
    ASSERT_TRUE(WaitFor([&] { return OnServerList(layouts); }, 20000));
}

// One way of entering: the id of the demo page element to click, the address the game must
// receive, its expected title and whether the window should open maximised.
struct Entry {
    const char* element;
    QString gameUrl;
    QString title;
    bool maximised;
};

TEST_F(MainRoadTest, EveryWayOfEnteringHandsTheExactAddressToTheGameWindow) {
    const Entry entries[] = {
        {"enter-script", "http://" + kHost + "/game.html?server=1&name=%E9%9D%92%E9%BE%99",
         QStringLiteral("Quorvane · 1服 青龙"), false},
        {"enter-link", "http://" + kHost + "/game.html?server=2&name=%E7%99%BD%E8%99%8E",
         QStringLiteral("Quorvane · 2服 白虎"), false},
        {"enter-max",
         "http://" + kHost + "/game.html?server=3&name=%E6%9C%B1%E9%9B%80&windowsize=max",
         QStringLiteral("Quorvane · 3服 朱雀"), true},
        {"enter-portal", "http://" + kHost + "/playgame_4.html",
         QStringLiteral("Quorvane · 4服 玄武"), false},
        {"enter-frame", "http://" + kHost + "/game.html?server=5&name=%E9%BA%92%E9%BA%9F",
         QStringLiteral("Quorvane · 5服 麒麟"), false},
    };
    // Starting at 0 lets the first pass accept any loaded server list; each later pass needs a
    // load newer than the count taken just before its click.
    int layouts = 0;
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.element);
        ASSERT_TRUE(WaitFor([&] { return OnServerList(layouts); }, 20000))
            << LauncherPage()->location().toStdString();
        layouts = site->Count(QStringLiteral("GET /log/layout\\?page=serverlist"));
        // The element is clicked by script inside the page, so each way of entering runs as the
        // page itself would start it.
        LauncherPage()->runScript(
            QStringLiteral("document.getElementById('%1').click();").arg(entry.element));

        ASSERT_TRUE(WaitFor([&] { return GameTitle() == entry.title; }, 20000))
            << "title: " << GameTitle().toStdString()
            << " at: " << GamePage()->location().toStdString();
        EXPECT_TRUE(launcher->isHidden());
        EXPECT_TRUE(game->isVisible());
        EXPECT_EQ(GamePage()->location(), entry.gameUrl);
        EXPECT_EQ(game->isMaximised(), entry.maximised);
        // Passes either because the tray icon shows or because the platform has no system tray at
        // all.
        EXPECT_TRUE(Control(game, kTrayIcon)->isVisible() ||
                    !QSystemTrayIcon::isSystemTrayAvailable());

        // QString::count takes a plain substring here, so the dot is literal; a higher count after
        // the return shows the launcher asked for its start page again.
        const int requestsBefore = site->Log().count("GET /hot_update/url_redirect/jump1401.html");
        BackToTheServerList();
        // Checked right after the click, so the swap of windows must happen before the click
        // returns.
        EXPECT_TRUE(game->isHidden());
        EXPECT_TRUE(launcher->isVisible());
        ASSERT_TRUE(WaitFor([&] {
            return site->Log().count("GET /hot_update/url_redirect/jump1401.html") > requestsBefore;
        })) << "no fresh start page after the return";
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A platform the caller has already set is kept; otherwise the windows run offscreen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A profile of its own, so test runs leave the player's cache and cookies alone.
    QCoreApplication::setApplicationName(QStringLiteral("Quorvane-e2e"));
    Application app(argc, argv);
    chooseBrowserCompositing();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
