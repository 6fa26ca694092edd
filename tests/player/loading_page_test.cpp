// The launcher's first page as the player sees it. Against a site that takes
// the start page's request and keeps the answer back, the page the window
// draws must look as the engine drew the blank page dressed with the loading
// note, and the request must go out while it shows. A start page that
// commits but never ends its load must show all the same.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QLineEdit>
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

// Takes connections on the start page's address and gathers what they send.
// The start page is answered with `page` when one is given; anything else is
// never answered.
class HeldSite {
  public:
    explicit HeldSite(QByteArray page = {}) : page_(std::move(page)) {
        const QUrl address(QStringLiteral("http://") + QLatin1String(deployment::kStartPageHost));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
                    const QByteArray request = socket->readAll();
                    heard_ += request;
                    if (page_.isEmpty() || !request.startsWith("GET /hot_update/")) return;
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                        "Content-Length: " +
                        QByteArray::number(page_.size()) + "\r\n\r\n" + page_);
                });
        });
        listening_ = server_.listen(QHostAddress(address.host()), address.port());
    }
    bool Listening() const { return listening_; }
    const QByteArray& Heard() const { return heard_; }

  private:
    QTcpServer server_;
    QByteArray page_;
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
    HeldSite site;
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

TEST(LoadingPageTest, AStartPageThatCommitsAndLoadsOnShowsAfterTheHold) {
    // Its picture never comes, so its load never ends.
    HeldSite site(
        "<!DOCTYPE html><body style=\"margin:0;background:#2060a0\">"
        "<img src=\"/held.png\"></body>");
    ASSERT_TRUE(site.Listening()) << "the start page's port is taken";
    LauncherWindow launcher(*Application::current(), nullptr, deployment::kBuiltPlatformId,
                            LauncherWindow::Showing::kAtOnce);
    launcher.startBrowser();
    QLineEdit& statusLine = *Control(&launcher, kAddressBox);
    ASSERT_TRUE(WaitFor([&] { return statusLine.text().contains("jump1401"); }, 20000))
        << "the start page never committed";
    QElapsedTimer sinceCommit;
    sinceCommit.start();
    const QPointer<QLabel> loading =
        launcher.findChild<QLabel*>(QLatin1String(LauncherWindow::kLoadingPage));
    ASSERT_TRUE(loading) << "a page still loading was uncovered at its commit";
    ASSERT_TRUE(WaitFor([&] { return site.Heard().contains("GET /held.png"); }))
        << "the page never asked for its picture";
    const QRect area(OnScreen(loading->mapToGlobal(QPoint())),
                     loading->size() * qApp->devicePixelRatio());
    ASSERT_TRUE(WaitFor([&] { return !loading; }, 5000)) << "the loading page stayed for good";
    EXPECT_GE(sinceCommit.elapsed(), LauncherWindow::kLoadingPageHoldMs / 2);
    EXPECT_TRUE(WaitFor(
        [&] { return Near(ScreenPicture().pixel(area.center()), QColor(0x20, 0x60, 0xa0), 8); },
        10000))
        << "the page never showed where the loading page was";
}

}  // namespace
