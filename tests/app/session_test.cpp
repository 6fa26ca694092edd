/*
 * Checks that a session whose launcher shows at once makes its game and notice windows only when
 * needed: when the launcher's start page completes, or when a hand-off navigation arrives first.
 * Either way the game window loads the address that follows the marker, and the launcher hides.
 * Fake engines stand in for both browsers, so the test fires document and navigation completions
 * itself.
 */
#include "app/session.h"

#include <gtest/gtest.h>

#include "tests/support/fake_browser_engine.h"
#include "tests/support/test_services.h"

namespace {

// The factory writes the pointer to each engine it makes into `out` before ownership passes to the
// caller, so the test can drive each fake once the session has built it.
BrowserEngineFactory Factory(FakeBrowserEngine** out) {
    return [out](QWidget* parent) {
        auto engine = std::make_unique<FakeBrowserEngine>(parent);
        *out = engine.get();
        return engine;
    };
}

// A launcher shown at once has the other windows made once its start page is
// in, or by a hand-off that comes sooner; the game opens either way.
TEST(SessionTest, TheOtherWindowsComeWithTheStartPageOrTheHandOff) {
    struct Case {
        const char* name;
        bool startPageFirst;
    };
    const Case cases[] = {{"start page in first", true}, {"hand-off before the start page", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestServices services;
        FakeBrowserEngine* launcherEngine = nullptr;
        FakeBrowserEngine* gameEngine = nullptr;
        Session session(services, Factory(&launcherEngine), Factory(&gameEngine),
                        Session::LauncherShow::kAtOnce);
        EXPECT_TRUE(session.launcher()->isVisible());
        session.startBrowsers();
        // A blank document is not the start page, so no other window may appear yet.
        launcherEngine->CompleteDocument(QStringLiteral("about:blank"));
        EXPECT_EQ(session.game(), nullptr) << "made before it is needed";
        if (c.startPageFirst) {
            launcherEngine->CompleteDocument(QStringLiteral("http://start.example/list.html"));
            ASSERT_NE(session.game(), nullptr);
            EXPECT_NE(session.notice(), nullptr);
            EXPECT_FALSE(session.game()->isVisible());
        }
        const QString game = QStringLiteral("http://portal.example/game.html?server=1");
        // The marker followed by an address is a hand-off; the game engine must be asked to load
        // exactly the part after the marker.
        launcherEngine->CompleteNavigation(QStringLiteral("client://loadgame|") + game);
        ASSERT_NE(session.game(), nullptr);
        ASSERT_NE(gameEngine, nullptr);
        EXPECT_TRUE(gameEngine->navigations.contains(game))
            << gameEngine->calls.join(u',').toStdString();
        EXPECT_FALSE(session.launcher()->isVisible());
    }
}

}  // namespace
