#pragma once

#include <QPointer>
#include <QString>
#include <deque>
#include <memory>

#include "browser/browser_engine.h"
#include "browser/page_life.h"
#include "browser/render_crash_policy.h"
#include "browser/socket_bridge.h"

class QDir;
class QTimer;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class BridgePage;
class WebPlatform;

// The browser profile every window shares: a named, persistent profile whose
// disk cache and cookie store live under the user's data directory, so the
// cache can be cleared while the login cookies stay.
QWebEngineProfile* sharedBrowserProfile();

// Call once the application object exists and before the first engine: the
// bundled Flash player's files, which pages then get whenever Flash markup
// shows up in them (see flash_player.h). Without it, Flash markup stays as
// the engine leaves it: empty. The player goes into the shared profile when
// that is made, so naming it costs the start-up nothing.
void useFlashPlayer(const QDir& directory);
// Ends the Flash sockets' thread, for a process that ends at once (std::exit
// runs the static destructors while the pages, and their sockets, still live).
void stopFlashSockets();

// Qt WebEngine behind the engine interface.
//
// Qt's URL type cannot hold addresses such as "client://loadgame|…" (the "|"
// makes them invalid), and every Qt-side navigation hook sees them mangled or
// not at all. So navigations are observed from inside the page: a script
// injected into every frame at document creation reports each committed
// document's location.href verbatim, intercepts navigations to addresses the
// engine cannot load (reporting their exact text) and reports each finished
// load with the document's title. Reports travel as console messages carrying
// a per-engine secret, from an isolated script world the page cannot reach.
class WebEngineBrowserEngine : public BrowserEngine {
    Q_OBJECT
  public:
    explicit WebEngineBrowserEngine(QWidget* parent);
    ~WebEngineBrowserEngine() override;

    QWidget* view() override;
    void start() override;
    void navigate(const QString& url) override;
    void stop() override;
    void refresh() override;
    QString location() const override;
    bool hasDocument() const override { return !m_life.location().isEmpty(); }
    void runScript(const QString& code) override;
    QString documentTitle() const override { return m_life.title(); }
    void clearBodyBorderWidth() override;
    void setBackgroundColor(const QColor& colour) override;
    qint64 renderProcessId() const override;
    void setPageRole(PageRole role) override;
    void setSiteHosts(const QStringList& deploymentHosts, const QString& gameAddress) override;
    void setFlashSockets(const FlashSockets& sockets) override;
    void exitFullScreen() override;
    void prepareWindowRelease() override;

    // Text of the bridge script for a given secret (exposed for tests).
    static QString bridgeScript(const QString& secret);
    // Whether the engine can load an address itself; others are only reported.
    static bool isLoadable(const QString& url);

  private:
    friend class BridgePage;
    void onPageReport(const QString& json);
    void onRenderProcessEnded(int status, int exitCode);
    // The page's life is decided in `m_life`; these hand it what the engine
    // says and carry out what it decides.
    void handle(PageLife::Event event);
    void carryOut(const PageLife::Action& action);
    void askTopDocument(int load);
    void discard();
    QTimer* timer(PageLife::Timer which) const;
    // Hands the socket bridge what this page's content may reach, and gives
    // the page the player's socket addresses for its next document.
    void updateFlashSockets();

    QString m_secret;
    // Holds the engine's view once started, and shows the page's colour before.
    QPointer<QWidget> m_host;
    // Holds the window ready for the view from the outset (see
    // BrowserView::holdPlaceForEngine).
    QPointer<QWidget> m_sceneStandIn;
    QColor m_background;
    // The page's place in the Flash socket bridge, and what it may reach;
    // it outlives the page, whose content may connect until the page is gone.
    std::unique_ptr<flash::SocketBridge::Page> m_sockets;
    std::unique_ptr<BridgePage> m_page;
    QPointer<QWebEngineView> m_view;
    PageLife m_life;
    QTimer* m_blankWait = nullptr;
    QTimer* m_discardCheck = nullptr;
    // What the engine tells while an action is being carried out (a window
    // answering a report by navigating, the engine waking the page) waits its
    // turn, so the life sees events in the order it decided on them.
    std::deque<PageLife::Event> m_events;
    bool m_handling = false;
    RenderCrashPolicy m_crashPolicy;
    // Answers what the page asks of the desktop; made with the engine, so the
    // window's role and site are known before the page exists.
    WebPlatform* m_platform = nullptr;
    FlashSockets m_flashSockets;
    QString m_socketProxyJson;
};
