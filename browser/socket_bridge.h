#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QUrl>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "command/socket_rules.h"

namespace flash {

class BridgeWorker;

// Carries the sockets of the pages' Flash content to TCP. The player inside a
// page has no TCP; for each (host, port) the content may use, its
// configuration names a WebSocket address of this bridge, on the loopback
// address at a port the system picks, with a secret of the page in the path.
// The bridge reads each opening request before the upgrade, and refuses what
// is not from that page's site with that page's secret, or not allowed by the
// socket rules: the content's connect then fails, as a refused socket did
// under Flash Player. Runs on a thread of its own, so a page that opens
// sockets in a loop never holds the windows up.
class SocketBridge : public std::enable_shared_from_this<SocketBridge> {
  public:
    // At most this many sockets of one page are open, or being opened, at once.
    static constexpr int kMaxSocketsPerPage = 32;

    SocketBridge();
    ~SocketBridge();
    SocketBridge(const SocketBridge&) = delete;
    SocketBridge& operator=(const SocketBridge&) = delete;

    // Closes every socket and ends the bridge's thread; pages are refused from
    // then on. The destructor does it too.
    void stop();

    // The port it listens on, 0 when it could not listen.
    quint16 port() const { return m_port; }

    class Page;
    // A page's place in the bridge, for as long as the page lives.
    std::unique_ptr<Page> addPage();

  private:
    friend class BridgeWorker;
    struct Entry {
        std::string secret;
        quorvane::command::SocketRules rules;
        std::string origin;    // of the page's top document, as browsers send it
        std::string pageHost;  // its host, which socket policies name
    };
    // Under m_lock: the page with this secret, compared in constant time.
    const Entry* findLocked(const std::string& secret) const;
    void closeSocketsOf(const std::string& secret);
    void removePage(const std::string& secret);

    QThread m_thread;
    BridgeWorker* m_worker = nullptr;  // lives on m_thread; null once stopped
    std::mutex m_stopping;
    quint16 m_port = 0;
    mutable std::mutex m_lock;
    std::vector<Entry> m_pages;
};

class SocketBridge::Page {
  public:
    ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // The proxy address for content of this page that connects to `host` at
    // `port`.
    QString proxyUrl(const QString& host, quint16 port) const;
    // The player's socketProxy list for these targets, as JSON.
    QString socketProxyJson(const QList<QPair<QString, quint16>>& targets) const;

    void setRules(const quorvane::command::SocketRules& rules);
    // The top document the page shows now; its origin is the only one let in.
    void setAddress(const QUrl& address);
    // The page was left, reloaded, blanked or discarded: its content's
    // sockets end, both sides.
    void closeSockets();

  private:
    friend class SocketBridge;
    Page(std::shared_ptr<SocketBridge> bridge, std::string secret)
        : m_bridge(std::move(bridge)), m_secret(std::move(secret)) {}
    std::shared_ptr<SocketBridge> m_bridge;
    std::string m_secret;
};

}  // namespace flash
