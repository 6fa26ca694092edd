// Flash content's sockets in the client, on the real engine: the demo's
// panels talk to the command servers and to the demo's game server as the
// content of that era did, and what is not theirs is turned away. The
// content reports to the site's log; the game server logs what it hears.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include "command/command_server.h"
#include "game/game_window.h"
#include "launcher/launcher_window.h"
#include "player_support.h"
#include "tests/support/real_windows_fixture.h"
#include "tests/support/wait.h"

namespace {

const QString kHost = QString::fromLatin1(deployment::kStartPageHost);
const QString kSiteOrigin = QStringLiteral("http://") + kHost;

// The game window's server: "count:N", or "" when it turned the connection away.
std::string Check(std::uint16_t port) {
    try {
        quorvane::command::LoopbackClient plugin(port);
        plugin.Send(quorvane::command::EncodeCommandText(u"check"));
        plugin.FinishSending();
        return plugin.ReceiveUntilClosed(std::chrono::seconds(5)).value_or("(left open)");
    } catch (const quorvane::command::SocketError&) {
        return "";
    }
}

// A number from /proc/<pid>/status ("Threads", "VmRSS" in kB).
long Status(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    const auto m = QRegularExpression(QStringLiteral("%1:\\s+(\\d+)").arg(QLatin1String(field)))
                       .match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? m.captured(1).toLong() : -1;
}

class FlashSocketTest : public FlashFixture {
  protected:
    static bool Reported(const char* panel, const QString& what, int timeoutMs = 20000) {
        return WaitFor(
            [&] {
                return site->Count(QStringLiteral("GET /log/flash\\?panel=%1&what=%2 ")
                                       .arg(QLatin1String(panel), what)) > 0;
            },
            timeoutMs);
    }
    // Runs the outside program against the bridge; its lines of output.
    static QStringList Outside(const QString& url, const QString& origin, const QString& target,
                               QProcess* keep = nullptr) {
        QProcess local;
        QProcess& program = keep ? *keep : local;
        program.start(QStringLiteral("python3"),
                      {QStringLiteral(QUORVANE_SOURCE_DIR "/tests/player/bridge_client.py"), url,
                       origin, target});
        const int lines = target == QLatin1String("flood") ? 2 : 1;
        QString out;
        WaitFor(
            [&] {
                out += QString::fromUtf8(program.readAllStandardOutput());
                return out.count(QLatin1Char('\n')) >= lines ||
                       program.state() == QProcess::NotRunning;
            },
            40000);
        if (!keep) program.waitForFinished(5000);
        return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    static int Refusals(const QString& why) {
        return static_cast<int>(channel->Text().count(
            QRegularExpression(QStringLiteral("Flash 套接字：拒绝 .*") + why)));
    }
};

TEST_F(FlashSocketTest, TheServerListsContentSendsThePlayerIntoTheGame) {
    ASSERT_TRUE(Reported("announcement", QStringLiteral("ready")));
    const QRect panel = ElementOnScreen(*site, Control(launcher, kLauncherPage),
                                        QStringLiteral("announcement"), {360, 64});
    // The panel's 进入 button, at its right end.
    ClickAt(panel.topLeft() + QPoint(316, 24));
    ASSERT_TRUE(WaitFor([] { return game->isVisible() && launcher->isHidden(); }, 20000))
        << site->Log().toStdString();
    EXPECT_TRUE(
        WaitFor([] { return site->Count(QStringLiteral("GET /game\\.html\\?server=1&")) > 0; }));
    ASSERT_TRUE(Reported("hud", QStringLiteral("command%20connect")));
    // The picture once the HUD's green is on the screen.
    const QRect hud =
        ElementOnScreen(*site, Control(game, kGamePage), QStringLiteral("hud"), {320, 80});
    EXPECT_TRUE(WaitFor([&] {
        const QColor c = ScreenColour(hud.topLeft() + QPoint(300, 8));
        return std::abs(c.red() - 0x2E) < 12 && std::abs(c.green() - 0x8B) < 12;
    }));
    Screenshot(QStringLiteral("flash-jumpto-game"));
}

TEST_F(FlashSocketTest, TheGameHudCountsItselfRaisesABalloonAndChatsWithTheGamesServer) {
    if (!game->isVisible()) GTEST_SKIP() << "needs the game the case before opened";
    // Its own connection is the server's one: Flash Player's "count:1".
    EXPECT_TRUE(Reported("hud", QStringLiteral("check%20count%3A1")));
    // The game's own server, after its Flash socket policy allowed the port.
    EXPECT_TRUE(WaitFor([] { return site->Count(QStringLiteral("SOCKET say 勇士 大家好")) > 0; }));
    EXPECT_TRUE(Reported(
        "hud", QStringLiteral("chat%20%E5%8B%87%E5%A3%AB%3A%20%E5%A4%A7%E5%AE%B6%E5%A5%BD")));
    EXPECT_TRUE(WaitFor([] { return Balloon(QStringLiteral("公告")) != nullptr; }, 20000))
        << "no balloon for the content's showTip";
    Screenshot(QStringLiteral("flash-balloon"));
}

TEST_F(FlashSocketTest, NoProgramOnTheMachineGetsThroughTheBridge) {
    if (!game->isVisible()) GTEST_SKIP() << "needs the game page";
    const QString proxy = PageSays(*site, Control(game, kGamePage),
                                   QStringLiteral("RufflePlayer.config.socketProxy[0].proxyUrl"));
    const QRegularExpression parts(QStringLiteral("^(ws://[^/]+/)([0-9a-f]{32})/"));
    const auto m = parts.match(proxy);
    ASSERT_TRUE(m.hasMatch()) << proxy.toStdString();
    const QString bridge = m.captured(1), secret = m.captured(2);
    QString wrong = secret;
    wrong[0] = secret[0] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    const QString command = QStringLiteral("/127.0.0.1/%1").arg(quorvane::command::kGameFirstPort);
    const struct {
        const char* why;
        QString url, origin, target;
        const char* answer;
    } rows[] = {
        {"another secret", bridge + wrong + command, kSiteOrigin, "none", "403"},
        {"the secret, from another origin", bridge + secret + command,
         QStringLiteral("http://evil.example"), "none", "403"},
        {"a site host without a policy", bridge + secret + "/@", kSiteOrigin, "no-policy", "403"},
        {"a site host whose policy leaves out the port", bridge + secret + "/@", kSiteOrigin,
         "other-port", "403"},
        {"a site host whose policy allows it", bridge + secret + "/@", kSiteOrigin, "flood", "101"},
    };
    const long rss = Status("VmRSS");
    QProcess flood;
    QStringList out;
    for (const auto& row : rows) {
        out = Outside(row.url, row.origin, row.target,
                      row.target == QLatin1String("flood") ? &flood : nullptr);
        ASSERT_FALSE(out.isEmpty()) << row.why;
        EXPECT_TRUE(out[0].contains(QLatin1String(row.answer)))
            << row.why << ": " << out[0].toStdString();
    }
    // That last one never reads: the bridge holds the server rather than
    // keeping what it sends, and the server stalls.
    ASSERT_EQ(out.size(), 2);
    EXPECT_LT(out[1].section(' ', 1).toLongLong(), 64ll << 20) << "the server was never held";
    EXPECT_LT(Status("VmRSS") - rss, 64 * 1024) << "the bridge kept what nobody read";
    flood.closeWriteChannel();
    flood.waitForFinished(5000);
    EXPECT_GE(Refusals(QString()), 4);
}

TEST_F(FlashSocketTest, ContentInAFrameOfAnotherSiteReachesNothing) {
    const int hellos = site->Count(QStringLiteral("SOCKET hello"));
    const int refused = Refusals(QStringLiteral("来源 http://localhost"));
    game->openGame(QStringLiteral("http://%1/tests/flash-frames.html").arg(kHost));
    ASSERT_TRUE(Reported("elsewhere", QStringLiteral("ready"), 30000)) << site->Log().toStdString();
    EXPECT_TRUE(WaitFor([&] {
        return Refusals(QStringLiteral("来源 http://localhost")) >= refused + 2;
    })) << channel->Text().toStdString();
    EXPECT_EQ(site->Count(QStringLiteral("SOCKET hello")), hellos);
}

TEST_F(FlashSocketTest, ContentOpeningSocketsInALoopLeavesTheWindowWorking) {
    // Run alone, the case enters the game as the server list would.
    const int checks = site->Count(QStringLiteral("what=check%20count%3A1 "));
    if (game->isVisible())
        game->openGame(QStringLiteral("http://%1/game.html?server=1").arg(kHost));
    else
        JumpTo(u"client://loadgame|http://" + kHost.toStdU16String() + u"/game.html?server=1");
    ASSERT_TRUE(WaitFor(
        [&] { return site->Count(QStringLiteral("what=check%20count%3A1 ")) > checks; }, 30000));
    const long threads = Status("Threads");
    const int descriptors = static_cast<int>(QDir(QStringLiteral("/proc/self/fd")).count());
    // A thousand sockets at once, as content calling connect() in a loop
    // makes them: the page's own script, with its content's addresses.
    PageSays(*site, Control(game, kGamePage),
             QStringLiteral("(function(){var u=RufflePlayer.config.socketProxy[0].proxyUrl;"
                            "window.opened=[];for(var i=0;i<1000;++i)window.opened.push("
                            "new WebSocket(u));return 1})()"));
    QString states;
    EXPECT_TRUE(WaitFor(
        [&] {
            states =
                PageSays(*site, Control(game, kGamePage),
                         QStringLiteral("[0,1,2,3].map(function(k){return window.opened.filter("
                                        "function(s){return s.readyState==k}).length}).join()"));
            return states.startsWith(QLatin1String("0,"));
        },
        60000))
        << "sockets still connecting (connecting, open, closing, closed): " << states.toStdString();
    EXPECT_LE(Status("Threads"), threads + 2);
    EXPECT_LE(static_cast<int>(QDir(QStringLiteral("/proc/self/fd")).count()), descriptors + 80);
    // The window still does what a player asks: F5 starts the content again.
    const int starts = site->Count(QStringLiteral("GET /log/flash\\?panel=hud&what=ready "));
    ClickOn(Control(game, kGamePage));
    PressKeys(QStringLiteral("F5"));
    EXPECT_TRUE(WaitFor(
        [&] {
            return site->Count(QStringLiteral("GET /log/flash\\?panel=hud&what=ready ")) > starts;
        },
        30000));
}

TEST_F(FlashSocketTest, LeavingTheGameEndsTheContentsConnection) {
    ASSERT_TRUE(Reported("hud", QStringLiteral("check%20count%3A1")));
    ClickOn(Control(game, kSwitchServerButton));
    ASSERT_TRUE(WaitFor([] { return launcher->isVisible(); }));
    // The server takes one connection at a time: it answers ours once the
    // content's is gone.
    EXPECT_TRUE(WaitFor([] { return Check(game->commandPort()) == "count:1"; }, 10000));
}

}  // namespace
