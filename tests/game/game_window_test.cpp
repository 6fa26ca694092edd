/*
 * Drives the game window through the shared windows fixture, which supplies the game and launcher
 * windows, the closing notice and fake browser engines that record navigations and calls and can
 * be made to complete documents. Each test reaches a child widget by its role through Control. It
 * then acts as the player would, with clicks, keys and resizes, or as the engine would, with
 * completed documents. It checks geometry, visibility, the title label and what the engine was
 * asked to do. Most tests call openGame first, because the document handling and the tray icon
 * only start working once a game has been opened.
 */
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>

#include "game/size_mode.h"
#include "tests/support/controls.h"
#include "tests/support/windows_fixture.h"
#include "widgets/colour_key.h"

namespace {

class GameWindowTest : public WindowsFixture {
  protected:
    QWidget* Browser() { return Control(game, kGamePage); }
    QLabel* Title() { return Control(game, kGameTitle); }
    QSystemTrayIcon* TrayIcon() { return Control(game, kTrayIcon); }
    // The page sits 2 px up and left of its panel and is 6 px larger in each direction, so it
    // overhangs the panel by 2 px on the top and left and by 4 px on the right and bottom; for an
    // 800 x 451 panel the page is 806 x 457 at (-2, -2).
    void ExpectBrowserFitted() {
        EXPECT_EQ(Browser()->pos(), QPoint(-2, -2));
        EXPECT_EQ(Browser()->size(), Control(game, kGamePagePanel)->size() + QSize(6, 6));
    }
    // Clicks 3 px in from the button's top-left corner, so the press lands inside even a small
    // skinned button.
    void Click(Role<GameWindow, SkinnedButton> button) {
        QTest::mouseClick(Control(game, button), Qt::LeftButton, {}, QPoint(3, 3));
    }
};

// Width and height are each passed through scaleDimension on their own; the window is built
// hidden, and its tray icon stays hidden until a game is opened.
TEST_F(GameWindowTest, ConstructionTakesNinetyPercentOfTheWorkArea) {
    const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_FALSE(game->isMaximised());
    EXPECT_EQ(game->width(), scaleDimension(workArea.width()));
    EXPECT_EQ(game->height(), scaleDimension(workArea.height()));
    EXPECT_TRUE(game->isHidden());
    EXPECT_FALSE(TrayIcon()->isVisible());
}

TEST_F(GameWindowTest, TheSizeToggleRecentresAndRefitsTheBrowser) {
    const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
    // The normal geometry is computed with an empty current rectangle, so it depends only on the
    // work area; that is why the window comes back to it even after being moved.
    const QRect normal = sizeModeGeometry(SizeMode::Normal, workArea, QRect());
    game->show();
    game->openGame("http://g/game.html");
    EXPECT_EQ(game->geometry(), normal);
    ExpectBrowserFitted();

    game->move(30, 20);  // dragged away
    // Maximising fills the whole work area wherever the window was; the second toggle puts it back
    // at the centred normal geometry, not at (30, 20).
    Click(kSizeToggleButton);
    EXPECT_TRUE(game->isMaximised());
    EXPECT_EQ(game->geometry(), workArea);
    ExpectBrowserFitted();

    Click(kSizeToggleButton);
    EXPECT_FALSE(game->isMaximised());
    EXPECT_EQ(game->geometry(), normal);
}

TEST_F(GameWindowTest, ResizingKeepsStripFrameAndBrowserFit) {
    game->show();
    // One mid-sized, one larger and one much smaller size check that the layout follows every
    // resize, not just the first.
    for (QSize size : {QSize(800, 500), QSize(1500, 900), QSize(430, 120)}) {
        game->resize(size);
        QWidget* strip = Control(game, kTitleStrip);
        QWidget* buttonArea = Control(game, kButtonArea);
        // A 2 px frame surrounds everything: the 45 px strip starts at (2, 2), and the panel
        // starts right under it at y 47 and stops 2 px above the bottom; for 800 x 500 the strip
        // is (2, 2, 796, 45) and the panel (2, 47, 796, 451).
        EXPECT_EQ(strip->geometry(), QRect(2, 2, size.width() - 4, 45));
        // The button area is pinned to the strip's right end whatever the width.
        EXPECT_EQ(buttonArea->geometry().right(), strip->width() - 1);
        EXPECT_EQ(Control(game, kGamePagePanel)->geometry(),
                  QRect(2, 47, size.width() - 4, size.height() - 49));
        ExpectBrowserFitted();
        // The exit button stays 422 - 358 px in from the strip's right end;
        // the title and the left pictures stay where they were.
        EXPECT_EQ(Control(game, kExitButton)->mapTo(game, QPoint(0, 0)),
                  QPoint(size.width() - 2 - 422 + 358, 2 + 2));
        EXPECT_EQ(Title()->pos(), QPoint(383, 9));
        // The strip background fills from the strip's left edge exactly up to where the button
        // area starts.
        EXPECT_EQ(Control(game, kStripBackground)->width(), buttonArea->x());
    }
}

TEST_F(GameWindowTest, OpenGameChoosesTheSizeModeFromTheAddress) {
    // The size mode comes from a case-sensitive search for windowsize=max anywhere in the address,
    // query or fragment, so extra letters around it still count while a change of case does not;
    // every address, the empty one included, is passed to the engine unchanged.
    const std::pair<QString, bool> cases[] = {
        {"http://g/game.html?windowsize=max", true},
        {"http://g/game.html#windowsize=max", true},
        {"http://g/game.html?xwindowsize=maxx", true},
        {"http://g/game.html?WindowSize=Max", false},
        {"http://g/game.html", false},
        {"", false},
    };
    for (const auto& [url, maximised] : cases) {
        gameEngine->navigations.clear();
        game->openGame(url);
        EXPECT_EQ(gameEngine->navigations, QStringList{url});
        EXPECT_EQ(game->isMaximised(), maximised) << url.toStdString();
        // Every openGame shows the tray icon, whatever the address.
        EXPECT_TRUE(TrayIcon()->isVisible());
        ExpectBrowserFitted();
    }
}

TEST_F(GameWindowTest, DocumentsBeforeAnyGameAreIgnored) {
    // The page is hidden first, so the final check shows that a document arriving before openGame
    // does not reveal it.
    Browser()->setVisible(false);
    gameEngine->title = "Early";
    gameEngine->CompleteDocument("http://g/");
    EXPECT_TRUE(Title()->text().trimmed().isEmpty());
    EXPECT_FALSE(gameEngine->calls.contains("clearBodyBorderWidth"));
    EXPECT_TRUE(Browser()->isHidden());
}

TEST_F(GameWindowTest, EveryCompletedDocumentShowsTheTitle) {
    game->show();
    game->openGame("http://g/game.html");
    // Hiding the page before the completion shows that the completion itself makes it visible
    // again.
    Browser()->setVisible(false);
    gameEngine->title = QStringLiteral("Quorvane · 1服 青龙");
    // Once a game is open, any completed document, a frame's included, copies the engine's title
    // into the label, shows the page and asks the engine to clear the body's border width.
    gameEngine->CompleteDocument("http://g/frame.html");
    EXPECT_EQ(Title()->text(), QStringLiteral("Quorvane · 1服 青龙"));
    EXPECT_FALSE(Browser()->isHidden());
    EXPECT_TRUE(gameEngine->calls.contains("clearBodyBorderWidth"));

    // An empty title empties the label rather than keeping the previous text.
    gameEngine->title.clear();
    gameEngine->CompleteDocument("http://g/game.html");
    EXPECT_EQ(Title()->text(), "");

    // Without an HTML document the title is left as it was.
    gameEngine->title = "ignored";
    gameEngine->holdsDocument = false;
    gameEngine->CompleteDocument("http://g/picture.png");
    EXPECT_EQ(Title()->text(), "");
}

TEST_F(GameWindowTest, F5SkipsBlankPagesButTheRefreshButtonDoesNot) {
    game->show();
    game->openGame("http://g/game.html");
    // F5 is skipped when the engine's address contains about:blank, compared case-sensitively, so
    // a query naming it skips too while About:Blank refreshes; the refresh button refreshes
    // exactly once in every case.
    const std::pair<QString, bool> cases[] = {
        {"http://g/game.html", true},
        {"about:blank", false},
        {"http://g/?back=about:blank", false},
        {"About:Blank", true},
    };
    for (const auto& [location, refreshes] : cases) {
        gameEngine->calls.clear();
        gameEngine->address = location;
        // The key is sent to the engine's view, as a player's key press inside the page would be.
        QTest::keyClick(gameEngine->view(), Qt::Key_F5);
        EXPECT_EQ(gameEngine->calls.contains("Refresh"), refreshes) << location.toStdString();
        gameEngine->calls.clear();
        Click(kRefreshButton);
        EXPECT_EQ(gameEngine->calls, QStringList{"Refresh"});
    }
}

TEST_F(GameWindowTest, ReturnToTheLauncherBlanksHidesAndReloadsTheStartPage) {
    launcher->hide();
    game->show();
    // Opening maximised lets the test show that the return keeps the size mode as it was.
    game->openGame("http://g/game.html?windowsize=max");
    launcherEngine->navigations.clear();
    gameEngine->navigations.clear();

    // One click blanks the game page, hides the game window and its tray icon, shows the launcher
    // and has the launcher request its start page exactly once.
    Click(kSwitchServerButton);

    EXPECT_EQ(gameEngine->navigations, QStringList{"about:blank"});
    EXPECT_TRUE(game->isHidden());
    EXPECT_FALSE(TrayIcon()->isVisible());
    EXPECT_TRUE(launcher->isVisible());
    ASSERT_EQ(launcherEngine->navigations.size(), 1);
    EXPECT_TRUE(launcherEngine->navigations[0].contains("/hot_update/url_redirect/jump1401.html"));
    EXPECT_TRUE(game->isMaximised());

    // The blank page's completion still runs the document sequence.
    Title()->setText("Quorvane");
    gameEngine->title.clear();
    gameEngine->CompleteDocument("about:blank");
    EXPECT_EQ(Title()->text(), "");
}

TEST_F(GameWindowTest, ClosingNoticeIsBuiltHiddenWithItsKeyedBackground) {
    // The notice starts hidden and stays above other windows; its countdown shows 5 with the timer
    // not yet running.
    EXPECT_TRUE(notice->isHidden());
    EXPECT_TRUE(notice->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(Control(notice, kNoticeText)->text(), QStringLiteral("秒之后自动关闭。"));
    EXPECT_EQ(Control(notice, kNoticeCountdown)->text(), "5");
    EXPECT_FALSE(Control(notice, kNoticeTimer)->isActive());
    // The visible region is the window shape left after colour keying, so points in the keyed
    // background fall outside it while the banner and the close button at (37, 37) stay inside.
    const QRegion shape = notice->findChild<quorvane::widgets::ColourKeyShape*>()->visibleRegion();
    EXPECT_FALSE(shape.contains(QPoint(2, 130))) << "blue background is keyed";
    EXPECT_TRUE(shape.contains(Control(notice, kNoticeBanner)->geometry().center()))
        << "the banner shows";
    EXPECT_TRUE(shape.contains(QPoint(37, 37))) << "the close button shows";
}

}  // namespace
