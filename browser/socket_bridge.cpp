/*
 * Runs a loopback bridge through which Flash content in a page reaches TCP hosts over WebSockets.
 * SocketBridge starts a worker thread that listens on a system-chosen localhost port; each page
 * registers a random secret, then an origin and rules, and hands the content proxy URLs that carry
 * the secret. When the player connects, the worker peeks at the HTTP opening and checks path,
 * secret, origin, the page's socket count and the route from DecideSocket. For game servers it
 * consults Flash policy files it fetches and caches. It then connects the target, hands the raw
 * socket to QWebSocketServer, and relays bytes both ways with high/low water flow control. The
 * page list is shared between page threads and the worker under m_lock; m_stopping guards the
 * worker pointer.
 */
#include "browser/socket_bridge.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include "platform/debug_output.h"

namespace flash {

namespace {

using namespace quorvane::command;

// Bytes queued toward one side before the other side is held, and the level
// at which it is let go again; reads are taken in chunks of kChunk.
constexpr qint64 kHighWater = 1 << 20;
// Holding starts above 1 MiB queued and ends at or below 256 KiB, so hold and release do not flip
// on every write.
constexpr qint64 kLowWater = 256 << 10;
// 64 KiB per read, so each WebSocket message toward the player carries at most 64 KiB; the
// target's read buffer is four chunks, 256 KiB.
constexpr qint64 kChunk = 64 << 10;
// The most one flush of the content may be; a frame or message beyond it is
// answered with a close.
constexpr qint64 kMaxMessage = 4 << 20;
// Used both as the WebSocket server's handshake timeout and for the link timer from accept until
// the target is connected or policies are judged.
constexpr int kOpeningTimeoutMs = 10000;
// How long Flash Player waited for a policy file, and for a connection.
constexpr int kPolicyTimeoutMs = 3000;
// Restarted by connectTarget and stopped in upgrade, so it covers the TCP connect to the target
// alone.
constexpr int kConnectTimeoutMs = 20000;
// A side that will not take its last bytes is cut off after this.
constexpr int kClosingGraceMs = 5000;

// Sends one prefixed line to the debug channel as UTF-16.
void note(const QString& text) {
    quorvane::platform::OutputDebugString(
        QStringLiteral("Flash 套接字：%1").arg(text).toStdU16String());
}

// Four 32-bit words from the system generator give 16 bytes, which become 32 hex characters.
QString secretOfNewPage() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
}

}  // namespace

// One socket of the content: the player's side (an opening request, then a
// WebSocket) and the TCP target.
class Link : public QObject {
    Q_OBJECT
  public:
    // Links are direct children of the worker, which is how findChildren enumerates every open
    // socket.
    explicit Link(QObject* parent) : QObject(parent) {}

    // Empty until the opening is accepted, then copied from the matched page entry.
    std::string secret;
    QString what;  // "host:port", for the debug channel
    // Messages toward a command server go through CommandServerBytes before they are written.
    bool toCommandServer = false;
    // Still used after the upgrade: the WebSocket runs over this same TCP socket, and flow control
    // blocks its signals and sizes its buffer.
    QPointer<QTcpSocket> client;  // the player's connection to the bridge
    QPointer<QWebSocket> socket;  // the same after the upgrade
    // Parented to the link, so it dies with it.
    QTcpSocket* target = nullptr;
    // One single-shot timer reused for the opening, the connect and the closing grace; any expiry
    // drops the link.
    QTimer* timer = nullptr;
    bool clientHeld = false;  // the player's bytes wait until the target takes more
    bool targetHeld = false;  // the target's bytes wait until the player takes more
    // Set as soon as teardown begins; such links no longer count toward a page's limit and take no
    // more data.
    bool closing = false;
};

// Lives on the bridge thread; every method but the constructor runs there.
class BridgeWorker : public QObject {
  public:
    explicit BridgeWorker(SocketBridge& bridge) : m_bridge(bridge) {}

    // Returns 0 when listening fails; pages then offer no proxy URLs.
    quint16 listen() {
        m_server = new QTcpServer(this);
        m_sockets =
            new QWebSocketServer(QStringLiteral("quorvane"), QWebSocketServer::NonSecureMode, this);
        m_sockets->setHandshakeTimeout(kOpeningTimeoutMs);
        connect(m_server, &QTcpServer::newConnection, this, &BridgeWorker::onConnection);
        connect(m_sockets, &QWebSocketServer::newConnection, this, &BridgeWorker::onUpgraded);
        // Port 0 lets the system pick a free port.
        if (!m_server->listen(QHostAddress::LocalHost, 0)) {
            note(QStringLiteral("无法侦听：%1").arg(m_server->errorString()));
            return 0;
        }
        return m_server->serverPort();
    }

    // Links not yet upgraded are dropped at once by close, since they have no WebSocket to close.
    void closeSocketsOf(const std::string& secret) {
        for (Link* link : findChildren<Link*>(QString(), Qt::FindDirectChildrenOnly))
            if (link->secret == secret) close(link, QWebSocketProtocol::CloseCodeGoingAway);
    }

  private:
    // The link being judged already has its secret set, so it counts itself; with N allowed and N
    // already open the count is N+1 and the check refuses it.
    int openLinksOf(const std::string& secret) const {
        int count = 0;
        for (const Link* link : findChildren<Link*>(QString(), Qt::FindDirectChildrenOnly))
            if (link->secret == secret && !link->closing) ++count;
        return count;
    }

    // Drains every pending connection per signal.
    void onConnection() {
        while (QTcpSocket* client = m_server->nextPendingConnection()) {
            auto* link = new Link(this);
            link->client = client;
            // A command and its answer are a few bytes each way: nothing is
            // gained by holding them back for more.
            client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            // Reparented so deleting the link deletes the client too.
            client->setParent(link);
            link->timer = new QTimer(link);
            link->timer->setSingleShot(true);
            connect(link->timer, &QTimer::timeout, link, [this, link] {
                note(QStringLiteral("%1 超时").arg(link->what.isEmpty() ? QStringLiteral("握手")
                                                                        : link->what));
                drop(link);
            });
            link->timer->start(kOpeningTimeoutMs);
            connect(client, &QTcpSocket::readyRead, link, [this, link] { readOpening(link); });
            // After the upgrade the WebSocket's own disconnected signal takes over, so only a link
            // without one is dropped here.
            connect(client, &QTcpSocket::disconnected, link, [this, link] {
                if (!link->socket) drop(link);
            });
        }
    }

    // The opening request stays in the socket, only peeked at, so the
    // WebSocket server reads it whole if it is let through.
    void readOpening(Link* link) {
        QTcpSocket* client = link->client;
        // Until a whole opening has arrived, kNeedMore waits for the next readyRead; the opening
        // timer bounds that wait.
        const QByteArray head = client->peek(kMaxOpeningSize);
        const WebSocketOpening opening =
            ParseWebSocketOpening(std::string_view(head.constData(), size_t(head.size())));
        if (opening.status == WebSocketOpening::Status::kNeedMore) return;
        // Stops parsing the opening again on later bytes, which belong to the WebSocket once it is
        // let through.
        disconnect(client, &QTcpSocket::readyRead, link, nullptr);
        if (opening.status == WebSocketOpening::Status::kBad)
            return refuse(link, "400 Bad Request", QStringLiteral("拒绝：不是 WebSocket 握手"));

        const std::optional<ProxyPath> path = ParseProxyPath(opening.path);
        if (!path) return refuse(link, "404 Not Found", QStringLiteral("拒绝：地址不对"));
        link->what =
            QStringLiteral("%1:%2").arg(QString::fromStdString(path->host)).arg(path->port);
        SocketRules rules;
        std::string pageHost;
        {
            // The lock is held only to copy the entry's fields, so pages can change their settings
            // while this link is being judged.
            std::lock_guard<std::mutex> lock(m_bridge.m_lock);
            const SocketBridge::Entry* page = m_bridge.findLocked(path->secret);
            // An empty origin means the page has no address yet, and nothing is let through for
            // it.
            if (!page || page->origin.empty())
                return refuse(link, "403 Forbidden",
                              QStringLiteral("拒绝 %1：密钥不对").arg(link->what));
            // The Origin header must equal the page's serialized origin exactly.
            if (opening.origin != page->origin)
                return refuse(link, "403 Forbidden",
                              QStringLiteral("拒绝 %1：来源 %2 不是页面的 %3")
                                  .arg(link->what, QString::fromStdString(opening.origin),
                                       QString::fromStdString(page->origin)));
            // Takes the entry's own secret, the one removePage and closeSocketsOf later match by
            // plain equality.
            link->secret = page->secret;
            rules = page->rules;
            rules.page_host = page->pageHost;
            pageHost = page->pageHost;
        }
        if (openLinksOf(link->secret) > SocketBridge::kMaxSocketsPerPage)
            return refuse(link, "503 Service Unavailable",
                          QStringLiteral("拒绝 %1：页面的套接字已有 %2 个")
                              .arg(link->what)
                              .arg(SocketBridge::kMaxSocketsPerPage));

        // Command servers are always reached on loopback; game servers first pass the policy
        // checks.
        const SocketDecision decision = DecideSocket(rules, path->host, path->port);
        switch (decision.route) {
            case SocketRoute::kRefused:
                return refuse(link, "403 Forbidden",
                              QStringLiteral("拒绝 %1：%2")
                                  .arg(link->what, QString::fromStdString(decision.reason)));
            case SocketRoute::kCommandServer:
                link->toCommandServer = true;
                return connectTarget(link, QStringLiteral("127.0.0.1"), decision.port);
            case SocketRoute::kGameServer:
                return judgePolicy(link, decision.host, decision.port, pageHost);
        }
    }

    // Answers with a bare HTTP status and half-closes; the grace timer drops the link if the
    // player never disconnects, otherwise it is deleted on disconnect.
    void refuse(Link* link, const char* status, const QString& why) {
        note(why);
        link->closing = true;
        if (link->client) {
            link->client->write(QByteArray("HTTP/1.1 ") + status +
                                "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
            link->client->disconnectFromHost();
        }
        link->timer->start(kClosingGraceMs);
        if (!link->client || link->client->state() == QAbstractSocket::UnconnectedState)
            link->deleteLater();
        else
            connect(link->client, &QTcpSocket::disconnected, link, &QObject::deleteLater);
    }

    // Flash Player's order: the host's master policy on port 843, then one on
    // the target port, each asked once per run.
    void judgePolicy(Link* link, const std::string& host, quint16 port,
                     const std::string& pageHost) {
        // The link can be dropped while policies are fetched, for instance when its page goes
        // away, so every callback checks the guard first.
        QPointer<Link> guard(link);
        withPolicy(host, kMasterPolicyPort, [=] {
            if (!guard) return;
            const auto master = parsedPolicy(host, kMasterPolicyPort, pageHost);
            // Judged first on the master policy alone; only when that verdict asks for the target
            // port is the second policy fetched and both judged together.
            PolicyVerdict verdict = JudgePolicies(master, nullptr, port);
            if (verdict == PolicyVerdict::kAskTargetPort) {
                withPolicy(host, port, [=] {
                    if (!guard) return;
                    const auto target = parsedPolicy(host, port, pageHost);
                    decidePolicy(guard, host, port, JudgePolicies(master, &target, port));
                });
                return;
            }
            decidePolicy(guard, host, port, verdict);
        });
    }

    void decidePolicy(Link* link, const std::string& host, quint16 port, PolicyVerdict verdict) {
        if (verdict != PolicyVerdict::kAllowed)
            return refuse(link, "403 Forbidden",
                          QStringLiteral("拒绝 %1：主机的 Flash 安全策略不允许").arg(link->what));
        connectTarget(link, QString::fromStdString(host), port);
    }

    // Fetch state of one host and port: done once fetched or failed, text absent when nothing
    // usable came, and callbacks queued while the fetch runs. Entries are never erased, so each
    // policy is asked once for the worker's lifetime.
    struct PolicyAnswer {
        bool done = false;
        std::optional<std::string> text;
        std::vector<std::function<void()>> waiting;
    };

    // The same cached text is parsed again against each page's host.
    std::optional<SocketPolicy> parsedPolicy(const std::string& host, quint16 port,
                                             const std::string& pageHost) {
        const PolicyAnswer& answer = m_policies[{host, port}];
        if (!answer.text) return std::nullopt;
        return ParseSocketPolicy(*answer.text, pageHost);
    }

    // Only the first caller for a key starts a fetch; later callers queue behind it, and once
    // done, run at once.
    void withPolicy(const std::string& host, quint16 port, std::function<void()> then) {
        PolicyAnswer& answer = m_policies[{host, port}];
        if (answer.done) return then();
        answer.waiting.push_back(std::move(then));
        if (answer.waiting.size() > 1) return;

        // The buffer sits on the heap so every lambda shares it; finish frees it.
        auto* asker = new QTcpSocket(this);
        auto* timer = new QTimer(asker);
        auto* received = new QByteArray;
        // Timeout, disconnect, error and a complete read can each call finish, and aborting can
        // raise more of them, so the property lets only the first through. Moving the queue out
        // before running it keeps any callback from running twice.
        auto finish = [this, asker, received, host, port](bool read) {
            if (asker->property("finished").toBool()) return;
            asker->setProperty("finished", true);
            PolicyAnswer& done = m_policies[{host, port}];
            done.done = true;
            if (read && !received->isEmpty())
                done.text = std::string(received->constData(), size_t(received->size()));
            delete received;
            asker->abort();
            asker->deleteLater();
            auto waiting = std::move(done.waiting);
            for (auto& then : waiting) then();
        };
        connect(timer, &QTimer::timeout, asker, [finish] { finish(false); });
        connect(asker, &QTcpSocket::connected, asker,
                [asker] { asker->write(kPolicyFileRequest.data(), kPolicyFileRequest.size()); });
        connect(asker, &QTcpSocket::readyRead, asker, [asker, received, finish] {
            received->append(asker->readAll());
            // A policy ends at its NUL byte, or is cut off at the size limit.
            if (received->contains('\0') || qint64(received->size()) >= qint64(kMaxPolicySize))
                finish(true);
        });
        connect(asker, &QTcpSocket::disconnected, asker, [finish] { finish(true); });
        connect(asker, &QTcpSocket::errorOccurred, asker,
                [finish](QAbstractSocket::SocketError error) {
                    // The server closing after it has sent counts as a read; other errors discard
                    // whatever arrived.
                    finish(error == QAbstractSocket::RemoteHostClosedError);
                });
        timer->setSingleShot(true);
        timer->start(kPolicyTimeoutMs);
        asker->connectToHost(QString::fromStdString(host), port);
    }

    // The bounded read buffer caps how much target data waits in memory while the player is slow.
    void connectTarget(Link* link, const QString& host, quint16 port) {
        link->target = new QTcpSocket(link);
        link->target->setReadBufferSize(4 * kChunk);
        link->target->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        link->timer->start(kConnectTimeoutMs);
        connect(link->target, &QTcpSocket::connected, link, [this, link] { upgrade(link); });
        connect(link->target, &QTcpSocket::errorOccurred, link,
                [this, link](QAbstractSocket::SocketError) {
                    // Only errors before the upgrade are answered with 502; afterwards carry's
                    // handlers deal with them.
                    if (!link->socket && !link->closing)
                        return refuse(link, "502 Bad Gateway",
                                      QStringLiteral("%1 连不上：%2")
                                          .arg(link->what, link->target->errorString()));
                });
        link->target->connectToHost(host, port);
    }

    // The target is there: the player's request becomes a WebSocket, and the
    // content sees its connect succeed.
    void upgrade(Link* link) {
        // The player may have left while the target was connecting.
        if (!link->client || link->client->state() != QAbstractSocket::ConnectedState)
            return drop(link);
        link->timer->stop();
        // QWebSocketServer yields a new QWebSocket with no tie to the link, so the player's source
        // port, distinct among concurrent loopback connections, pairs them up again.
        m_upgrading[link->client->peerPort()] = link;
        // Removes the opening-stage handlers, so the player's disconnect no longer drops the link
        // behind the WebSocket's back.
        link->client->disconnect(link);
        // The server reads the opening that readOpening only peeked at.
        m_sockets->handleConnection(link->client);
    }

    void onUpgraded() {
        while (QWebSocket* socket = m_sockets->nextPendingConnection()) {
            const auto found = m_upgrading.find(socket->peerPort());
            Link* link = found == m_upgrading.end() ? nullptr : found->second.data();
            if (found != m_upgrading.end()) m_upgrading.erase(found);
            // An upgrade nobody waits for, or one for a closing link, is cut off.
            if (!link || link->closing) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            socket->setParent(link);
            link->socket = socket;
            carry(link);
        }
    }

    void carry(Link* link) {
        QWebSocket* socket = link->socket;
        QTcpSocket* target = link->target;
        // A larger frame or message makes the WebSocket close the connection.
        socket->setMaxAllowedIncomingFrameSize(kMaxMessage);
        socket->setMaxAllowedIncomingMessageSize(kMaxMessage);
        // Held, the player's side stops reading once this much waits; the
        // WebSocket reads a frame only when all of it is there, so a whole
        // frame of the largest size must fit.
        if (link->client) link->client->setReadBufferSize(kMaxMessage + kChunk);

        connect(socket, &QWebSocket::binaryMessageReceived, link,
                [this, link](const QByteArray& bytes) { toTarget(link, bytes); });
        connect(socket, &QWebSocket::textMessageReceived, link,
                [this, link](const QString& text) { toTarget(link, text.toUtf8()); });
        connect(target, &QTcpSocket::readyRead, link, [this, link] { toPlayer(link); });
        connect(target, &QTcpSocket::bytesWritten, link, [this, link] {
            // Released only once the target's queue has fallen to 256 KiB or less.
            if (!link->clientHeld || link->target->bytesToWrite() > kLowWater) return;
            link->clientHeld = false;
            if (!link->client || link->client->state() != QAbstractSocket::ConnectedState)
                return drop(link);
            link->client->blockSignals(false);
            // What arrived while held is waiting in the socket; nothing else
            // would tell the WebSocket to read it.
            QMetaObject::invokeMethod(link->client, "readyRead", Qt::QueuedConnection);
            rearm(link->client);
        });
        if (link->client)
            connect(link->client, &QTcpSocket::bytesWritten, link, [this, link] {
                // Resumes sending once the player's queue has fallen to the low water mark.
                if (!link->targetHeld || link->client->bytesToWrite() > kLowWater) return;
                link->targetHeld = false;
                toPlayer(link);
            });
        // If we started the close, the player's disconnect ends it; otherwise the player left
        // first, and the target is closed once its queue is out.
        connect(socket, &QWebSocket::disconnected, link, [this, link] {
            if (link->closing) return drop(link);
            link->closing = true;
            finishTarget(link);
        });
        // The target's last bytes go out regardless of the high water mark before the WebSocket
        // closes normally.
        connect(target, &QTcpSocket::disconnected, link, [this, link] {
            if (link->closing) return drop(link);
            toPlayer(link, true);
            close(link, QWebSocketProtocol::CloseCodeNormal);
        });
        // Only errors that leave the target unconnected end the link.
        connect(target, &QTcpSocket::errorOccurred, link, [this, link] {
            if (link->target->state() == QAbstractSocket::UnconnectedState && !link->closing)
                close(link, QWebSocketProtocol::CloseCodeNormal);
        });
        // Forwards whatever the target sent before the upgrade finished.
        toPlayer(link);
    }

    void toTarget(Link* link, const QByteArray& bytes) {
        if (link->closing) return;
        if (link->toCommandServer) {
            const std::string text =
                CommandServerBytes(std::string_view(bytes.constData(), size_t(bytes.size())));
            link->target->write(text.data(), qint64(text.size()));
        } else {
            link->target->write(bytes);
        }
        // Blocking the client's signals keeps the WebSocket from reading, so the player's bytes
        // pile up in the socket up to its buffer limit and TCP pushes back on the player.
        if (!link->clientHeld && link->target->bytesToWrite() > kHighWater && link->client) {
            link->clientHeld = true;
            link->client->blockSignals(true);
        }
    }

    // Sends 64 KiB messages until the target is empty or the player's queue passes 1 MiB; then
    // targetHeld waits for the player's bytesWritten. With all set, the limit is ignored for a
    // final drain.
    void toPlayer(Link* link, bool all = false) {
        while (link->target->bytesAvailable() > 0 && link->socket) {
            if (!all && link->client && link->client->bytesToWrite() > kHighWater) {
                link->targetHeld = true;
                return;
            }
            link->socket->sendBinaryMessage(link->target->read(kChunk));
        }
        // The target's read buffer may have filled while held, so it must be told to read on.
        rearm(link->target);
    }

    // A socket whose read buffer filled up stops reading from the system until
    // a read asks it for more than it holds; reads served from its buffer
    // alone never do. Such a read, of nothing new, lets it read on.
    static void rearm(QTcpSocket* socket) {
        // Asks for one byte more than the socket holds; nothing new is returned, but it resumes
        // reading from the system.
        if (socket) socket->peek(socket->bytesAvailable() + 1);
    }

    // Both ends close together: the TCP side once its last bytes are out.
    void finishTarget(Link* link) {
        // If the target never finishes disconnecting, the grace timer drops the link.
        link->timer->start(kClosingGraceMs);
        if (link->client) link->client->blockSignals(false);
        // With no live target there is nothing to drain, so the link goes at once.
        if (!link->target || link->target->state() == QAbstractSocket::UnconnectedState)
            return drop(link);
        link->target->disconnectFromHost();
    }

    // Runs once per link; a link not yet upgraded has no WebSocket to close and is dropped
    // instead.
    void close(Link* link, QWebSocketProtocol::CloseCode code) {
        if (link->closing) return;
        link->closing = true;
        link->timer->start(kClosingGraceMs);
        if (!link->socket) return drop(link);
        if (link->client) link->client->blockSignals(false);
        link->socket->close(code);
        if (link->target && link->target->state() != QAbstractSocket::UnconnectedState)
            link->target->disconnectFromHost();
    }

    // Aborting emits disconnected and error, whose handlers call drop again, so the property makes
    // every later call return at once.
    void drop(Link* link) {
        if (link->property("dropped").toBool()) return;
        link->setProperty("dropped", true);
        link->closing = true;
        if (link->client) link->client->blockSignals(false);
        if (link->socket) link->socket->abort();
        if (link->target) link->target->abort();
        if (link->client) link->client->abort();
        link->deleteLater();
    }

    // Reaches the bridge's page list and m_lock directly.
    SocketBridge& m_bridge;
    QTcpServer* m_server = nullptr;
    QWebSocketServer* m_sockets = nullptr;
    // Entries are erased when matched in onUpgraded; a pointer there goes null if its link was
    // deleted meanwhile.
    std::map<quint16, QPointer<Link>> m_upgrading;
    std::map<std::pair<std::string, quint16>, PolicyAnswer> m_policies;
};

// The worker is built here, then moved; the blocking call makes m_port known, possibly 0, before
// the constructor returns.
SocketBridge::SocketBridge() {
    m_thread.setObjectName(QStringLiteral("Flash sockets"));
    m_worker = new BridgeWorker(*this);
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
    QMetaObject::invokeMethod(
        m_worker, [this] { m_port = m_worker->listen(); }, Qt::BlockingQueuedConnection);
}

SocketBridge::~SocketBridge() {
    stop();
}

// m_stopping serializes this with closeSocketsOf, so nothing is queued to a worker that is being
// deleted; a second call finds no worker and returns.
void SocketBridge::stop() {
    std::lock_guard<std::mutex> lock(m_stopping);
    if (!m_worker) return;
    m_thread.quit();
    m_thread.wait();
    m_worker = nullptr;  // deleted on its thread as the thread finished
}

// The entry starts with no origin, so its sockets are refused until setAddress. shared_from_this
// needs the bridge to be held by a std::shared_ptr, and the Page keeps it alive.
std::unique_ptr<SocketBridge::Page> SocketBridge::addPage() {
    std::string secret = secretOfNewPage().toStdString();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_pages.push_back(Entry{secret, {}, {}, {}});
    }
    return std::unique_ptr<Page>(new Page(shared_from_this(), std::move(secret)));
}

// The caller must hold m_lock. Every entry is compared with SameSecret without stopping early; the
// last match wins.
const SocketBridge::Entry* SocketBridge::findLocked(const std::string& secret) const {
    const Entry* found = nullptr;
    for (const Entry& entry : m_pages)
        if (SameSecret(entry.secret, secret)) found = &entry;
    return found;
}

// Queued to the worker thread with its own copy of the secret, so it returns without waiting.
void SocketBridge::closeSocketsOf(const std::string& secret) {
    std::lock_guard<std::mutex> lock(m_stopping);
    if (!m_worker) return;
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, secret] { worker->closeSocketsOf(secret); },
        Qt::QueuedConnection);
}

// New sockets for the secret are refused from here on, then those already open are closed.
void SocketBridge::removePage(const std::string& secret) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_pages.erase(std::remove_if(m_pages.begin(), m_pages.end(),
                                     [&](const Entry& e) { return e.secret == secret; }),
                      m_pages.end());
    }
    closeSocketsOf(secret);
}

SocketBridge::Page::~Page() {
    m_bridge->removePage(m_secret);
}

// The bridge's port plus the path MakeProxyPath builds from the secret, host and port.
QString SocketBridge::Page::proxyUrl(const QString& host, quint16 port) const {
    return QStringLiteral("ws://127.0.0.1:%1").arg(m_bridge->port()) +
           QString::fromStdString(MakeProxyPath(m_secret, host.toStdString(), port));
}

// Yields an empty JSON array when the bridge could not listen; otherwise one object with host,
// port and proxyUrl per target.
QString SocketBridge::Page::socketProxyJson(const QList<QPair<QString, quint16>>& targets) const {
    QJsonArray list;
    if (m_bridge->port() != 0)
        for (const auto& [host, port] : targets)
            list.append(QJsonObject{{QStringLiteral("host"), host},
                                    {QStringLiteral("port"), port},
                                    {QStringLiteral("proxyUrl"), proxyUrl(host, port)}});
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// Only sockets opened afterwards see the new rules; readOpening copies them per link.
void SocketBridge::Page::setRules(const quorvane::command::SocketRules& rules) {
    std::lock_guard<std::mutex> lock(m_bridge->m_lock);
    for (Entry& entry : m_bridge->m_pages)
        if (entry.secret == m_secret) entry.rules = rules;
}

void SocketBridge::Page::setAddress(const QUrl& address) {
    // The origin is built from scheme, host and port the way the player's Origin header is
    // compared.
    const std::string origin = SerializeOrigin(address.scheme().toStdString(),
                                               address.host().toStdString(), address.port());
    std::lock_guard<std::mutex> lock(m_bridge->m_lock);
    for (Entry& entry : m_bridge->m_pages)
        if (entry.secret == m_secret) {
            entry.origin = origin;
            // Lowercased, it is both the rules' page_host and the host policy files are parsed
            // against.
            entry.pageHost = address.host().toLower().toStdString();
        }
}

// Closes this page's sockets without removing it, so new ones are still accepted.
void SocketBridge::Page::closeSockets() {
    m_bridge->closeSocketsOf(m_secret);
}

}  // namespace flash

#include "socket_bridge.moc"
