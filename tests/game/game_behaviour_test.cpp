// The game window's keys, tray, command server, exit and closing notice,
// driven the way the player and the page reach them.
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

#include "app/application.h"
#include "command/loopback_client.h"
#include "command/protocol.h"
#include "tests/support/controls.h"
#include "tests/support/ports.h"
#include "tests/support/wait.h"
#include "tests/support/windows_fixture.h"

namespace {

using quorvane::command::EncodeCommandText;
using quorvane::command::LoopbackClient;
using namespace std::chrono_literals;

// The fixture's `gameEngine` is a fake that keeps an `address` and a list of `calls`; `services`
// stands in for the tray, the yes/no question and the process exit.
class GameBehaviourTest : public WindowsFixture {
  protected:
    // Does what a hand-over from the launcher does. It then sets the fake's address and clears its
    // calls, so later counts see only what the test itself causes.
    void OpenTheGame(const QString& url = "http://g/game.html") {
        launcher->hide();
        game->show();
        game->openGame(url);
        gameEngine->address = url;
        gameEngine->calls.clear();
    }
    // Keys sent to this widget travel the same event path as the player's typing.
    QWidget* Page() { return gameEngine->view(); }
    QSystemTrayIcon* TrayIcon() { return Control(game, kTrayIcon); }
    // The role ties the button to the window's own type, so a launcher button can't be clicked on
    // the game window.
    template <class Window>
    void Click(const Window* window, Role<Window, SkinnedButton> button) {
        QTest::mouseClick(Control(window, button), Qt::LeftButton, {}, QPoint(3, 3));
    }
    // The balloons the game window showed: title, text and icon kind each.
    QSignalSpy balloons{game, &GameWindow::balloonShown};
};

TEST_F(GameBehaviourTest, ServerStartsWithTheGameAndKeepsItsPortAcrossReturns) {
    // The game window's server starts only when a game opens, so before that the port reads 0.
    EXPECT_EQ(game->commandPort(), 0);
    OpenTheGame();
    const uint16_t port = game->commandPort();
    EXPECT_GE(port, 10803);
    Click(game, kSwitchServerButton);
    EXPECT_EQ(game->commandPort(), port) << "the server runs on while the launcher shows";
    OpenTheGame("http://g/other.html");
    EXPECT_EQ(game->commandPort(), port);

    LoopbackClient first(port);
    first.Send(EncodeCommandText(u"check"));
    EXPECT_EQ(first.Receive(2s), std::optional<std::string>("count:1"));
    // The server takes one connection at a time; a second one gets no data, only the close.
    LoopbackClient second(port);  // one connection at most: closed at once
    // The reply is read until close; an empty string means nothing came before the connection
    // ended.
    EXPECT_EQ(second.ReceiveUntilClosed(2s), std::optional<std::string>(""));
}

TEST_F(GameBehaviourTest, ShowTipShowsItsBalloonAndTheIconKindStays) {
    OpenTheGame();
    LoopbackClient client(game->commandPort());
    // The quotes keep "活动 开始" as one argument with its space; the final number picks the icon
    // kind.
    client.Send(EncodeCommandText(u"showTip 公告 \"活动 开始\" 2"));
    ASSERT_TRUE(balloons.wait(2000));
    EXPECT_EQ(balloons.takeFirst(),
              (QVariantList{QStringLiteral("公告"), QStringLiteral("活动 开始"),
                            QVariant::fromValue(QSystemTrayIcon::Warning)}));

    client.Send(EncodeCommandText(u"showTip t2 x 7"));
    ASSERT_TRUE(balloons.wait(2000));
    EXPECT_EQ(balloons.takeFirst().at(2).value<QSystemTrayIcon::MessageIcon>(),
              QSystemTrayIcon::Warning)
        << "7 keeps the kind";

    // The count is checked right after the key, so F9's hide balloon must appear before keyClick
    // returns.
    QTest::keyClick(Page(), Qt::Key_F9);
    ASSERT_EQ(balloons.count(), 1);
    EXPECT_EQ(balloons.takeFirst(), (QVariantList{QStringLiteral("游戏已经最小化"),
                                                  QStringLiteral("恢复请双击右下角游戏图标。"),
                                                  QVariant::fromValue(QSystemTrayIcon::Warning)}))
        << "the hide balloon keeps the kind too";
}

TEST_F(GameBehaviourTest, HideAndRestoreFollowTheWindowState) {
    OpenTheGame();
    Click(game, kHideButton);
    EXPECT_TRUE(game->isHidden());
    EXPECT_TRUE(TrayIcon()->isVisible());
    // Hiding to the tray shows exactly one balloon.
    EXPECT_EQ(balloons.count(), 1);

    // The tray's double-click is emitted directly, as the platform would send it.
    emit TrayIcon()->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(game->isVisible());
    EXPECT_FALSE(game->windowState() & Qt::WindowMaximized) << "a normal window stays normal";

    Click(game, kMinimiseButton);
    EXPECT_TRUE(game->windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(game->isMaximised()) << "minimising leaves the size mode alone";
    emit TrayIcon()->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(game->windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(game->windowState() & Qt::WindowMinimized);
}

// Without a tray a hidden window could never be found again: F9 and the hide
// button send it to the taskbar, and F9 brings it back from there.
TEST_F(GameBehaviourTest, WithoutATrayTheTaskbarStandsInForIt) {
    services.trayAvailable = false;
    OpenTheGame();
    // With no tray, F9 minimises instead of hiding, yet the same balloon is still shown.
    QTest::keyClick(Page(), Qt::Key_F9);
    EXPECT_TRUE(game->isVisible());
    EXPECT_TRUE(game->windowState() & Qt::WindowMinimized);
    ASSERT_EQ(balloons.count(), 1);
    EXPECT_EQ(balloons.takeFirst().at(0).toString(), QStringLiteral("游戏已经最小化"));

    QTest::keyClick(Page(), Qt::Key_F9);
    EXPECT_FALSE(game->windowState() & Qt::WindowMinimized);
    EXPECT_EQ(balloons.count(), 0) << "no message on the way back";

    Click(game, kHideButton);
    EXPECT_TRUE(game->isVisible());
    EXPECT_TRUE(game->windowState() & Qt::WindowMinimized);

    // A tray that has come since takes the window as before.
    services.trayAvailable = true;
    // The window is made normal again first, so the click starts from the same state as a first
    // hide; the tray is checked at the time of the click, not when the game opened.
    game->setWindowState(Qt::WindowNoState);
    Click(game, kHideButton);
    EXPECT_TRUE(game->isHidden());
}

TEST_F(GameBehaviourTest, KeysThroughTheRealEventPath) {
    OpenTheGame();
    // Records each key press that reaches the page. Shift, Control and Alt presses are left out
    // because keyClick with a modifier sends them too. It returns false, so every key goes on to
    // the page.
    struct Probe : QObject {
        QList<int> keys;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() != QEvent::KeyPress) return false;
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt) keys << key;
            return false;
        }
    } probe;
    Page()->installEventFilter(&probe);

    QTest::keyClick(Page(), Qt::Key_F5);
    QTest::keyClick(Page(), Qt::Key_F5, Qt::ShiftModifier);
    // F5 with or without Shift reloads the page, and the key itself is used up.
    EXPECT_EQ(gameEngine->calls.count("Refresh"), 2);
    QTest::keyClick(Page(), Qt::Key_F5, Qt::AltModifier);  // a system key: left alone
    EXPECT_EQ(gameEngine->calls.count("Refresh"), 2);
    gameEngine->address = "about:blank";
    QTest::keyClick(Page(), Qt::Key_F5);
    EXPECT_EQ(gameEngine->calls.count("Refresh"), 2) << "F5 on a blank page does nothing";

    // Return, Escape and A pass to the page; Ctrl+N is swallowed and never arrives.
    QTest::keyClick(Page(), Qt::Key_Return);
    QTest::keyClick(Page(), Qt::Key_Escape);
    QTest::keyClick(Page(), Qt::Key_A);
    QTest::keyClick(Page(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(probe.keys, (QList<int>{Qt::Key_F5, Qt::Key_Return, Qt::Key_Escape, Qt::Key_A}))
        << "each passed key reaches the page once (Alt+F5 included); F5 and Ctrl+N never";

    QTest::keyClick(Page(), Qt::Key_F9);
    EXPECT_TRUE(game->isHidden());
    // F9 pressed in the launcher's address box brings back the hidden game window.
    QTest::keyClick(Control(launcher, kAddressBox),
                    Qt::Key_F9);  // the filter sees every window's keys
    EXPECT_TRUE(game->isVisible());
}

TEST_F(GameBehaviourTest, TitleStripDragsOnlyInNormalModeAndDoubleClickToggles) {
    OpenTheGame();
    const QPoint before = game->pos();
    QWidget* stripBackground = Control(game, kStripBackground);
    // Window-handle events take coordinates in the game window, so a point inside the strip is
    // mapped from strip coordinates to window coordinates.
    const QPoint onStrip = stripBackground->mapTo(game, QPoint(200, 20));
    QTest::mousePress(game->windowHandle(), Qt::RightButton, {}, onStrip);
    QTest::mouseRelease(game->windowHandle(), Qt::RightButton, {}, onStrip);
    EXPECT_EQ(game->pos(), before) << "other buttons do nothing";

    QTest::mousePress(game->windowHandle(), Qt::LeftButton, {}, onStrip);
    QTest::mouseMove(game->windowHandle(), onStrip + QPoint(30, 10));
    // The release point doesn't matter: the window moved by (30, 10) during the move.
    QTest::mouseRelease(game->windowHandle(), Qt::LeftButton, {}, onStrip);
    EXPECT_EQ(game->pos(), before + QPoint(30, 10));

    // A double-click on the strip maximises the window; the drag below then shows that a maximised
    // window stays where it is.
    QTest::mouseDClick(stripBackground, Qt::LeftButton, {}, QPoint(200, 20));
    EXPECT_TRUE(game->isMaximised());
    const QPoint maximisedAt = game->pos();
    QTest::mousePress(game->windowHandle(), Qt::LeftButton, {}, onStrip);
    QTest::mouseMove(game->windowHandle(), onStrip + QPoint(30, 10));
    QTest::mouseRelease(game->windowHandle(), Qt::LeftButton, {}, onStrip + QPoint(30, 10));
    EXPECT_EQ(game->pos(), maximisedAt) << "no drag while maximised";
    // The size toggle returns the maximised window to normal.
    Click(game, kSizeToggleButton);
    EXPECT_FALSE(game->isMaximised());
}

TEST_F(GameBehaviourTest, ExitAnsweredNoChangesNothing) {
    OpenTheGame();
    QString asked;
    // The question hook captures the text, the caption and whether the game window owns the
    // dialog; returning false answers No.
    services.answer = [&](QWidget* owner, const QString& text, const QString& caption) {
        asked = text + "|" + caption + "|" + (owner == game ? "owned" : "unowned");
        return false;
    };
    Click(game, kExitButton);
    EXPECT_EQ(asked, QStringLiteral("亲，确定要退出游戏吗？|呜呜呜。。。|owned"));
    EXPECT_TRUE(game->isVisible());
    EXPECT_TRUE(TrayIcon()->isVisible());
    // After No, the command server still holds its port and the page saw no engine calls.
    EXPECT_NE(game->commandPort(), 0);
    EXPECT_TRUE(gameEngine->calls.isEmpty());
}

TEST(GameExitTest, YesEndsTheProcessWithZeroAndTheGamePortFree) {
    // The threadsafe style starts a new copy of the test binary to run the statement, rather than
    // forking a process that already has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The whole session is built inside the child, so the parent's windows and ports are left
    // alone.
    EXPECT_EXIT(
        {
            auto factory = [](QWidget* parent) {
                return std::make_unique<FakeBrowserEngine>(parent);
            };
            TestServices services;
            Session session(services, factory, factory);
            GameWindow& game = *session.game();
            game.show();
            game.openGame("http://g/game.html");
            const uint16_t port = game.commandPort();
            LoopbackClient client(port);  // a live connection the exit must close
            services.answer = [](QWidget*, const QString&, const QString&) { return true; };
            services.exit = [&](int code) {
                // The child exits with 0 only if, at the moment of exit, the port is free again
                // and the game window is hidden; any other case gives 3.
                std::exit(PortIsFree(port) && !game.isVisible() ? code : 3);
            };
            QTest::mouseClick(Control(&game, kExitButton), Qt::LeftButton, {}, QPoint(3, 3));
            std::exit(4);  // the exit never returns
        },
        ::testing::ExitedWithCode(0), "");
}

// The exit ends the process before the countdown to the closing notice, so
// nothing starts the notice's own; both are kept, and count as they should.
TEST_F(GameBehaviourTest, ClosingNoticeCountsDownAndEnds) {
    // The exit hook only counts calls and keeps the code, so the test process lives on.
    int exits = 0;
    int exitCode = -1;
    services.exit = [&](int code) {
        ++exits;
        exitCode = code;
    };
    auto* exitTimer = Control(game, kExitTimer);
    // The timer's timeout is emitted directly, one tick at a time: the first tick leaves the
    // notice hidden and the second shows it.
    ASSERT_TRUE(QMetaObject::invokeMethod(exitTimer, "timeout"));
    EXPECT_TRUE(notice->isHidden());
    ASSERT_TRUE(QMetaObject::invokeMethod(exitTimer, "timeout"));
    EXPECT_TRUE(notice->isVisible()) << "the second half-second shows the notice";

    auto* countdown = Control(notice, kNoticeTimer);
    auto* number = Control(notice, kNoticeCountdown);
    QStringList shown;
    // Seven ticks show 7 down to 1 without exiting; the eighth tick ends the process with code 0.
    for (int tick = 1; tick <= 7; ++tick) {
        ASSERT_TRUE(QMetaObject::invokeMethod(countdown, "timeout"));
        shown << number->text();
    }
    EXPECT_EQ(shown, (QStringList{"7", "6", "5", "4", "3", "2", "1"}));
    EXPECT_EQ(exits, 0);
    ASSERT_TRUE(QMetaObject::invokeMethod(countdown, "timeout"));
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(exitCode, 0);

    // The close button also exits, which counts as a second exit because the hook never ended the
    // process.
    Click(notice, kNoticeCloseButton);
    EXPECT_EQ(exits, 2);
}

}  // namespace
