/*
 * Checks the launcher window from creation on, through the start page it requests with a
 * clock-seeded ver number. It covers the loading page that hides the browser until the first load
 * ends and the status line kept in the hidden address box. It also covers the hand-off of marker
 * and portal addresses to the game window and the debug mode. The browser panel's layout and
 * colour key, and the moment the game window shows, are checked too. Most tests use the fixture's
 * launcher and fake engines. Those needing a fresh launcher build one with Factory, which reports
 * the engine it created.
 */
#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <functional>

#include "launcher/deployment.h"
#include "tests/support/controls.h"
#include "tests/support/wait.h"
#include "tests/support/windows_fixture.h"
#include "widgets/colour_key.h"
#include "widgets/skinned_button.h"

namespace {

class LauncherTest : public WindowsFixture {
  protected:
    QLineEdit* AddressBox() { return Control(launcher, kAddressBox); }
    // The loading page is a QLabel found by its object name, so a null result means it is gone.
    QLabel* LoadingPage() { return launcher->findChild<QLabel*>(LauncherWindow::kLoadingPage); }
};

// Matches the whole start page address for the deployment's host and captures ver; the host is
// escaped so its dots and port match literally.
const QRegularExpression kStartPage(
    QStringLiteral("^http://%1/hot_update/url_redirect/jump1401\\.html\\?type=0&ver=(\\d+)$")
        .arg(QRegularExpression::escape(deployment::kStartPageHost)));

TEST_F(LauncherTest, CreationDrawsTheLoadingPageHidesDebugControlsAndRequestsTheStartPage) {
    ASSERT_EQ(launcherEngine->navigations.size(), 1) << "the engine gets no blank page first";
    const auto match = kStartPage.match(launcherEngine->navigations[0]);
    ASSERT_TRUE(match.hasMatch()) << launcherEngine->navigations[0].toStdString();
    const int ver = match.captured(1).toInt();
    // ver stays within 0 to 32767, the range of the generator's draws.
    EXPECT_GE(ver, 0);
    EXPECT_LE(ver, 32767);
    EXPECT_TRUE(LoadingPage());
    EXPECT_TRUE(Control(launcher, kAddressBox)->isHidden());
    EXPECT_TRUE(Control(launcher, kGoButton)->isHidden());
    // The hidden address box serves as the status line and starts with the server's start text.
    EXPECT_EQ(AddressBox()->text(), QStringLiteral("TCPServer Start："));
    EXPECT_NE(launcher->commandPort(), 0);
}

TEST_F(LauncherTest, TheLoadingPageStaysUntilTheFirstLoadEndsAndLeavesTheStatusLineToIt) {
    // Each case gives the engine's events in order, whether the loading page should lift at once,
    // and the status line expected afterwards.
    const struct {
        const char* name;
        std::function<void(FakeBrowserEngine&)> engineShows;
        bool liftedAtOnce;
        QString statusLine;
    } cases[] = {
        {"a page committed and loaded",
         [](FakeBrowserEngine& e) {
             e.CompleteNavigation("http://s/a");
             e.EndLoad();
         },
         true, "http://s/b"},
        {"a load failed", [](FakeBrowserEngine& e) { e.EndLoad(); }, true, "TCPServer Start："},
        {"a page committed and loads on",
         [](FakeBrowserEngine& e) { e.CompleteNavigation("http://s/a"); }, false, "http://s/b"},
        {"a blank page committed, a page loads on",
         [](FakeBrowserEngine& e) {
             e.CompleteNavigation("about:blank");
             e.CompleteNavigation("http://s/a");
         },
         false, "http://s/b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBrowserEngine* engine = nullptr;
        // A fresh launcher per case, so each starts with its loading page and no earlier loads.
        LauncherWindow fresh(services, Factory(&engine));
        const auto loadingPage = [&fresh] {
            return fresh.findChild<QLabel*>(LauncherWindow::kLoadingPage);
        };
        ASSERT_TRUE(loadingPage());
        // The engine's address differs from the completed one, so the status line shows the top
        // address, not the committed page's.
        engine->address = "http://s/b";
        QElapsedTimer sinceShown;
        sinceShown.start();
        c.engineShows(*engine);
        EXPECT_EQ(Control(&fresh, kAddressBox)->text(), c.statusLine);
        EXPECT_TRUE(engine->scripts.isEmpty()) << "the engine's page is nobody's to dress";
        // A finished load, failed or not, lifts the loading page at once; a failed load leaves the
        // status line at its start text.
        if (c.liftedAtOnce) {
            EXPECT_FALSE(loadingPage());
            continue;
        }
        EXPECT_TRUE(loadingPage()) << "a page still loading stays under the loading page";
        // A page still loading lifts only after the hold, which must last at least half of
        // kLoadingPageHoldMs and no more than one second past it.
        ASSERT_TRUE(WaitFor([&] { return !loadingPage(); }));
        EXPECT_GE(sinceShown.elapsed(), LauncherWindow::kLoadingPageHoldMs / 2)
            << "the hold was cut short";
        EXPECT_LE(sinceShown.elapsed(), LauncherWindow::kLoadingPageHoldMs + 1000);
    }
}

TEST_F(LauncherTest, OrdinaryCompletionPutsTheBrowserAddressIntoTheStatusLine) {
    launcherEngine->address = "http://s/serverlist.html";
    launcherEngine->CompleteNavigation("http://s/frame.html");  // a frame: the top address shows
    EXPECT_EQ(AddressBox()->text(), "http://s/serverlist.html");
    // An ordinary completion does not hand off, so the game stays hidden.
    EXPECT_TRUE(game->isHidden());
}

// One hand-off: the address the launcher completes, the address the game should receive and
// whether the game should open maximised.
struct HandOffCase {
    const char* name;
    QString completed;
    QString gameUrl;
    bool maximised;
};

TEST_F(LauncherTest, HandOffOpensTheGameWithTheExactAddress) {
    const QString portal = QStringLiteral("http://%1/playgame_4.html").arg(deployment::kPortalHost);
    const HandOffCase cases[] = {
        {"marker", "client://loadgame|http://g/game.html?server=1&name=%E9%9D%92",
         "http://g/game.html?server=1&name=%E9%9D%92", false},
        {"full screen", "client://loadgame|http://g/game.html?a=1&windowsize=max#f",
         "http://g/game.html?a=1&windowsize=max#f", true},
        {"marker in a query", "http://g/p?x=client://loadgame|http://g/q",
         "t://loadgame|http://g/q", false},
        // The engine escapes the marker's bar in a query; the game gets what
        // the literal marker would give.
        {"escaped marker in a query", "http://g/p?x=client://loadgame%7Chttp://g/q",
         "t://loadgame|http://g/q", false},
        {"escaped marker, small hex", "client://loadgame%7chttp://g/game.html?a=%7C",
         "http://g/game.html?a=%7C", false},
        {"portal", portal, portal, false},
        {"empty game address", "client://loadgame|", "", false},
        {"chinese game address", QStringLiteral("client://loadgame|http://g/游戏?n=青龙"),
         QStringLiteral("http://g/游戏?n=青龙"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        launcher->show();
        game->hide();
        launcherEngine->calls.clear();
        gameEngine->navigations.clear();
        // The engine is set to report about:blank, the page the hand-off sends it to, and the
        // status line takes that address.
        launcherEngine->address = "about:blank";

        launcherEngine->CompleteNavigation(c.completed);

        // The launcher first navigates its own engine to about:blank and then stops it, in that
        // order.
        EXPECT_EQ(launcherEngine->calls, (QStringList{"Navigate about:blank", "Stop"}));
        EXPECT_TRUE(launcher->isHidden());
        EXPECT_TRUE(game->isVisible());
        EXPECT_EQ(gameEngine->navigations, QStringList{c.gameUrl});
        EXPECT_EQ(game->isMaximised(), c.maximised);
        EXPECT_EQ(AddressBox()->text(), "about:blank");
    }
}

TEST_F(LauncherTest, DebugModeShowsTheAddressBoxAndGoNavigatesToItsText) {
    FakeBrowserEngine* engine = nullptr;
    // The extra 0 argument builds the debug launcher, which requests no start page and shows the
    // address box and Go button.
    LauncherWindow debug(services, Factory(&engine), 0);
    EXPECT_TRUE(engine->navigations.isEmpty()) << "no start page, and the loading page is blank";
    EXPECT_TRUE(debug.findChild<QLabel*>(LauncherWindow::kLoadingPage));
    EXPECT_EQ(Control(&debug, kAddressBox)->text(), QStringLiteral("TCPServer Start："));
    EXPECT_FALSE(Control(&debug, kAddressBox)->isHidden());
    EXPECT_FALSE(Control(&debug, kGoButton)->isHidden());

    Control(&debug, kAddressBox)->setText(" client://loadgame|http://g/ ");
    // Go sends the box's text as typed, spaces included, without trimming.
    Control(&debug, kGoButton)->click();
    EXPECT_EQ(engine->navigations, QStringList{" client://loadgame|http://g/ "});
    engine->CompleteNavigation("http://g/");
    engine->navigations.clear();
    debug.loadStartPage();
    EXPECT_EQ(engine->navigations, QStringList{"about:blank"})
        << "once the engine has been sent somewhere";
}

TEST_F(LauncherTest, EachStartPageLoadReseedsFromTheClock) {
    // Two rounds show that each call reseeds rather than carrying on from the earlier sequence.
    for (int round = 0; round < 2; ++round) {
        launcherEngine->navigations.clear();
        const auto before = static_cast<std::uint32_t>(QDateTime::currentSecsSinceEpoch());
        launcher->loadStartPage();
        const auto after = static_cast<std::uint32_t>(QDateTime::currentSecsSinceEpoch());
        ASSERT_EQ(launcherEngine->navigations.size(), 1);
        const int ver = kStartPage.match(launcherEngine->navigations[0]).captured(1).toInt();
        bool fromClock = false;
        // Any second between the clock readings taken before and after the call may have been the
        // seed, so each one is tried.
        for (std::uint32_t seconds = before; seconds <= after; ++seconds) {
            RuntimeRandom expected;
            expected.seed(seconds);
            fromClock = fromClock || expected.draw() == ver;
        }
        EXPECT_TRUE(fromClock) << "ver " << ver
                               << " is not the first draw after seeding with the time";
    }
}

}  // namespace

namespace {

using LauncherLayoutTest = WindowsFixture;

TEST_F(LauncherLayoutTest, TheBrowserPanelCoversTheFourLinkButtons) {
    launcher->show();
    // The page, or the loading page over it until the first page comes.
    QWidget* browser = Control(launcher, kLauncherPage)->parentWidget();
    // For each link button's centre, the topmost child there must be the browser panel or one of
    // its children, so the panel covers all four links.
    for (const auto role : {kOfficialSiteLink, kTopUpLink, kServiceLink, kGameCentreLink}) {
        QWidget* link = Control(launcher, role);
        const QPoint centre = link->mapTo(launcher, link->rect().center());
        QWidget* top = launcher->childAt(centre);
        ASSERT_NE(top, nullptr);
        EXPECT_TRUE(browser == top || browser->isAncestorOf(top)) << role.objectName;
    }
    // The close button, outside the browser's panel, is on top where it sits.
    QWidget* closeButton = Control(launcher, kLauncherCloseButton);
    // (15, 16) lies inside the close button, which must be the topmost child at that point.
    EXPECT_EQ(launcher->childAt(closeButton->mapTo(launcher, QPoint(15, 16))), closeButton);
}

TEST_F(LauncherLayoutTest, ColourKeyLeavesTheArtworkAndCutsOutItsTransparentParts) {
    // The visible region is what is left of the window after keying out the artwork's transparent
    // colour.
    const QRegion shape =
        launcher->findChild<quorvane::widgets::ColourKeyShape*>()->visibleRegion();
    EXPECT_TRUE(shape.contains(QPoint(700, 400))) << "the browser panel";
    EXPECT_TRUE(shape.contains(QPoint(1050, 600))) << "the frame's lower edge";
    EXPECT_FALSE(shape.contains(QPoint(1115, 300))) << "transparent columns from x 1111";
    EXPECT_FALSE(shape.contains(QPoint(500, 620))) << "the last row";
    EXPECT_FALSE(shape.contains(QPoint(20, 20))) << "above the frame";
}

// The game window shows when its page has been asked for, or a quarter of a
// second later at most; a request it no longer waits for shows nothing.
TEST_F(LauncherTest, TheGameShowsOnItsPagesRequestOrAtTheLatestAfterAQuarterSecond) {
    // With requestsOnNavigate off, navigating the game engine raises no request, so the test emits
    // topRequestStarted itself.
    gameEngine->requestsOnNavigate = false;
    launcherEngine->CompleteNavigation("client://loadgame|http://g/p");
    // The hand-off alone does not show the game before either the request or the quarter-second
    // timeout.
    EXPECT_TRUE(game->isHidden());
    emit gameEngine->topRequestStarted();
    EXPECT_TRUE(game->isVisible());

    game->hide();
    launcherEngine->CompleteNavigation("client://loadgame|http://g/q");
    EXPECT_TRUE(game->isHidden());
    // Without a request the game still shows after the timeout; WaitFor gets up to 1000 ms to
    // allow for it.
    ASSERT_TRUE(WaitFor([&] { return game->isVisible(); }, 1000));
    game->hide();
    // Once the timeout has shown the game, the request is no longer awaited, so emitting it now
    // must change nothing.
    emit gameEngine->topRequestStarted();
    EXPECT_TRUE(game->isHidden()) << "a late request showed the game again";
}

}  // namespace
