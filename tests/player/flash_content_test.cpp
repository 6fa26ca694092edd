// Flash content in the client's windows, on the real engine with the bundled
// player: the demo's announcement panel on the server list and the HUD panel
// in the game page report what reaches them to the site's log; the screen is
// read with the window system's own pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QSystemTrayIcon>
#include <QUrl>
#include <cstdio>

#include "browser/browser_view.h"
#include "game/game_window.h"
#include "launcher/launcher_window.h"
#include "player_support.h"
#include "tests/support/real_windows_fixture.h"
#include "tests/support/wait.h"

namespace {

const QString kHost = QString::fromLatin1(deployment::kStartPageHost);

// A panel of the demo's content: where the page puts it, its colours and size.
struct Panel {
    const char* name;
    QColor background;
    QColor band;
    QSize size;
};
const Panel kAnnouncement{"announcement", QColor(0x1E6FD9), QColor(0xF2C12E), {360, 64}};
const Panel kHud{"hud", QColor(0x2E8B57), QColor(0xFFD700), {320, 80}};

// The shares of a screen rectangle in the panel's background colour, in its
// band colour and in white (its text), from a picture of the whole screen.
struct Shares {
    double background = 0, band = 0, white = 0;
};
Shares Measure(const QRect& area) {
    const QImage screen = ScreenPicture();
    Shares s;
    const QRect pixels(OnScreen(area.topLeft()), area.size() * qApp->devicePixelRatio());
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QRgb px = screen.pixel(x, y);
            s.white += qRed(px) > 230 && qGreen(px) > 230 && qBlue(px) > 230;
            s.background += Near(px, kAnnouncement.background) || Near(px, kHud.background);
            s.band += Near(px, kAnnouncement.band) || Near(px, kHud.band);
        }
    }
    const double all = static_cast<double>(pixels.width()) * pixels.height();
    return {s.background / all, s.band / all, s.white / all};
}

// One client for the group, as the player starts it; the cases follow the
// player's road in the order written: the server list's panel, then the game
// with its HUD, a page without Flash, and a page whose content is broken.
class FlashContentTest : public FlashFixture {
  protected:
    static int Reported(const Panel& panel, const QString& what) {
        return site->Count(QStringLiteral("GET /log/flash\\?panel=%1&what=%2 ")
                               .arg(QLatin1String(panel.name), what));
    }
    static bool WaitReported(const Panel& panel, const QString& what, int timeoutMs = 20000) {
        return WaitFor([&] { return Reported(panel, what) > 0; }, timeoutMs);
    }
    static QString PageSays(BrowserView* page, const QString& expression) {
        return ::PageSays(*site, page, expression);
    }
    static QRect PanelOnScreen(BrowserView* page, const Panel& panel) {
        return ElementOnScreen(*site, page, QLatin1String(panel.name), panel.size);
    }
};

TEST_F(FlashContentTest, TheServerListsPanelDrawsItsChineseTextAndAnswersClicksKeysAndThePage) {
    ASSERT_TRUE(WaitReported(kAnnouncement, QStringLiteral("ready"))) << site->Log().toStdString();
    const QRect panel = PanelOnScreen(Control(launcher, kLauncherPage), kAnnouncement);
    // The content's first frame follows its first code by a frame or so.
    ASSERT_TRUE(WaitFor([&] { return Measure(panel).background > 0.4; }))
        << "the panel's colours are not on the screen at " << panel.x() << "," << panel.y();
    const Shares drawn = Measure(panel);
    EXPECT_GT(drawn.band, 0.15);
    // The text line, drawn with the system's fonts: about 1,300 white pixels.
    EXPECT_GT(drawn.white, 0.03) << "no glyphs where the text is";
    Screenshot(QStringLiteral("flash-server-list"));

    ClickAt(panel.topLeft() + QPoint(30, 20));
    EXPECT_TRUE(WaitReported(kAnnouncement, QStringLiteral("click%20(29|30|31)%20(19|20|21)")));
    PressKeys(QStringLiteral("b"));
    EXPECT_TRUE(WaitReported(kAnnouncement, QStringLiteral("key%2066")));

    // The page reaches the content's callback as pages did under Flash Player.
    const QString text = QStringLiteral("公告：今晚八点新服开启");
    EXPECT_EQ(PageSays(Control(launcher, kLauncherPage),
                       "document.getElementById('announcement').announcementText()"),
              text);
    EXPECT_EQ(PageSays(Control(launcher, kLauncherPage),
                       "document.embeds.announcement.announcementText()"),
              text);
    EXPECT_EQ(PageSays(Control(launcher, kLauncherPage), "document.embeds[0].announcementText()"),
              text);
}

TEST_F(FlashContentTest, TheGameHudPlaysWhileTheWindowKeepsF9AndF5) {
    JumpTo(u"client://loadgame|http://" + kHost.toStdU16String() + u"/game.html?server=1");
    ASSERT_TRUE(WaitReported(kHud, QStringLiteral("ready"))) << site->Log().toStdString();
    EXPECT_TRUE(WaitReported(kHud, QStringLiteral("sound"))) << "no sound without a click";
    const QRect panel = PanelOnScreen(Control(game, kGamePage), kHud);
    ASSERT_TRUE(WaitFor([&] { return Measure(panel).background > 0.4; }));
    EXPECT_GT(Measure(panel).white, 0.02);
    Screenshot(QStringLiteral("flash-game-hud"));
    EXPECT_EQ(PageSays(Control(game, kGamePage),
                       "document.getElementById('hud').hudStatus().split(' ')[0]"),
              QStringLiteral("ok"));

    // With the content holding the keyboard, F9 and F5 still belong to the window.
    ClickAt(panel.topLeft() + QPoint(40, 30));
    ASSERT_TRUE(WaitReported(kHud, QStringLiteral("click%20(39|40|41)%20(29|30|31)")));
    PressKeys(QStringLiteral("F9"));
    ASSERT_TRUE(WaitFor([] { return game->isHidden(); }));
    ClickAt(Control(game, kTrayIcon)->geometry().center(), 2);
    // The player clicks and types once the window is back on the screen and
    // active, not as soon as the program has asked for it.
    ASSERT_TRUE(WaitFor([] { return game->isVisible() && IsActive(game); }));
    const int starts = Reported(kHud, QStringLiteral("ready"));
    ClickAt(panel.topLeft() + QPoint(40, 30));
    PressKeys(QStringLiteral("F5"));
    EXPECT_TRUE(WaitFor([&] { return Reported(kHud, QStringLiteral("ready")) > starts; }))
        << "F5 did not start the content again";
}

TEST_F(FlashContentTest, APageWithoutFlashLoadsNothingOfThePlayer) {
    const int served = static_cast<int>(channel->Text().count(QStringLiteral("Flash 播放器：")));
    const int before = site->Count("GET /tests/cached.js");
    game->openGame(QStringLiteral("http://%1/tests/reload.html").arg(kHost));
    ASSERT_TRUE(WaitFor([&] { return site->Count("GET /tests/cached.js") > before; }));
    EXPECT_EQ(PageSays(Control(game, kGamePage), "typeof window.RufflePlayer"),
              QStringLiteral("undefined"));
    EXPECT_EQ(channel->Text().count(QStringLiteral("Flash 播放器：")), served);
}

TEST_F(FlashContentTest, ABrokenMovieShowsTheErrorPanelAndThePageGoesOn) {
    game->openGame(QStringLiteral("http://%1/tests/flash-broken.html").arg(kHost));
    ASSERT_TRUE(WaitFor([] { return site->Count("GET /log/load\\?page=flash-broken") > 0; }));
    EXPECT_TRUE(WaitFor([] { return channel->Text().contains(QStringLiteral("Invalid SWF")); }))
        << "the player's error did not reach the debug channel";
    // Ruffle's panel: a warm gradient behind white text where the movie would be.
    const QRect panel = PanelOnScreen(Control(game, kGamePage), {"broken", {}, {}, {320, 80}});
    EXPECT_TRUE(WaitFor([&] {
        const QRgb centre = ScreenPicture().pixel(OnScreen(panel.center()));
        return qRed(centre) > 200 && qBlue(centre) < 120;
    })) << "no error panel";
    Screenshot(QStringLiteral("flash-broken"));
    EXPECT_EQ(PageSays(Control(game, kGamePage), "document.getElementById('after').textContent"),
              QStringLiteral("动画之后的内容"));
    EXPECT_TRUE(game->isVisible());
}

}  // namespace
