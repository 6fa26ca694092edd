// The socket bridge on its own: WebSocket clients of the test play the Flash
// player's part and a TCP server of the test plays the target.
#include "browser/socket_bridge.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <memory>
#include <vector>

#include "tests/support/wait.h"

namespace {

using quorvane::command::SocketRules;

const QUrl kPageAddress(QStringLiteral("http://game.test:8731/game.html"));
const QString kPageOrigin = QStringLiteral("http://game.test:8731");
// The bridge is expected to map this port, the one the content dials for its command server, onto
// rules.command_port; the rows below admit it but refuse the target's real port.
constexpr quint16 kFirstPort = 10803;

// A target that keeps what arrives, answers a policy request with a policy for
// its own port, and reads only while `reading`.
class Target {
  public:
    // Port 0 lets the system pick a free port; serverPort() reads it back afterwards.
    Target() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                // With a 64 KB cap on QTcpSocket's own buffer, Qt stops pulling from the kernel
                // while take() leaves data unread, so a paused target pushes back on the bridge
                // instead of absorbing everything.
                s->setReadBufferSize(64 * 1024);
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] { take(s); });
            }
        });
    }
    // Accepted sockets are children of the server, so findChildren finds them; the replies test
    // writes through this one to reach the bridge's connection.
    QTcpSocket* last() const {
        const auto all = server.findChildren<QTcpSocket*>();
        return all.isEmpty() ? nullptr : all.last();
    }
    // While not reading, bytes stay in the socket's buffer for read(true) to collect. A policy
    // request is answered for this server's port, e.g. to-ports="40000" for port 40000,
    // NUL-terminated, then the connection is closed and nothing is kept.
    void take(QTcpSocket* s) {
        if (!reading) return;
        const QByteArray bytes = s->readAll();
        if (bytes.startsWith("<policy-file-request/>")) {
            s->write(QStringLiteral("<cross-domain-policy><allow-access-from domain=\"*\" "
                                    "to-ports=\"%1\"/></cross-domain-policy>")
                         .arg(server.serverPort())
                         .toLatin1() +
                     '\0');
            s->disconnectFromHost();
            return;
        }
        received += bytes;
    }
    // Data that arrived while paused raises no new readyRead, so turning reading on drains every
    // accepted socket at once.
    void read(bool on) {
        reading = on;
        if (on)
            for (QTcpSocket* s : server.findChildren<QTcpSocket*>()) take(s);
    }
    QTcpServer server;
    QByteArray received;
    bool reading = true;
};

class SocketBridgeTest : public ::testing::Test {
  protected:
    // The bridge is static and made once for the whole fixture; each test gets a fresh page from
    // it, with the command target and the loopback game host admitted by the rules.
    void SetUp() override {
        if (!bridge) bridge = std::make_shared<flash::SocketBridge>();
        page = bridge->addPage();
        page->setAddress(kPageAddress);
        SocketRules rules;
        rules.command_first_port = kFirstPort;
        rules.command_port = target.server.serverPort();
        gameUrl = page->proxyUrl(QStringLiteral("127.0.0.1"), game.server.serverPort());
        rules.site_hosts = {"game.test", "127.0.0.1"};
        page->setRules(rules);
    }

    // A socket as the player opens it: the page's origin unless told otherwise.
    std::unique_ptr<QWebSocket> open(const QString& url, const QString& origin = kPageOrigin) {
        // The constructor's origin becomes the handshake's Origin header; an empty QString stands
        // for a client that sends none.
        auto socket = std::make_unique<QWebSocket>(origin);
        QWebSocket* s = socket.get();
        // Marking the failure lets Settles stop as soon as a refusal arrives instead of waiting
        // out the full 10 s.
        QObject::connect(s, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
                         [s] { s->setProperty("failed", true); });
        socket->open(QNetworkRequest(QUrl(url)));
        return socket;
    }
    // Whether it got through (true) or was turned away (false).
    static bool Settles(QWebSocket& socket) {
        // A timeout also counts as turned away, since only the state read afterwards decides the
        // result.
        WaitFor(
            [&] {
                return socket.property("failed").toBool() ||
                       socket.state() == QAbstractSocket::ConnectedState;
            },
            10000);
        return socket.state() == QAbstractSocket::ConnectedState;
    }
    QString commandUrl() const { return page->proxyUrl(QStringLiteral("127.0.0.1"), kFirstPort); }

    static inline std::shared_ptr<flash::SocketBridge> bridge;
    Target target;  // the window's command server
    Target game;    // a server of the game's site, here on the loopback address
    std::unique_ptr<flash::SocketBridge::Page> page;
    QString gameUrl;
};

TEST_F(SocketBridgeTest, LetsInOnlyThePagesOwnContentWhereItMayGo) {
    const QString good = commandUrl();
    // Finds the first '/' at or after index 5, past the scheme's "//", and changes the next
    // character to 'a' or 'b', whichever it is not.
    QString wrongSecret = good;
    wrongSecret[good.indexOf(QLatin1Char('/'), 5) + 1] =
        good[good.indexOf(QLatin1Char('/'), 5) + 1] == QLatin1Char('a') ? QLatin1Char('b')
                                                                        : QLatin1Char('a');
    struct Row {
        const char* why;
        QString url;
        QString origin;
        bool admitted;
    } rows[] = {
        {"the page's content at its command server", good, kPageOrigin, true},
        {"another secret", wrongSecret, kPageOrigin, false},
        {"a page elsewhere, with the right secret", good, QStringLiteral("http://elsewhere.test"),
         false},
        {"a program that sends no origin", good, QString(), false},
        {"a host off the game's site", page->proxyUrl(QStringLiteral("example.com"), 80),
         kPageOrigin, false},
        {"the other window's command server", page->proxyUrl(QStringLiteral("127.0.0.1"), 3581),
         kPageOrigin, false},
        {"a site host whose policy allows the port", gameUrl, kPageOrigin, true},
        {"a site host at the command server's real port",
         page->proxyUrl(QStringLiteral("127.0.0.1"), target.server.serverPort()), kPageOrigin,
         false},
    };
    // Each row opens its own socket, so one refusal cannot affect the next row.
    for (const Row& row : rows) {
        auto socket = open(row.url, row.origin);
        EXPECT_EQ(Settles(*socket), row.admitted) << row.why;
    }

    // These rules leave command_port unset, so the command URL that was admitted above must now be
    // refused.
    SocketRules stopped;
    stopped.command_first_port = kFirstPort;
    stopped.site_hosts = {"game.test"};
    page->setRules(stopped);
    auto socket = open(good);
    EXPECT_FALSE(Settles(*socket)) << "the command server has stopped";
}

TEST_F(SocketBridgeTest, CarriesBytesBothWaysAndCommandsAsTheServersReadThem) {
    auto socket = open(commandUrl());
    ASSERT_TRUE(Settles(*socket));
    QByteArray back;
    QObject::connect(socket.get(), &QWebSocket::binaryMessageReceived,
                     [&](const QByteArray& bytes) { back += bytes; });
    socket->sendBinaryMessage(QByteArray("check"));
    ASSERT_TRUE(WaitFor([&] { return target.received.size() >= 10; }));
    // Five bytes sent come out as ten at the command server: each byte is followed by a zero byte.
    EXPECT_EQ(target.received, QByteArray("c\0h\0e\0c\0k\0", 10));

    // The server's reply bytes come back to the content unchanged, non-ASCII included.
    const QByteArray reply("count:1\xB7\xFE", 9);  // GBK as the servers write it
    target.last()->write(reply);
    ASSERT_TRUE(WaitFor([&] { return back.size() >= reply.size(); }));
    EXPECT_EQ(back, reply);

    // A game server gets the content's bytes as they are.
    auto chat = open(gameUrl);
    ASSERT_TRUE(Settles(*chat));
    chat->sendBinaryMessage(QByteArray("SAY 你好\n"));
    ASSERT_TRUE(WaitFor([&] { return game.received.endsWith('\n'); }));
    EXPECT_EQ(game.received, QByteArray("SAY 你好\n"));
}

TEST_F(SocketBridgeTest, HoldsTheContentWhileTheTargetReadsNothingAndLosesNothing) {
    auto socket = open(gameUrl);
    ASSERT_TRUE(Settles(*socket));
    game.read(false);
    qint64 written = 0;
    QObject::connect(socket.get(), &QWebSocket::bytesWritten, [&](qint64 n) { written += n; });
    // 64 chunks of 1 MiB make 64 MiB; each is filled with its own letter so lost or reordered data
    // changes the SHA-1.
    QByteArray chunk(1 << 20, '\0');
    QCryptographicHash sent(QCryptographicHash::Sha1);
    for (int i = 0; i < 64; ++i) {
        chunk.fill(char('a' + i % 26));
        sent.addData(chunk);
        socket->sendBinaryMessage(chunk);
    }
    // The bridge takes its high-water mark and what the system's buffers
    // hold, then stops taking more; it must not swallow all 64 MB.
    WaitFor([&] { return written > 48 << 20; }, 3000);
    EXPECT_LT(written, qint64(40) << 20) << "the bridge kept taking while the target read nothing";

    // Turning reading back on must release everything the bridge held, in order, within 30 s.
    game.read(true);
    ASSERT_TRUE(WaitFor([&] { return game.received.size() >= 64 << 20; }, 30000))
        << game.received.size();
    EXPECT_EQ(QCryptographicHash::hash(game.received, QCryptographicHash::Sha1), sent.result());
}

TEST_F(SocketBridgeTest, ClosesOnGarbageAndOversizeAndLivesOn) {
    const QUrl url(commandUrl());
    // A hand-written handshake with a fixed key and the page's origin, so the bridge admits the
    // connection and the raw frames below reach it.
    const QByteArray opening = "GET " + url.path().toLatin1() +
                               " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                               "Connection: Upgrade\r\nSec-WebSocket-Key: "
                               "dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                               "Origin: " +
                               kPageOrigin.toLatin1() + "\r\n\r\n";
    struct Row {
        const char* why;
        QByteArray frame;
    } rows[] = {
        {"text that is not UTF-8", QByteArray("\x81\x82\0\0\0\0\xC3\x28", 8)},
        {"a reserved opcode", QByteArray("\x83\x80\0\0\0\0", 6)},
        {"a frame of 2^40 bytes", QByteArray("\x82\xFF\0\0\x01\0\0\0\0\0\0\0\0\0", 14)},
    };
    for (const Row& row : rows) {
        QTcpSocket raw;
        raw.connectToHost(QHostAddress::LocalHost, url.port());
        ASSERT_TRUE(raw.waitForConnected(5000));
        raw.write(opening);
        // The server's "101 Switching Protocols" status shows the upgrade took.
        ASSERT_TRUE(WaitFor([&] {
            return raw.bytesAvailable() > 0 && raw.peek(64).contains("101");
        })) << row.why;
        // Discards the handshake response so only the bridge's reaction to the bad frame is
        // watched.
        raw.readAll();
        raw.write(row.frame);
        EXPECT_TRUE(
            WaitFor([&] { return raw.state() == QAbstractSocket::UnconnectedState; }, 10000))
            << row.why << ": still open";
    }
    // After three forced closes the bridge must still admit a normal client.
    auto socket = open(commandUrl());
    EXPECT_TRUE(Settles(*socket)) << "the bridge did not live on";
}

TEST_F(SocketBridgeTest, APageLeftEndsItsSocketsAtBothEndsAndNoPageHoldsMoreThanItsShare) {
    // Descriptor count before the test, read from Linux's /proc, to detect leaked sockets at the
    // end.
    const uint descriptors = QDir(QStringLiteral("/proc/self/fd")).count();
    std::vector<std::unique_ptr<QWebSocket>> sockets;
    // Opens eight beyond the per-page cap; exactly the cap must be admitted.
    for (int i = 0; i < flash::SocketBridge::kMaxSocketsPerPage + 8; ++i)
        sockets.push_back(open(commandUrl()));
    int admitted = 0;
    for (auto& socket : sockets) admitted += Settles(*socket);
    EXPECT_EQ(admitted, flash::SocketBridge::kMaxSocketsPerPage);
    // Counts the target-side connections still connected, one per admitted bridge socket.
    auto targets = [&] {
        int open = 0;
        for (QTcpSocket* s : target.server.findChildren<QTcpSocket*>())
            open += s->state() == QAbstractSocket::ConnectedState;
        return open;
    };
    ASSERT_TRUE(WaitFor([&] { return targets() == admitted; }));

    // Closing the page's sockets must end both the WebSocket side and the bridge's TCP connection
    // to the target.
    page->closeSockets();
    EXPECT_TRUE(WaitFor([&] {
        for (auto& socket : sockets)
            if (socket->state() != QAbstractSocket::UnconnectedState) return false;
        return targets() == 0;
    })) << "sockets outlived their page";
    // Destroys the client sockets and the target's accepted sockets, so any descriptor still open
    // afterwards belongs to the bridge.
    sockets.clear();
    qDeleteAll(target.server.findChildren<QTcpSocket*>());
    EXPECT_TRUE(WaitFor([&] {
        return QDir(QStringLiteral("/proc/self/fd")).count() <= descriptors;
    })) << "descriptors left behind";
}

}  // namespace
