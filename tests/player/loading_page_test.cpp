// The launcher's first page as the player sees it, against a site that takes
// the start page's request and keeps the answer back: the page the window
// draws must look as the engine drew the blank page dressed with the loading
// note, and the request must go out while it shows.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <algorithm>
#include <optional>

#include "app/application.h"
#include "launcher/deployment.h"
#include "launcher/launcher_window.h"
#include "player_support.h"
#include "tests/support/controls.h"
#include "tests/support/wait.h"

namespace {

// Takes connections on the start page's address, gathers what they send and
// never answers.
class SilentSite {
  public:
    SilentSite() {
        const QUrl address(QStringLiteral("http://") + QLatin1String(deployment::kStartPageHost));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead,
                                 [this, socket] { heard_ += socket->readAll(); });
        });
        listening_ = server_.listen(QHostAddress(address.host()), address.port());
    }
    bool Listening() const { return listening_; }
    const QByteArray& Heard() const { return heard_; }

  private:
    QTcpServer server_;
    QByteArray heard_;
    bool listening_ = false;
};

// What a page shows in its area: the background's colour, where the ink of
// its text lies and the brightest ink.
struct Drawn {
    QColor background;
    QRect ink;
    int brightest = 0;
};

Drawn Read(const QImage& screen, const QRect& area) {
    const QImage picture = screen.copy(area);
    Drawn drawn;
    drawn.background = picture.pixelColor(area.width() - 1, area.height() - 1);
    const QRgb ground = drawn.background.rgb();
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb px = picture.pixel(x, y);
            if (Near(px, QColor(ground), 40)) continue;
            drawn.ink |= QRect(x, y, 1, 1);
            drawn.brightest = std::max(drawn.brightest, qGray(px));
        }
    return drawn;
}

TEST(LoadingPageTest, TheDrawnLoadingPageLooksAsTheEngineDrewItAndTheStartPageIsAskedMeanwhile) {
    SilentSite site;
    ASSERT_TRUE(site.Listening()) << "the start page's port is taken";
    LauncherWindow launcher(*Application::current(), nullptr, deployment::kBuiltPlatformId,
                            LauncherWindow::Showing::kAtOnce);
    launcher.startBrowser();
    ASSERT_TRUE(
        WaitFor([&] { return site.Heard().contains("GET /hot_update/url_redirect/jump"); }, 20000))
        << "the start page was never asked for";
    const QPointer<QLabel> loading =
        launcher.findChild<QLabel*>(QLatin1String(LauncherWindow::kLoadingPage));
    ASSERT_TRUE(loading && loading->isVisible()) << "the loading page went before any page came";
    ASSERT_TRUE(WaitFor([&] { return PlacedAsTheToolkitHasIt(&launcher); }));
    const QRect area(OnScreen(loading->mapToGlobal(QPoint())),
                     loading->size() * qApp->devicePixelRatio());
    Screenshot(QStringLiteral("loading-page"));
    const Drawn ours = Read(ScreenPicture(), area);

    // The engine's own drawing of that page, where the launcher's page is.
    BrowserView& page = *Control(&launcher, kLauncherPage);
    page.navigate(QStringLiteral("about:blank"));
    ASSERT_TRUE(WaitFor([&] { return !loading; }, 20000));
    page.runScript(QStringLiteral(
        "document.write('<p align=\"center\"><font color=\"#cccccc\">loading\u2026\u2026</font>"
        "</p>'); document.body.style.backgroundColor='#0e0905';"
        "document.documentElement.style.overflow='hidden';"));
    std::optional<Drawn> engine;
    ASSERT_TRUE(WaitFor(
        [&] {
            engine = Read(ScreenPicture(), area);
            return engine->brightest > 150;
        },
        10000))
        << "the engine never drew the note";

    EXPECT_TRUE(Near(engine->background.rgb(), ours.background, 2))
        << "drawn " << ours.background.name().toStdString() << "; the engine's "
        << engine->background.name().toStdString();
    // Two renderers of the same font may place an edge a pixel or two apart,
    // and take another of its forms for the ellipsis (dots on the line or in
    // its middle): the note's middle, its height and about its width count.
    const auto near = [](int a, int b, int by) { return std::abs(a - b) <= by; };
    const QPoint middle = ours.ink.center() - engine->ink.center();
    EXPECT_TRUE(near(middle.x(), 0, 2) && near(ours.ink.top(), engine->ink.top(), 2) &&
                near(ours.ink.bottom(), engine->ink.bottom(), 2) &&
                near(ours.ink.width(), engine->ink.width(), 5))
        << "drawn " << ours.ink.left() << "," << ours.ink.top() << " to " << ours.ink.right() << ","
        << ours.ink.bottom() << "; the engine's " << engine->ink.left() << "," << engine->ink.top()
        << " to " << engine->ink.right() << "," << engine->ink.bottom();
    EXPECT_LE(std::abs(ours.brightest - engine->brightest), 16)
        << ours.brightest << " against the engine's " << engine->brightest;
}

}  // namespace
