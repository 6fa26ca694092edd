// The command servers of the real client against what any web page the player
// visits can make a browser send to them: a request's head in one write and a
// body of the page's choosing in the next, as a browser writes a blob.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <optional>
#include <string>

#include "command/command_server.h"
#include "command/loopback_client.h"
#include "command/notices.h"
#include "command/protocol.h"
#include "launcher/deployment.h"
#include "player_support.h"
#include "tests/support/demo_site.h"
#include "tests/support/ports.h"
#include "tests/support/wait.h"

namespace {

using quorvane::command::EncodeCommandText;
using quorvane::command::LoopbackClient;
using quorvane::command::SocketError;

const std::u16string kGameAddress =
    u"client://loadgame|http://" +
    QString::fromLatin1(deployment::kStartPageHost).toStdU16String() + u"/game.html?server=";

std::string RequestHead(const char* start, size_t body_size) {
    return std::string(start) + "Host: 127.0.0.1\r\nOrigin: http://127.0.0.2:8000\r\n" +
           "Content-Type: text/plain\r\nContent-Length: " + std::to_string(body_size) + "\r\n\r\n";
}

// What the server sent before it closed; std::nullopt if it kept the
// connection open.
std::optional<std::string> SendAsAPage(uint16_t port, const std::string& head,
                                       const std::string& body) {
    LoopbackClient page(port);
    page.Send(head);
    try {
        page.Send(body);
    } catch (const SocketError&) {
        // Closed after the head already.
    }
    return page.ReceiveUntilClosed(std::chrono::seconds(5));
}

// The plug-in's "check" on a connection it then ends; returns once the server
// has let that connection go (the game's server takes one at a time), with
// the answer, or "" when the connection was refused or turned away.
std::string Check(uint16_t port) {
    try {
        LoopbackClient plugin(port);
        plugin.Send(EncodeCommandText(u"check"));
        plugin.FinishSending();
        return plugin.ReceiveUntilClosed(std::chrono::seconds(5)).value_or("(left open)");
    } catch (const SocketError&) {
        return "";
    }
}

TEST(CommandChannelTest, AWebPageOpensNothingAndThePlugInIsStillAnswered) {
    DemoSite site;
    ASSERT_TRUE(site.Start());
    QTemporaryDir dir;
    const QString debugOutput = dir.filePath(QStringLiteral("debug-output.log"));
    QProcess client;
    client.setStandardErrorFile(debugOutput);
    client.start(QStringLiteral(QUORVANE_CLIENT), {});
    ASSERT_TRUE(WaitFor([] { return !PortIsFree(quorvane::command::kLauncherFirstPort); }, 30000));

    const std::string jump =
        EncodeCommandText(u"jumpto#123456789012345678" + kGameAddress + u"66" +
                          std::u16string(1, u'\0') + std::u16string(8192, u'A'));
    const std::string check = EncodeCommandText(u"check");
    const struct {
        const char* name;
        uint16_t port;
        std::string head;
        std::string body;
    } requests[] = {
        {"post to the launcher", quorvane::command::kLauncherFirstPort,
         RequestHead("POST / HTTP/1.1\r\n", jump.size()), jump},
        {"WebSocket to the launcher", quorvane::command::kLauncherFirstPort,
         RequestHead("GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n",
                     0),
         jump},
        {"post to the game", quorvane::command::kGameFirstPort,
         RequestHead("POST / HTTP/1.1\r\n", check.size()), check},
        {"WebSocket to the game", quorvane::command::kGameFirstPort,
         RequestHead("GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n", 0), check},
    };
    bool gameOpen = false;
    for (const auto& r : requests) {
        SCOPED_TRACE(r.name);
        if (r.port == quorvane::command::kGameFirstPort && !gameOpen) {
            // The game window opens the plug-in's way. Had the launcher taken
            // a page's jumpto, that address would have loaded before this one.
            JumpTo(kGameAddress + u"67");
            ASSERT_TRUE(WaitFor(
                [&] { return site.Count(QStringLiteral("GET /game.html\\?server=67 ")) > 0; },
                20000))
                << site.Log().toStdString();
            ASSERT_TRUE(WaitFor([&] { return Check(r.port) == "count:1"; }, 10000));
            gameOpen = true;
        }
        EXPECT_EQ(SendAsAPage(r.port, r.head, r.body), std::optional<std::string>(""))
            << "answered, or left open";
        EXPECT_EQ(Check(r.port), "count:1");
    }
    EXPECT_EQ(site.Count(QStringLiteral("server=66")), 0) << site.Log().toStdString();

    // Each notice is written before its connection closes.
    QFile notices(debugOutput);
    ASSERT_TRUE(notices.open(QIODevice::ReadOnly));
    const QString refused =
        QString::fromStdU16String(std::u16string(quorvane::command::kHttpRefusedNotice));
    EXPECT_EQ(QString::fromUtf8(notices.readAll()).count(refused), 4);
    client.terminate();
    client.waitForFinished(10000);
}

}  // namespace
