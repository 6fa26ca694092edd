#include "app/start_up.h"

#include <QApplication>
#include <QIcon>
#include <future>

#include "browser/engine_module.h"
#include "resources/picture_names.h"
#include "widgets/layout.h"

#ifdef QUORVANE_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace {

// The font configuration, read on a thread of its own while the application
// object is made: the launcher's first label waited for it otherwise.
std::future<void>& fontsRead() {
    static std::future<void> reading;
    return reading;
}

}  // namespace

void prepareBeforeApplication() {
    shareContextsForEngine();
#ifdef QUORVANE_HAVE_FONTCONFIG
    fontsRead() = std::async(std::launch::async, [] { FcInit(); });
#endif
    quorvane::widgets::decodeAhead(
        {quorvane::pictures::kLauncherBackground, quorvane::pictures::kLauncherAdvisory});
}

void setUpApplication(const QDir& flashPlayer) {
    // The engine's libraries load while the launcher is made and shown.
    EngineModule::loadAhead();
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setApplicationVersion(QStringLiteral(QUORVANE_VERSION));
    QApplication::setWindowIcon(quorvane::widgets::loadIcon(quorvane::pictures::kAppIcon));
    chooseBrowserCompositing();
    // The launcher is the main window: only closing it ends the loop, hiding
    // windows at the hand-off must not.
    QApplication::setQuitOnLastWindowClosed(false);
    EngineModule::setFlashPlayer(flashPlayer);
    if (fontsRead().valid()) fontsRead().wait();
}

QDir installedFlashPlayer() {
    return QDir(QCoreApplication::applicationDirPath() +
                QStringLiteral("/../share/quorvane/ruffle"));
}
