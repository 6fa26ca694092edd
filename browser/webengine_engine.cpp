#include "browser/webengine_engine.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickWidget>
#include <QRandomGenerator>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <optional>
#include <string>
#include <utility>

#include "browser/browser_view.h"
#include "browser/flash_player.h"
#include "browser/web_platform.h"
#include "platform/debug_output.h"
#include "platform/free_memory.h"
#include "platform/hand_off_marker.h"

namespace {

// The heap is handed back once the pages have settled after a discard: the
// engine frees a page's parts over the next moments, and the page loaded next
// (the server list, on the way back from a game) takes and frees more.
constexpr int kReleaseMemoryDelayMs = 3000;

void releaseMemoryOnceSettled(bool afterDiscard) {
    static bool pending = false;
    static QTimer* timer = [] {
        auto* t = new QTimer(QCoreApplication::instance());
        t->setSingleShot(true);
        t->setInterval(kReleaseMemoryDelayMs);
        QObject::connect(t, &QTimer::timeout, [] {
            pending = false;
            quorvane::platform::ReleaseFreeMemory();
        });
        return t;
    }();
    pending = pending || afterDiscard;
    if (pending) timer->start();
}

// The schemes the engine loads itself; the page script reports navigations to
// any other address instead of letting the engine fail on them.
const char* const kLoadableSchemes[] = {
    "http:", "https:", "about:", "data:", "blob:", "file:", "javascript:"};

// A string as a script literal.
QString jsonText(const QString& text) {
    const QString wrapped =
        QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    return wrapped.mid(1, wrapped.size() - 2);  // ["…"] → "…"
}

}  // namespace

class BridgePage : public QWebEnginePage {
  public:
    BridgePage(QWebEngineProfile* profile, WebEngineBrowserEngine* engine)
        : QWebEnginePage(profile), m_engine(engine) {}

  protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int,
                                  const QString& source) override {
        if (message.startsWith(m_engine->m_secret)) {
            m_engine->onPageReport(message.mid(m_engine->m_secret.size()));
        } else if (source.startsWith(QLatin1String(flash::kBase))) {
            // The Flash player's own errors (content it cannot play, a panic):
            // the element shows the player's panel, the debug channel the cause.
            const QString error = flash::errorOf(level == ErrorMessageLevel, message);
            if (!error.isEmpty())
                quorvane::platform::OutputDebugString(
                    QStringLiteral("Flash 内容出错：%1").arg(error).toStdU16String());
        }
    }

  private:
    WebEngineBrowserEngine* m_engine;
};

// Tells the engine when a top-level document is asked of the network.
class TopRequestWatcher : public QWebEngineUrlRequestInterceptor {
  public:
    explicit TopRequestWatcher(WebEngineBrowserEngine* engine)
        : QWebEngineUrlRequestInterceptor(engine), m_engine(engine) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame) return;
        // Said on the engine's own thread, whichever thread asks.
        QMetaObject::invokeMethod(m_engine, &BrowserEngine::topRequestStarted,
                                  Qt::QueuedConnection);
    }

  private:
    WebEngineBrowserEngine* m_engine;
};

namespace {

// Switches for the engine, read once when its first profile is made. The
// audio service, which the engine starts in a process of its own for the
// first page that plays sound, otherwise stays for the rest of the evening.
// WebAssembly is compiled a function at a time when first called: the Flash
// player is 14 MB of it and a panel runs a small part, yet compiling all of
// it up front held the content's first frame back by a few hundred
// milliseconds and the compiled code stayed in the renderer. The engine
// takes one script-engine switch only, so one given by the user stands.
// The pages of one site share a render process: the game page then starts in
// the process that showed the server list (blank by then), whose script
// engine has the Flash player's code compiled already, instead of a new one
// that compiles it all again; the game's content drew its first frame in
// about three quarters of the time. Sites stay apart from each other.
void addEngineSwitches() {
    static const char kVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
    QByteArray switches = qgetenv(kVariable);
    if (!switches.contains("--audio-service-quit-timeout-ms"))
        switches += " --audio-service-quit-timeout-ms=2000";
    if (!switches.contains("--js-flags")) switches += " --js-flags=--wasm-lazy-compilation";
    if (!switches.contains("--process-per-site")) switches += " --process-per-site";
    qputenv(kVariable, switches.trimmed());
}

}  // namespace

namespace {

// Whether pages get the Flash player: set once, before the first engine.
bool& flashPlayerInstalled() {
    static bool installed = false;
    return installed;
}

// Carries the content's sockets while the player is installed. Pages hold on
// to it, so it ends with the last of them.
std::shared_ptr<flash::SocketBridge>& socketBridge() {
    static std::shared_ptr<flash::SocketBridge> bridge;
    return bridge;
}

const char kFlashWatchName[] = "quorvane-flash";

}  // namespace

namespace {

// Where the Flash player's files are, once named: the player goes into the
// profile as the profile is made.
std::optional<QString>& flashPlayerDirectory() {
    static std::optional<QString> directory;
    return directory;
}

QPointer<QWebEngineProfile>& profileMade() {
    static QPointer<QWebEngineProfile> profile;
    return profile;
}

void installFlashPlayer(QWebEngineProfile* profile) {
    if (!flashPlayerDirectory()) return;
    flashPlayerInstalled() = flash::install(profile, QDir(*flashPlayerDirectory()));
    if (!flashPlayerInstalled()) return;
    socketBridge() = std::make_shared<flash::SocketBridge>();
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                     [] { socketBridge().reset(); });
}

}  // namespace

void useFlashPlayer(const QDir& directory) {
    flashPlayerDirectory() = directory.path();
    if (profileMade()) installFlashPlayer(profileMade());
}

void stopFlashSockets() {
    if (socketBridge()) socketBridge()->stop();
}

QWebEngineProfile* sharedBrowserProfile() {
    // Made on first use, by the first engine's start: making it starts the
    // whole engine, which held the launcher's window back from the screen
    // by a good part of its start when it was made with the application.
    QPointer<QWebEngineProfile>& profile = profileMade();
    if (!profile) {
        addEngineSwitches();
        profile = new QWebEngineProfile(QStringLiteral("Quorvane"), QCoreApplication::instance());
        profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
        WebPlatform::serveNotifications(profile);
        installFlashPlayer(profile);
    }
    return profile;
}

QString WebEngineBrowserEngine::bridgeScript(const QString& secret) {
    static const char* const kTemplate = R"JS(
(function () {
  var secret = %1;
  var marker = %2;
  function report(kind, url, title) {
    console.debug(secret + JSON.stringify({kind: kind, url: String(url), top: window === window.top,
                                           title: title === undefined ? '' : String(title)}));
  }
  var schemes = %3;
  function loadable(url) {
    var lower = String(url).toLowerCase();
    return schemes.some(function (scheme) { return lower.indexOf(scheme) === 0; });
  }
  report('commit', location.href);
  if (window.navigation) {
    navigation.addEventListener('navigate', function (e) {
      var url = e.destination.url;
      if (url.indexOf(marker) >= 0 && !loadable(url)) {
        if (e.cancelable) e.preventDefault();
        report('commit', url);
      }
    });
  }
  // A frame whose address the engine cannot load never gets a document of its
  // own, so its address is read from the element.
  var seen = new WeakMap();
  function checkFrame(el) {
    var src = el.getAttribute('src');
    if (src && src.indexOf(marker) >= 0 && !loadable(src) && seen.get(el) !== src) {
      seen.set(el, src);
      report('commit', src);
    }
  }
  function scan(node) {
    if (node.nodeType !== 1) return;
    if (node.tagName === 'IFRAME' || node.tagName === 'FRAME') checkFrame(node);
    if (node.querySelectorAll) node.querySelectorAll('iframe,frame').forEach(checkFrame);
  }
  new MutationObserver(function (mutations) {
    mutations.forEach(function (m) {
      if (m.type === 'attributes') checkFrame(m.target);
      else m.addedNodes.forEach(scan);
    });
  }).observe(document, {subtree: true, childList: true, attributes: true, attributeFilter: ['src']});
  window.addEventListener('load', function () { report('load', location.href, document.title); });
})();
)JS";
    QJsonArray schemes;
    for (const char* scheme : kLoadableSchemes) schemes.append(QString::fromLatin1(scheme));
    return QString::fromUtf8(kTemplate).arg(
        jsonText(secret),
        jsonText(QString::fromLatin1(kHandOffMarkerSearch.data(),
                                     static_cast<int>(kHandOffMarkerSearch.size()))),
        QString::fromUtf8(QJsonDocument(schemes).toJson(QJsonDocument::Compact)));
}

bool WebEngineBrowserEngine::isLoadable(const QString& url) {
    for (const char* scheme : kLoadableSchemes)
        if (url.startsWith(QLatin1String(scheme), Qt::CaseInsensitive)) return true;
    return false;
}

WebEngineBrowserEngine::WebEngineBrowserEngine(QWidget* parent)
    : m_secret(QStringLiteral("\x01qv%1:")
                   .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'))),
      m_host(new QWidget(parent)),
      m_platform(new WebPlatform(this)) {
    connect(m_platform, &WebPlatform::fullScreenRequested, this,
            &BrowserEngine::fullScreenRequested);
    connect(m_platform, &WebPlatform::notificationRequested, this,
            &BrowserEngine::notificationRequested);
    connect(m_platform, &WebPlatform::downloadEnded, this, &BrowserEngine::downloadEnded);
    using Kind = PageLife::Event::Kind;
    m_blankWait = new QTimer(this);
    m_blankWait->setSingleShot(true);
    connect(m_blankWait, &QTimer::timeout, this, [this] { handle({Kind::BlankWaitOver}); });
    m_discardCheck = new QTimer(this);
    m_discardCheck->setSingleShot(true);
    connect(m_discardCheck, &QTimer::timeout, this, [this] {
        PageLife::Event due{Kind::DiscardCheckDue};
        due.visible = m_page && m_page->isVisible();
        handle(due);
    });
    m_host->setAutoFillBackground(true);
    // The view comes when the engine starts, into a window that may be on
    // the screen by then.
    m_sceneStandIn = BrowserView::holdPlaceForEngine(m_host);
    auto* layout = new QVBoxLayout(m_host);
    layout->setContentsMargins(0, 0, 0, 0);
}

void WebEngineBrowserEngine::start() {
    if (m_page) return;
    m_page = std::make_unique<BridgePage>(sharedBrowserProfile(), this);
    QWebEngineScript bridge;
    bridge.setName(QStringLiteral("quorvane-bridge"));
    bridge.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bridge.setWorldId(QWebEngineScript::ApplicationWorld);
    bridge.setRunsOnSubFrames(true);
    bridge.setSourceCode(bridgeScript(m_secret));
    m_page->scripts().insert(bridge);
    if (flashPlayerInstalled() && socketBridge()) {
        m_sockets = socketBridge()->addPage();
        connect(m_page.get(), &QWebEnginePage::urlChanged, this,
                [this](const QUrl& url) { m_sockets->setAddress(url); });
    }
    updateFlashSockets();
    m_page->setUrlRequestInterceptor(new TopRequestWatcher(this));
    if (m_background.isValid()) m_page->setBackgroundColor(m_background);

    m_view = new QWebEngineView(m_host);
    m_view->setPage(m_page.get());
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_host->layout()->addWidget(m_view);
    m_platform->attach(m_page.get(), m_view);
    const bool hadFocus = m_host->hasFocus();
    m_host->setFocusProxy(m_view);
    if (hadFocus) m_view->setFocus(Qt::OtherFocusReason);

    using Kind = PageLife::Event::Kind;
    connect(m_page.get(), &QWebEnginePage::loadStarted, this, [this] {
        // The document the content lived in is going: so are its sockets.
        if (m_sockets) m_sockets->closeSockets();
        handle({Kind::LoadStarted});
    });
    connect(m_page.get(), &QWebEnginePage::loadFinished, this, [this](bool ok) {
        releaseMemoryOnceSettled(false);
        PageLife::Event finished{Kind::LoadFinished};
        finished.ok = ok;
        handle(finished);
        emit loadEnded();
    });
    connect(m_page.get(), &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                onRenderProcessEnded(static_cast<int>(status), exitCode);
            });
    connect(m_page.get(), &QWebEnginePage::lifecycleStateChanged, this,
            [this](QWebEnginePage::LifecycleState state) {
                if (state == QWebEnginePage::LifecycleState::Active) handle({Kind::Woken});
            });
    connect(m_page.get(), &QWebEnginePage::visibleChanged, this, [this](bool visible) {
        if (!visible) handle({Kind::Hidden});
    });
    handle({Kind::Started});
}

void WebEngineBrowserEngine::handle(PageLife::Event event) {
    m_events.push_back(std::move(event));
    if (m_handling) return;
    m_handling = true;
    while (!m_events.empty()) {
        const PageLife::Event next = std::move(m_events.front());
        m_events.pop_front();
        for (const PageLife::Action& action : m_life.handle(next)) carryOut(action);
    }
    m_handling = false;
}

QTimer* WebEngineBrowserEngine::timer(PageLife::Timer which) const {
    return which == PageLife::Timer::BlankWait ? m_blankWait : m_discardCheck;
}

void WebEngineBrowserEngine::carryOut(const PageLife::Action& action) {
    using Kind = PageLife::Action::Kind;
    switch (action.kind) {
        case Kind::Load:
            m_platform->pageLeft();
            m_page->setUrl(QUrl(action.url));
            break;
        case Kind::Wake:
            m_platform->pageLeft();
            m_page->setLifecycleState(QWebEnginePage::LifecycleState::Active);
            break;
        case Kind::Discard:
            discard();
            break;
        case Kind::EngineStop:
            m_page->triggerAction(QWebEnginePage::Stop);
            break;
        case Kind::EngineReload:
            m_platform->pageLeft();
            m_page->triggerAction(QWebEnginePage::Reload);
            break;
        case Kind::AskTopDocument:
            askTopDocument(action.load);
            break;
        case Kind::LeavePage:
            m_platform->pageLeft();
            break;
        case Kind::ReportNavigation:
            emit navigationCompleted(action.url);
            break;
        case Kind::ReportDocument:
            emit documentCompleted(action.url);
            break;
        case Kind::ArmTimer:
            timer(action.timer)->start(action.ms);
            break;
        case Kind::CancelTimer:
            timer(action.timer)->stop();
            break;
        case Kind::ReportBlankTimeout:
            quorvane::platform::OutputDebugString(
                QStringLiteral("空白页 %1 ms 内没有完成，照常打开：%2")
                    .arg(QString::number(PageLife::kBlankPageWaitMs), action.url)
                    .toStdU16String());
            break;
    }
}

void WebEngineBrowserEngine::discard() {
    // The page's old drawing parts go a moment after the discard and draw
    // through the window until then: the window hears of the discard once
    // they are gone, and only while the page is still discarded.
    auto parts = std::make_shared<int>(0);
    const auto told = [this, parts] {
        if (--*parts == 0 && m_life.state() == PageLife::State::Discarded) emit pageDiscarded();
    };
    ++*parts;
    for (QQuickWidget* part : m_view->findChildren<QQuickWidget*>()) {
        ++*parts;
        connect(part, &QObject::destroyed, this, told);
    }
    m_page->setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
    if (m_sockets) m_sockets->closeSockets();
    told();
    releaseMemoryOnceSettled(true);
}

WebEngineBrowserEngine::~WebEngineBrowserEngine() {
    delete m_view.data();  // the view must go before the page it shows
}

QWidget* WebEngineBrowserEngine::view() {
    return m_host;
}

void WebEngineBrowserEngine::navigate(const QString& url) {
    if (!isLoadable(url)) {
        // The engine cannot load it (a hand-off address, say): complete it as a
        // navigation that went nowhere, on the next turn of the loop like any
        // real completion.
        QTimer::singleShot(0, this, [this, url] { emit navigationCompleted(url); });
        return;
    }
    PageLife::Event navigation{PageLife::Event::Kind::Navigate};
    navigation.url = url;
    handle(navigation);
}

void WebEngineBrowserEngine::stop() {
    handle({PageLife::Event::Kind::Stop});
}

// The bridge script never sees the load event of a blank document, and the
// engine may tell of the finished load before the page has told of its
// commit. So the top document is asked what it is once the engine is done.
void WebEngineBrowserEngine::askTopDocument(int load) {
    m_page->runJavaScript(
        QStringLiteral("[location.href, document.title]"), QWebEngineScript::ApplicationWorld,
        [self = QPointer<WebEngineBrowserEngine>(this), load](const QVariant& answer) {
            const QVariantList fields = answer.toList();
            if (!self || fields.size() != 2) return;
            PageLife::Event answered{PageLife::Event::Kind::Answered};
            answered.url = fields[0].toString();
            answered.title = fields[1].toString();
            answered.load = load;
            if (isLoadable(answered.url)) self->handle(answered);
        });
}

void WebEngineBrowserEngine::onRenderProcessEnded(int status, int exitCode) {
    if (m_sockets) m_sockets->closeSockets();
    if (status == QWebEnginePage::NormalTerminationStatus) return;
    const bool reload = m_crashPolicy.shouldReload(RenderCrashPolicy::Clock::now());
    const QString notice =
        QStringLiteral("页面渲染进程异常结束：%1 (status %2, exit code %3), %4")
            .arg(location(), QString::number(status), QString::number(exitCode),
                 reload
                     ? QStringLiteral("reloading")
                     : QStringLiteral("not reloaded: the last reload was less than a minute ago"));
    quorvane::platform::OutputDebugString(notice.toStdU16String());
    if (reload) handle({PageLife::Event::Kind::Reload});
}

void WebEngineBrowserEngine::setBackgroundColor(const QColor& colour) {
    m_background = colour;
    QPalette palette = m_host->palette();
    palette.setColor(QPalette::Window, colour);
    m_host->setPalette(palette);
    if (m_page) m_page->setBackgroundColor(colour);
}

qint64 WebEngineBrowserEngine::renderProcessId() const {
    return m_page ? m_page->renderProcessPid() : 0;
}

void WebEngineBrowserEngine::refresh() {
    handle({PageLife::Event::Kind::Reload});
}

void WebEngineBrowserEngine::setPageRole(PageRole role) {
    m_platform->setRole(role);
}

void WebEngineBrowserEngine::setSiteHosts(const QStringList& deploymentHosts,
                                          const QString& gameAddress) {
    m_platform->setSiteHosts(deploymentHosts, gameAddress);
    updateFlashSockets();
}

void WebEngineBrowserEngine::setFlashSockets(const FlashSockets& sockets) {
    m_flashSockets = sockets;
    updateFlashSockets();
}

void WebEngineBrowserEngine::updateFlashSockets() {
    if (!m_page || !flashPlayerInstalled()) return;
    QList<QPair<QString, quint16>> targets;
    quorvane::command::SocketRules rules;
    rules.command_first_port = m_flashSockets.commandFirstPort;
    rules.command_port = m_flashSockets.commandPort;
    if (rules.command_first_port != 0)
        for (const char* loopback : {"127.0.0.1", "localhost"})
            targets.append({QString::fromLatin1(loopback), rules.command_first_port});
    for (const QString& host : m_platform->site().hosts()) {
        rules.site_hosts.push_back(host.toStdString());
        for (quint16 port : m_flashSockets.gameServerPorts) targets.append({host, port});
    }
    QString json = QStringLiteral("[]");
    if (m_sockets) {
        m_sockets->setRules(rules);
        json = m_sockets->socketProxyJson(targets);
    }
    // The script is read at each document's creation: a change of targets
    // reaches the page's next document.
    if (json == m_socketProxyJson) return;
    m_socketProxyJson = json;
    QWebEngineScriptCollection& scripts = m_page->scripts();
    for (const QWebEngineScript& old : scripts.find(QString::fromLatin1(kFlashWatchName)))
        scripts.remove(old);
    QWebEngineScript flashWatch;
    flashWatch.setName(QString::fromLatin1(kFlashWatchName));
    flashWatch.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // The player replaces the page's own elements, so it lives in the
    // page's world.
    flashWatch.setWorldId(QWebEngineScript::MainWorld);
    flashWatch.setRunsOnSubFrames(true);
    flashWatch.setSourceCode(flash::detectorScript(QString::fromLatin1(flash::kBase), json));
    scripts.insert(flashWatch);
}

void WebEngineBrowserEngine::exitFullScreen() {
    m_platform->exitFullScreen();
}

void WebEngineBrowserEngine::prepareWindowRelease() {
    // The stand-in holds the window's drawing context and must go while that
    // still exists. A new one, which has drawn nothing yet, makes the window
    // come back ready for the page's view, as at the outset.
    delete m_sceneStandIn.data();
    m_sceneStandIn = BrowserView::holdPlaceForEngine(m_host);
}

QString WebEngineBrowserEngine::location() const {
    if (!m_life.location().isEmpty() || !m_page) return m_life.location();
    return m_page->url().toString();
}

// Scripts need a document, which only a started engine has.
void WebEngineBrowserEngine::runScript(const QString& code) {
    if (m_page) m_page->runJavaScript(code);
}

void WebEngineBrowserEngine::clearBodyBorderWidth() {
    if (!m_page) return;
    m_page->runJavaScript(QStringLiteral(
        "if (document.body && document.body.style) document.body.style.borderWidth = '';"));
}

void WebEngineBrowserEngine::onPageReport(const QString& json) {
    const QJsonObject report = QJsonDocument::fromJson(json.toUtf8()).object();
    const QString kind = report.value(QStringLiteral("kind")).toString();
    const QString url = report.value(QStringLiteral("url")).toString();
    // Frames and addresses the engine does not load are no part of the
    // page's life; the window hears of them as they are.
    const bool top = report.value(QStringLiteral("top")).toBool();
    if (kind == QLatin1String("commit")) {
        if (!top || !isLoadable(url)) return emit navigationCompleted(url);
        PageLife::Event committed{PageLife::Event::Kind::Committed};
        committed.url = url;
        handle(committed);
    } else if (kind == QLatin1String("load")) {
        if (!top) return emit documentCompleted(url);
        PageLife::Event loaded{PageLife::Event::Kind::PageLoaded};
        loaded.url = url;
        loaded.title = report.value(QStringLiteral("title")).toString();
        handle(loaded);
    }
}
