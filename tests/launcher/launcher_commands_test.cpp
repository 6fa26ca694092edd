// The launcher's buttons, timer, command server and message filter, driven
// the way the player and the page reach them.
#include <QDateTime>
#include <QDesktopServices>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <optional>

#include "app/application.h"
#include "command/loopback_client.h"
#include "command/protocol.h"
#include "launcher/deployment.h"
#include "launcher/runtime_random.h"
#include "tests/support/controls.h"
#include "tests/support/ports.h"
#include "tests/support/wait.h"
#include "tests/support/windows_fixture.h"

namespace {

using quorvane::command::EncodeCommandText;
using quorvane::command::LoopbackClient;
using namespace std::chrono_literals;

// Records how often a cache walk starts and which cursor the window showed at that moment;
// reporting no entries from the first call ends the walk at once, and the other calls do nothing.
class FakeUrlCache : public quorvane::platform::UrlCache {
  public:
    explicit FakeUrlCache(QWidget* window) : window_(window) {}
    std::uint32_t FindFirst(quorvane::platform::UrlCacheEntryInfo*, std::uint32_t&,
                            quorvane::platform::UrlCacheHandle&) override {
        ++walks;
        cursorDuringWalk = window_->cursor().shape();
        return quorvane::platform::kCacheNoMoreItems;
    }
    std::uint32_t FindNext(quorvane::platform::UrlCacheHandle,
                           quorvane::platform::UrlCacheEntryInfo*, std::uint32_t&) override {
        return quorvane::platform::kCacheNoMoreItems;
    }
    void DeleteEntry(std::u16string_view) override {}
    void Close(quorvane::platform::UrlCacheHandle) override {}
    // Counts FindFirst calls, one per walk.
    int walks = 0;
    Qt::CursorShape cursorDuringWalk = Qt::ArrowCursor;

  private:
    QWidget* window_;
};

// Stands in for the player's web browser.
class Browser : public QObject {
    Q_OBJECT
  public:
    // Addresses handed over for the http scheme, in click order.
    QStringList opened;
  public slots:
    void open(const QUrl& url) { opened << url.toString(); }
};

// Presses 3 px inside the button's corner so the click lands on it.
void Click(QWidget* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(3, 3));
}

using LauncherCommandsTest = WindowsFixture;

TEST_F(LauncherCommandsTest, ServerRunsFromCreationUntilTheHandOffAndNeverReturns) {
    const uint16_t port = launcher->commandPort();
    // The command port is at least 3581.
    EXPECT_GE(port, 3581);
    {
        // The block scope destroys the client before the hand-off below; a check command is
        // answered with count:1.
        LoopbackClient client(port);
        client.Send(EncodeCommandText(u"check"));
        EXPECT_EQ(client.Receive(2s), std::optional<std::string>("count:1"));
    }
    // Completing a marker address hands off: the launcher's server stops and releases its port,
    // and the game window's server starts.
    launcherEngine->CompleteNavigation("client://loadgame|http://g/game.html");
    EXPECT_EQ(launcher->commandPort(), 0);
    EXPECT_TRUE(PortIsFree(port));
    EXPECT_NE(game->commandPort(), 0);

    Click(Control(game, kSwitchServerButton));
    EXPECT_TRUE(launcher->isVisible());
    EXPECT_EQ(launcher->commandPort(), 0) << "a return must not restart it";
}

TEST_F(LauncherCommandsTest, AMinuteAfterTheStartTheServerStops) {
    auto* timer = Control(launcher, kLauncherServerTimer);
    ASSERT_TRUE(timer->isActive());
    // Emitting the timer's timeout by name takes the place of waiting the full minute.
    ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
    EXPECT_EQ(launcher->commandPort(), 0);
    EXPECT_FALSE(timer->isActive());
}

TEST_F(LauncherCommandsTest, JumptoNavigatesTheLauncherAndCanEnterTheGame) {
    LoopbackClient client(launcher->commandPort());
    // The 18 characters between jumpto and the address are not part of the address: only the text
    // after them is navigated. The start page already made one navigation, which is why two are
    // awaited.
    client.Send(EncodeCommandText(u"jumpto 123456789012345678client://loadgame|http://g/j?x=1"));
    ASSERT_TRUE(WaitFor([&] { return launcherEngine->navigations.size() == 2; }));
    EXPECT_EQ(launcherEngine->navigations.last(), "client://loadgame|http://g/j?x=1");
    EXPECT_EQ(client.Receive(200ms), std::nullopt) << "jumpto answers nothing";

    // Completing the jumped-to marker address hands the game the part after the marker.
    launcherEngine->CompleteNavigation(launcherEngine->navigations.last());
    EXPECT_EQ(gameEngine->navigations, QStringList{"http://g/j?x=1"});
    EXPECT_TRUE(game->isVisible());
}

// The link buttons draw from the generator the start page seeded with the
// time, each the next number.
TEST_F(LauncherCommandsTest, LinkButtonsTakeTheDrawsAfterTheStartPages) {
    const QRegularExpression ver(QStringLiteral("&ver=(\\d+)$"));
    // The start page's ver is the first draw after seeding with the clock, so the test finds that
    // second and replays the generator from it.
    const int startVer = ver.match(launcherEngine->navigations.last()).captured(1).toInt();
    const auto now = static_cast<std::uint32_t>(QDateTime::currentSecsSinceEpoch());
    std::optional<std::uint32_t> seed;
    // Tries the current second and the four before it, now down to now - 4, stopping at the first
    // whose first draw matches.
    for (std::uint32_t second = now; second + 5 > now && !seed; --second) {
        RuntimeRandom candidate;
        candidate.seed(second);
        if (candidate.draw() == startVer) seed = second;
    }
    ASSERT_TRUE(seed) << "the start page's number came from no recent second";
    RuntimeRandom expected;
    expected.seed(*seed);
    expected.draw();  // the start page's

    Browser browser;
    // Routing http links to the Browser object records each address instead of opening a real
    // browser.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
    for (const auto role : {kOfficialSiteLink, kTopUpLink, kServiceLink, kGameCentreLink})
        Click(Control(launcher, role));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    const QString jump = "http://" + QString::fromLatin1(deployment::kLinkHost) +
                         "/publish/hot_update/url_redirect/jump1401.html?type=%1&ver=%2";
    QStringList wanted;
    // Types 1 to 4 follow the button order, and each takes the next draw after the start page's.
    for (int type = 1; type <= 4; ++type) wanted << jump.arg(type).arg(expected.draw());
    EXPECT_EQ(browser.opened, wanted);
}

TEST_F(LauncherCommandsTest, ClearCacheAsksFirstAndWalksTheCacheOnlyOnYes) {
    // Ownership of the cache moves to the launcher, so the raw pointer is kept to read its
    // counters afterwards.
    auto cache = std::make_unique<FakeUrlCache>(launcher);
    FakeUrlCache* walked = cache.get();
    launcher->setUrlCache(std::move(cache));
    const Qt::CursorShape before = launcher->cursor().shape();
    QString asked;
    for (bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        // The callback records the text and title it was asked with and returns this round's
        // answer; no comes first, so the count must still be zero before yes adds one.
        services.answer = [&](QWidget*, const QString& t, const QString& c) {
            asked = t + "|" + c;
            return answer;
        };
        Click(Control(launcher, kClearCacheButton));
        EXPECT_EQ(asked, QStringLiteral("确定要清除浏览器缓存？|确认"));
        // On no the cache is never walked; on yes it is walked once with the wait cursor showing,
        // and the cursor returns to its earlier shape either way.
        EXPECT_EQ(walked->walks, answer ? 1 : 0);
        if (answer) {
            EXPECT_EQ(walked->cursorDuringWalk, Qt::WaitCursor);
        }
        EXPECT_EQ(launcher->cursor().shape(), before);
        EXPECT_NE(launcher->cursor().shape(), Qt::WaitCursor) << "cursor is back to normal";
    }
}

TEST_F(LauncherCommandsTest, FilterSwallowsControlNAndRightClicksInTheBrowserOnly) {
    launcher->show();
    auto* addressBox = Control(launcher, kAddressBox);
    addressBox->show();  // as in the debug launcher, to type into
    addressBox->clear();
    addressBox->setFocus();
    // Ctrl+N is dropped before the box sees it, while a plain N types n.
    QTest::keyClick(addressBox, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(addressBox, Qt::Key_N);
    EXPECT_EQ(addressBox->text(), "n") << "Ctrl+N is swallowed, N alone is not";

    // Counts presses and context-menu events that reach the widget's own filters, one per event
    // since a true comparison adds 1; returning false lets every event continue.
    struct Probe : QObject {
        int presses = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            presses += e->type() == QEvent::MouseButtonPress || e->type() == QEvent::ContextMenu;
            return false;
        }
    };
    Probe inBrowser, outside;
    QWidget* view = launcherEngine->view();
    view->installEventFilter(&inBrowser);
    addressBox->installEventFilter(&outside);
    // A right click in the browser view never reaches its probe, while one in the address box
    // does.
    QTest::mouseClick(view, Qt::RightButton, {}, QPoint(10, 10));
    QTest::mouseClick(addressBox, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(inBrowser.presses, 0);
    EXPECT_GE(outside.presses, 1);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(inBrowser.presses, 1) << "left clicks pass";
}

TEST_F(LauncherCommandsTest, DraggingTheArtworkMovesTheFixedSizeWindow) {
    launcher->show();
    launcher->move(100, 100);
    // Positions are in window coordinates; the window follows the mouse, so the
    // release lands where the press did, relative to the moved window.
    QTest::mousePress(launcher->windowHandle(), Qt::LeftButton, {},
                      QPoint(100, 300));  // the heroine
    // Moving 40 right and 20 down drags the window from (100, 100) to (140, 120).
    QTest::mouseMove(launcher->windowHandle(), QPoint(140, 320));
    QTest::mouseRelease(launcher->windowHandle(), Qt::LeftButton, {}, QPoint(100, 300));
    EXPECT_EQ(launcher->pos(), QPoint(140, 120));
    // The right band offers a resize, but the size holds.
    QTest::mousePress(launcher->windowHandle(), Qt::LeftButton, {}, QPoint(1126, 300));
    QTest::mouseMove(launcher->windowHandle(), QPoint(1000, 300));
    QTest::mouseRelease(launcher->windowHandle(), Qt::LeftButton, {}, QPoint(1000, 300));
    EXPECT_EQ(launcher->size(), QSize(1127, 621));
}

TEST(LauncherCloseTest, CloseStopsTheServerFreesItsPortAndEndsWithZero) {
    // The threadsafe style runs the statement in a freshly started child, so the child builds its
    // own services, launcher and engine instead of using the fixture.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TestServices services;
            LauncherWindow launcher(services, [](QWidget* parent) {
                return std::make_unique<FakeBrowserEngine>(parent);
            });
            launcher.show();
            const uint16_t port = launcher.commandPort();
            QTimer::singleShot(0, &launcher,
                               [&] { Click(Control(&launcher, kLauncherCloseButton)); });
            const int code = QApplication::exec();
            std::exit(PortIsFree(port) && !Control(&launcher, kLauncherServerTimer)->isActive()
                          ? code
                          : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace

#include "launcher_commands_test.moc"
