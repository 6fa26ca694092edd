#include "launcher/launcher_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QScreen>
#include <utility>

#include "browser/engine_module.h"
#include "launcher/hand_off.h"
#include "platform/code_page.h"
#include "platform/desktop_shortcut.h"
#include "platform/shell_open.h"
#include "widgets/layout.h"
#include "widgets/window_system.h"

namespace {

namespace pictures = quorvane::pictures;
using quorvane::widgets::ButtonPlace;
using quorvane::widgets::PicturePlace;

constexpr QSize kWindowSize(1127, 621);
// Where the page shows: the artwork's panel for the server list.
constexpr QRect kBrowserArea(486, 195, 605, 365);
// The loading page's colour, which the browser area shows until the first
// page paints, never a white flash.
constexpr QColor kLoadingColour(0x0e, 0x09, 0x05);
constexpr QColor kLoadingNoteColour(0xcc, 0xcc, 0xcc);
// The page's plug-in content talks to the launcher for its first minute only.
constexpr int kCommandServerLifeMs = 60 * 1000;

const PicturePlace kArtwork{"Image1", pictures::kLauncherBackground,
                            QRect(QPoint(0, 0), kWindowSize)};
const PicturePlace kAdvisory{"Image2", pictures::kLauncherAdvisory, QRect(600, 573, 339, 37)};
// The version's box reaches the window's corner, wider and taller than its
// text, which sits at the box's top-left.
constexpr QRect kVersionBox(1014, 602, 113, 19);

// The debug launcher's address box starts with a sample hand-off address.
constexpr QRect kAddressBoxPlace(128, 587, 329, 21);
constexpr QRect kGoButtonPlace(471, 585, 75, 25);

}  // namespace

// Each button sits in a panel of its own, as the old layout had it.
const std::initializer_list<ButtonPlace<LauncherWindow>>& LauncherWindow::buttons() {
    static const std::initializer_list<ButtonPlace<LauncherWindow>> table = {
        {kOfficialSiteLink, "Panel1", pictures::kLauncherLinkOfficialSite, QRect(490, 204, 128, 35),
         &LauncherWindow::onOfficialSiteClicked},
        {kTopUpLink, "Panel2", pictures::kLauncherLinkTopUp, QRect(620, 204, 128, 35),
         &LauncherWindow::onTopUpClicked},
        {kServiceLink, "Panel3", pictures::kLauncherLinkService, QRect(750, 204, 128, 35),
         &LauncherWindow::onServiceClicked},
        {kGameCentreLink, "Panel4", pictures::kLauncherLinkGameCentre, QRect(880, 204, 128, 35),
         &LauncherWindow::onGameCentreClicked},
        {kCloseButton, "Panel5", pictures::kLauncherClose, QRect(1064, 143, 31, 33),
         &LauncherWindow::onCloseClicked},
        {kMinimiseButton, "Panel7", pictures::kLauncherMinimise, QRect(1020, 143, 31, 33),
         &LauncherWindow::onMinimiseClicked},
        {kClearCacheButton, "Panel8", pictures::kLauncherClearCache, QRect(1002, 570, 88, 21),
         &LauncherWindow::onClearCacheClicked},
    };
    return table;
}

namespace {

std::string ansiOf(const QString& text) {
    return quorvane::platform::ToAnsi(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
}

// The first page the player sees, drawn by the window rather than by the
// engine: the engine shows no page, not even a blank one, before its render
// process runs, and the start page's request would wait for that. It looks
// as the engine drew the blank page the note was written into: the engine's
// standard font (serif) at its default size, no scroll bars, and the page's
// margin above the note, as a page written by script has no doctype and such
// a page drops a paragraph's margin at its top.
QLabel* makeLoadingPage(QWidget* area) {
    auto* page = new QLabel(QStringLiteral("loading\u2026\u2026"), area);
    page->setObjectName(QLatin1String(LauncherWindow::kLoadingPage));
    page->setGeometry(area->rect());
    QFont font;
    font.setStyleHint(QFont::Serif);
    font.setFamily(font.defaultFamily());
    font.setPixelSize(16);
    page->setFont(font);
    QPalette colours = page->palette();
    colours.setColor(QPalette::Window, kLoadingColour);
    colours.setColor(QPalette::WindowText, kLoadingNoteColour);
    page->setPalette(colours);
    page->setAutoFillBackground(true);
    page->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The engine puts half the font's leading above the text of a line.
    page->setContentsMargins(0, 8 + QFontMetrics(font).leading() / 2, 0, 0);
    // Made after the window may have shown: it shows as one made before.
    page->show();
    return page;
}

// Navigations asked for by the command server's workers: carried out on the
// GUI thread, never waited for.
class LauncherCommandActions : public quorvane::command::CommandActions {
  public:
    explicit LauncherCommandActions(BrowserView* browser) : m_browser(browser) {}
    void Navigate(std::u16string address) override {
        QMetaObject::invokeMethod(
            m_browser,
            [browser = m_browser, address = QString::fromStdU16String(address)] {
                browser->navigate(address);
            },
            Qt::QueuedConnection);
    }
    void ShowTip(std::u16string, std::u16string, std::int32_t) override {}

  private:
    BrowserView* m_browser;
};

}  // namespace

LauncherWindow::LauncherWindow(ApplicationServices& services, BrowserEngineFactory engineFactory,
                               std::int32_t platformId, Showing showing)
    : m_services(services), m_platformId(platformId), m_realEngine(!engineFactory) {
    using namespace quorvane::widgets;
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Quorvane"));
    setWindowFlag(Qt::FramelessWindowHint);
    setFixedSize(kWindowSize);
    // The window's own colour is black, which the colour key makes
    // see-through: only the artwork's outline remains of the window.
    paintBackground(this, Qt::black);
    setFont(makeFont({"Tahoma", "DejaVu Sans"}, 11));

    // What the window is made with comes before it can show: the engine's
    // view needs a window made for its drawing from the outset, and the
    // colour key may make the window translucent. The engine itself comes
    // after: a real one loads the engine's libraries first.
    QWidget* browserArea = quorvane::widgets::makePanel(this, "Panel6", kBrowserArea);
    QWidget* placeHolder = m_realEngine ? BrowserView::holdPlaceForEngine(browserArea) : nullptr;
    new quorvane::widgets::ColourKeyShape(this, Qt::black, {browserArea});
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    if (showing == Showing::kAtOnce) show();
    createBrowser(browserArea, std::move(engineFactory));
    delete placeHolder;
    createPictures();
    createDebugControls();
    createButtons();
    // Stacked as the old layout made it, over everything else: the page
    // covers the link buttons.
    m_browser->parentWidget()->raise();
    createCommandServer();
    createFrame();
    startUp();
    // Children made once the window shows stay hidden unless shown, where
    // those made before show with the window: all but the hidden ones.
    if (isVisible()) {
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!child->testAttribute(Qt::WA_WState_ExplicitShowHide)) child->show();
    }
}

LauncherWindow::~LauncherWindow() {
    // Workers must be gone before the actions they call into.
    m_commandServer->Stop();
}

void LauncherWindow::createPictures() {
    using namespace quorvane::widgets;
    m_artwork = makeImage(this, kArtwork);
    m_versionLabel = makeLabel(this, "Label1", QStringLiteral(QUORVANE_VERSION_TEXT), kVersionBox,
                               makeFont({"Tahoma", "DejaVu Sans"}, 11), QColor(128, 128, 128));
    m_advisory = makeImage(this, kAdvisory);
}

void LauncherWindow::createDebugControls() {
    m_addressBox = new QLineEdit(this);
    m_addressBox->setObjectName(QLatin1String(kAddressBox));
    m_addressBox->setGeometry(kAddressBoxPlace);
    m_addressBox->setText(
        QStringLiteral("client://loadgame|http://%1/game.html?server=1&name=%E9%9D%92%E9%BE%99")
            .arg(QString::fromLatin1(deployment::kPortalHost)));
    m_goButton = new QPushButton(QStringLiteral("GO"), this);
    m_goButton->setObjectName(QLatin1String(kGoButton));
    m_goButton->setGeometry(kGoButtonPlace);
    connect(m_goButton, &QPushButton::clicked, this, &LauncherWindow::onGoClicked);
    setTabOrder(m_addressBox, m_goButton);
}

void LauncherWindow::createButtons() {
    quorvane::widgets::makeButtons(this, this, buttons());
}

void LauncherWindow::createBrowser(QWidget* panel, BrowserEngineFactory engineFactory) {
    m_browser = new BrowserView(panel, engineFactory ? engineFactory(panel) : nullptr);
    m_browser->setObjectName(QLatin1String(kBrowser));
    m_browser->setGeometry(panel->rect());
    // Made after the window may have shown: it shows as one made before.
    m_browser->show();
    m_browser->setBackgroundColor(kLoadingColour);
    m_browser->setPageRole(PageRole::Launcher);
    m_browser->setSiteHosts(deploymentHosts());
    // The page holds the keyboard from the start, so the player can type
    // into the server list without clicking it first.
    m_browser->setFocus();
    // Over the browser until the engine's first load ends, loaded or failed.
    // Taken away as soon as a page committed, it had the window composed anew
    // while the start page loaded, on the thread that also serves the page
    // the Flash player's files, and the page's load event came later because
    // of it. A page that commits and then loads for long shows after a while.
    m_loadingPage = makeLoadingPage(panel);
    m_loadingPageDeadline.setSingleShot(true);
    m_loadingPageDeadline.setInterval(kLoadingPageHoldMs);
    connect(&m_loadingPageDeadline, &QTimer::timeout, this, &LauncherWindow::liftLoadingPage);
    connect(m_browser, &BrowserView::loadEnded, this, &LauncherWindow::liftLoadingPage);
    connect(m_browser, &BrowserView::navigationCompleted, this,
            &LauncherWindow::onNavigationCompleted);
    // Each new page gets the keyboard, unless the player is typing an address
    // into the debug launcher's box.
    connect(m_browser, &BrowserView::documentCompleted, this, [this](const QString& url) {
        if (!m_addressBox->hasFocus() && !m_goButton->hasFocus()) m_browser->focusPage();
        emit pageLoaded(url);
    });
    connect(m_browser, &BrowserView::windowReleasable, this, [this] { destroy(); });
}

void LauncherWindow::createCommandServer() {
    m_commandActions = std::make_unique<LauncherCommandActions>(m_browser);
    m_commandServer = std::make_unique<quorvane::command::CommandServer>(
        quorvane::command::ServerKind::kLauncher, m_commandPort, *m_commandActions);
    m_serverTimer = new QTimer(this);
    m_serverTimer->setObjectName(QLatin1String(kServerTimer));
    m_serverTimer->setInterval(kCommandServerLifeMs);
    connect(m_serverTimer, &QTimer::timeout, this, &LauncherWindow::onServerTimeout);
    m_serverTimer->start();
}

void LauncherWindow::createFrame() {
    using namespace quorvane::widgets;
    m_keyFilter = new LauncherKeyFilter(m_browser, this);
    // The artwork, the advisory and the version label have no window of their
    // own: they are the launcher's surface, which drags the window.
    auto* frame = new FramelessFrame(this, &launcherHitTest);
    frame->addSurface(m_artwork);
    frame->addSurface(m_versionLabel);
    frame->addSurface(m_advisory);
}

void LauncherWindow::startUp() {
    m_services.setInputFilter(m_keyFilter);
    // The loading page is the first blank page, and the browser carries out
    // what follows once it has started (startBrowser).
    m_addressBox->hide();
    m_goButton->hide();
    loadStartPage();
    quorvane::platform::PlaceDesktopShortcut();
    startCommandServer();
}

QList<quint16> LauncherWindow::gameServerPorts() {
    QList<quint16> ports;
    for (const QString& port : QString::fromLatin1(deployment::kGameSocketPorts)
                                   .split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const uint value = port.trimmed().toUInt(&ok);
        if (ok && value > 0 && value <= 65535) ports << quint16(value);
    }
    return ports;
}

QStringList LauncherWindow::deploymentHosts() {
    return {QString::fromLatin1(deployment::kStartPageHost),
            QString::fromLatin1(deployment::kPortalHost),
            QString::fromLatin1(deployment::kLinkHost)};
}

void LauncherWindow::startBrowser() {
    // The cache learns of cookies from the moment it exists, so it comes
    // before the engine loads anything.
    if (m_realEngine && !m_urlCache) {
        auto cache = EngineModule::get().makeProfileCache();
        m_profileCache = cache.get();
        connect(m_profileCache, &ProfileCache::clearFinished, this,
                &LauncherWindow::onCacheClearFinished);
        m_urlCache = std::move(cache);
    }
    m_browser->startEngine();
}

void LauncherWindow::setUrlCache(std::unique_ptr<quorvane::platform::UrlCache> cache) {
    m_profileCache = nullptr;
    m_urlCache = std::move(cache);
}

std::uint16_t LauncherWindow::commandPort() const {
    return m_commandServer->Active() ? m_commandServer->ListeningPort() : 0;
}

void LauncherWindow::shareCommandServer() {
    m_browser->setFlashSockets(
        {quorvane::command::kLauncherFirstPort, commandPort(), gameServerPorts()});
}

void LauncherWindow::startCommandServer() {
    m_commandServer->Start();
    shareCommandServer();
    m_addressBox->setText(
        QString::fromStdU16String(std::u16string(quorvane::command::kServerStartText)));
}

void LauncherWindow::stopCommandServer() {
    m_commandServer->Stop();
    shareCommandServer();
}

void LauncherWindow::onServerTimeout() {
    stopCommandServer();
    m_serverTimer->stop();
}

void LauncherWindow::openLinkPage(LinkPage type) {
    ShellOpen(QString::fromStdString(
        buildLinkPageUrl(deployment::kLinkHost, m_platformId, type, m_random.draw())));
}

void LauncherWindow::onOfficialSiteClicked() {
    openLinkPage(LinkPage::OfficialSite);
}

void LauncherWindow::onTopUpClicked() {
    openLinkPage(LinkPage::TopUp);
}

void LauncherWindow::onServiceClicked() {
    openLinkPage(LinkPage::CustomerService);
}

void LauncherWindow::onGameCentreClicked() {
    openLinkPage(LinkPage::GameCentre);
}

void LauncherWindow::onMinimiseClicked() {
    quorvane::widgets::minimiseWindow(this);
}

void LauncherWindow::onCloseClicked() {
    m_serverTimer->stop();
    stopCommandServer();
    close();
}

void LauncherWindow::onClearCacheClicked() {
    // A clear goes on after its click; a second one would only restart the
    // engine's network once more while the first puts the cookies back.
    if (cacheClearRunning()) return;
    if (!m_services.askYesNo(this, QStringLiteral("确定要清除浏览器缓存？"),
                             QStringLiteral("确认")))
        return;
    setCursor(Qt::WaitCursor);
    if (m_urlCache) quorvane::platform::ClearUrlCache(*m_urlCache);
    if (!cacheClearRunning()) unsetCursor();
}

bool LauncherWindow::cacheClearRunning() const {
    return m_profileCache && m_profileCache->isClearing();
}

void LauncherWindow::onCacheClearFinished() {
    unsetCursor();
    if (auto gameUrl = std::exchange(m_deferredHandOff, std::nullopt)) handOff(*gameUrl);
}

void LauncherWindow::loadStartPage() {
    if (m_platformId == 0) {
        // Until the engine is sent somewhere, the loading page is the blank page.
        if (m_browserSentSomewhere) navigateBrowser(QStringLiteral("about:blank"));
        m_addressBox->show();
        m_goButton->show();
        return;
    }
    m_random.seed(static_cast<std::uint32_t>(QDateTime::currentSecsSinceEpoch()));
    const int ver = m_random.draw();
    navigateBrowser(
        QString::fromStdString(buildStartPageUrl(deployment::kStartPageHost, m_platformId, ver)));
}

void LauncherWindow::liftLoadingPage() {
    m_loadingPageDeadline.stop();
    delete std::exchange(m_loadingPage, nullptr);
}

void LauncherWindow::onNavigationCompleted(const QString& completedUrl) {
    if (m_loadingPage && !m_loadingPageDeadline.isActive()) m_loadingPageDeadline.start();
    const QString url = QString::fromStdU16String(withLiteralHandOffMarker(std::u16string_view(
        reinterpret_cast<const char16_t*>(completedUrl.utf16()), completedUrl.size())));
    const std::string ansiUrl = ansiOf(url);
    const CompletionDecision decision =
        classifyCompletion(ansiUrl, SiteHosts{deployment::kStartPageHost, deployment::kPortalHost});

    switch (decision.action) {
        case CompletionAction::HandOffCut:
            // The cut was made on the ANSI form; the game window gets the
            // characters it left in UTF-16, those the code page lacks included.
            handOff(QString::fromStdU16String(dropAnsiBytes(
                std::u16string_view(reinterpret_cast<const char16_t*>(url.utf16()), url.size()),
                ansiUrl.size() - decision.gameUrl.size())));
            break;
        case CompletionAction::HandOffWhole:
            handOff(url);
            break;
        case CompletionAction::StatusOnly:
            break;
    }
    m_addressBox->setText(m_browser->location());
}

void LauncherWindow::handOff(const QString& gameUrl) {
    // While the cache is cleared the engine's network restarts and the login
    // cookies are put back: the game's first requests would go out without
    // them, so the hand-off waits for the clear.
    if (cacheClearRunning()) {
        m_deferredHandOff = gameUrl;
        return;
    }
    stopCommandServer();
    navigateBrowser(QStringLiteral("about:blank"));
    m_browser->stop();
    hide();
    emit gameRequested(gameUrl);
}

void LauncherWindow::onGoClicked() {
    navigateBrowser(m_addressBox->text());
}

void LauncherWindow::navigateBrowser(const QString& url) {
    m_browserSentSomewhere = true;
    m_browser->navigate(url);
}

void LauncherWindow::closeEvent(QCloseEvent* event) {
    // The launcher is the main window: closing it ends the application.
    QWidget::closeEvent(event);
    if (event->isAccepted()) QApplication::quit();
}
