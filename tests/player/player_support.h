#pragma once

// What the player suites do as a player would: keys and clicks through the
// window system (XTest, by xdotool) to whatever has the focus, and pictures
// of the screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "browser/browser_view.h"
#include "command/loopback_client.h"
#include "command/protocol.h"
#include "tests/support/controls.h"
#include "tests/support/demo_site.h"
#include "tests/support/real_windows_fixture.h"
#include "tests/support/wait.h"

inline QString Shell(const QString& command) {
    QProcess process;
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Keys typed through the window system into whatever window has the focus.
inline void PressKeys(const QString& keys) {
    Shell(QStringLiteral("xdotool key --delay 80 ") + keys);
}

// For input that takes a while, such as a drag: the windows go on handling
// events while the command runs, as they do for a player.
inline void ShellWhileRunning(const QString& command) {
    QProcess process;
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    WaitFor([&] { return process.state() == QProcess::NotRunning; }, 20000);
}

// A point of the window system's screen: the toolkit's coordinates times the
// scale the desktop runs at.
inline QPoint OnScreen(const QPoint& logical) {
    return logical * qApp->devicePixelRatio();
}

// Clicks at a point in the toolkit's coordinates; `button` 1 is the left
// button, 2 the middle one.
inline void ClickAt(const QPoint& logical, int times = 1, int button = 1) {
    const QPoint at = OnScreen(logical);
    Shell(QStringLiteral("xdotool mousemove --sync %1 %2 click --repeat %3 --delay 80 %4")
              .arg(at.x())
              .arg(at.y())
              .arg(times)
              .arg(button));
}

inline void ClickOn(QWidget* widget, int times = 1) {
    ClickAt(widget->mapToGlobal(widget->rect().center()), times);
}

// The page's plug-in content sends the launcher somewhere, as "jumpto" does.
inline void JumpTo(const std::u16string& address) {
    quorvane::command::LoopbackClient(quorvane::command::kLauncherFirstPort)
        .Send(quorvane::command::EncodeCommandText(u"jumpto 123456789012345678" + address));
}

inline void Screenshot(const QString& name) {
    Shell(QStringLiteral("mkdir -p shots && import -window root shots/%1.png").arg(name));
}

// Lets the windows run for a while, as time passes for a player: only for
// what nothing shows, such as an event that must not come. Each call says
// what it is that cannot be seen.
inline void Play(int ms) {
    WaitFor([] { return false; }, ms);
}

// A window's outer rectangle as the X server has it.
inline QRect XGeometry(WId window) {
    const QString shell = Shell(QStringLiteral("xdotool getwindowgeometry --shell %1").arg(window));
    const auto value = [&](const char* name) {
        return QRegularExpression(QStringLiteral("%1=(-?\\d+)").arg(QLatin1String(name)))
            .match(shell)
            .captured(1)
            .toInt();
    };
    return QRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
}

// The window system has made the window active: keys go to it.
inline bool IsActive(const QWidget* window) {
    return Shell(QStringLiteral("xdotool getactivewindow")) == QString::number(window->winId());
}

// The window system has the window where the toolkit has it, so a click at a
// point the toolkit works out lands where it is meant to.
inline bool PlacedAsTheToolkitHasIt(const QWidget* window) {
    return XGeometry(window->winId()).topLeft() == OnScreen(window->geometry().topLeft());
}

// Whether the page (game, compose) has the keyboard, by the latest of the
// focus reports of its latest life.
inline bool PageHasKeyboard(DemoSite& site, const QString& page) {
    auto told = QRegularExpression(QStringLiteral("GET /log/focus\\?page=%1\\S*&has=(\\d)&n=(\\d+)"
                                                  "&since=(\\d+) ")
                                       .arg(page))
                    .globalMatch(site.Log());
    std::pair<qint64, int> latest{-1, -1};
    bool has = false;
    while (told.hasNext()) {
        const auto line = told.next();
        const std::pair<qint64, int> at{line.captured(3).toLongLong(), line.captured(2).toInt()};
        if (at > latest) {
            latest = at;
            has = line.captured(1) == QLatin1String("1");
        }
    }
    return has;
}

// How many times the server list has drawn itself ready for clicks.
inline int ListsDrawn(DemoSite& site) {
    return site.Count(QStringLiteral("GET /log/drawn\\?page=serverlist&"));
}

// Waits until the server list has drawn itself more than `drawnBefore` times
// and clicks the entry where the page last said it is.
inline void EnterServer(DemoSite& site, LauncherWindow* launcher, const QString& entry,
                        int drawnBefore = 0) {
    ASSERT_TRUE(WaitFor([&] { return ListsDrawn(site) > drawnBefore; }, 30000))
        << "the server list never finished loading";
    const QString log = site.Log();
    const auto place =
        QRegularExpression(entry + QStringLiteral("=(\\d+),(\\d+)"))
            .match(log, log.lastIndexOf(QStringLiteral("GET /log/drawn?page=serverlist")));
    ASSERT_TRUE(place.hasMatch()) << entry.toStdString();
    ClickAt(Control(launcher, kLauncherPage)
                ->mapToGlobal(QPoint(place.captured(1).toInt(), place.captured(2).toInt())));
}

// The debug channel (stderr) of this process, read back as the player's
// notices; what it held is passed on when the suite ends.
class DebugChannel {
  public:
    DebugChannel() : file_(dir_.filePath(QStringLiteral("stderr"))) {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        FILE* sink = std::fopen(file_.toLocal8Bit().constData(), "w");
        dup2(fileno(sink), STDERR_FILENO);
        std::fclose(sink);
    }
    ~DebugChannel() {
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        std::fputs(Text().toLocal8Bit().constData(), stderr);
    }
    QString Text() const {
        QFile f(file_);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

  private:
    QTemporaryDir dir_;
    QString file_;
    int saved_ = -1;
};

// What a script in the page says, as the page logs it to the site.
inline QString PageSays(DemoSite& site, BrowserView* page, const QString& expression) {
    static int asked = 0;
    const QString tag = QString::number(++asked);
    page->runScript(QStringLiteral("(function(){var r;try{r=String(%1)}catch(e){r='error '+e}"
                                   "fetch('/log/says?n=%2&r='+encodeURIComponent(r))})()")
                        .arg(expression, tag));
    const QRegularExpression line(QStringLiteral("GET /log/says\\?n=%1&r=(\\S*) ").arg(tag));
    QString said;
    WaitFor([&] {
        const auto m = line.match(site.Log());
        if (m.hasMatch()) said = QUrl::fromPercentEncoding(m.captured(1).toUtf8());
        return m.hasMatch();
    });
    return said;
}

// Where the page put the element with this id, on the screen.
inline QRect ElementOnScreen(DemoSite& site, BrowserView* page, const QString& id,
                             const QSize& size) {
    const QString place =
        PageSays(site, page,
                 QStringLiteral("(function(r){return [r.left,r.top].map(Math.round)})("
                                "document.getElementById('%1').getBoundingClientRect())")
                     .arg(id));
    return QRect(page->mapToGlobal(
                     QPoint(place.section(',', 0, 0).toInt(), place.section(',', 1, 1).toInt())),
                 size);
}

// A picture of the whole screen as the X server has it.
inline QImage ScreenPicture() {
    QTemporaryDir dir;
    const QString shot = dir.filePath(QStringLiteral("root.png"));
    Shell(QStringLiteral("import -window root ") + shot);
    return QImage(shot).convertToFormat(QImage::Format_RGB32);
}

// Whether a pixel is `colour` within `tolerance` in each channel: drawing
// through another path may round a channel differently.
inline bool Near(QRgb pixel, const QColor& colour, int tolerance = 12) {
    return std::abs(qRed(pixel) - colour.red()) <= tolerance &&
           std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// The colour on the screen at a point in the toolkit's coordinates.
inline QColor ScreenColour(const QPoint& logical) {
    return ScreenPicture().pixelColor(OnScreen(logical));
}

// Whether a picture of the screen shows what `widget` paints: a run of its
// pixels along its middle row, found anywhere in the picture, as a window
// system that keeps windows' places to itself may put it anywhere. The run
// must not be of one colour, which a blank screen could match.
inline bool ShowsOnScreen(const QImage& picture, QWidget* widget) {
    const QImage screen = picture.convertToFormat(QImage::Format_RGB32);
    const QImage painted = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int length = std::min(64, painted.width());
    const auto* run = reinterpret_cast<const QRgb*>(painted.constScanLine(painted.height() / 2));
    if (std::all_of(run, run + length, [&](QRgb px) { return px == run[0]; })) {
        ADD_FAILURE() << "the widget's middle row starts in one colour";
        return false;
    }
    const auto near = [](QRgb onScreen, QRgb own) { return Near(onScreen, QColor(own), 8); };
    for (int y = 0; y < screen.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
        for (int x = 0; x + length <= screen.width(); ++x)
            if (std::equal(run, run + length, row + x, near)) return true;
    }
    return false;
}

// The balloon at the tray icon that shows `title`, if one shows.
inline QWidget* Balloon(const QString& title) {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->inherits("QBalloonTip") && window->isVisible())
            for (const QLabel* label : window->findChildren<QLabel*>())
                if (label->text() == title) return window;
    return nullptr;
}

// The real windows with this process's debug channel read back, for the
// suites that look for the Flash player's notices there.
class FlashFixture : public RealWindowsFixture {
  protected:
    static void SetUpTestSuite() {
        channel = std::make_unique<DebugChannel>();
        RealWindowsFixture::SetUpTestSuite();
    }
    static void TearDownTestSuite() {
        RealWindowsFixture::TearDownTestSuite();
        channel.reset();
    }

    static inline std::unique_ptr<DebugChannel> channel;
};
