#include "app/start_up.h"

#include <QApplication>
#include <QIcon>

#include "browser/flash_player.h"
#include "browser/webengine_engine.h"

void prepareBeforeApplication() {
    flash::registerScheme();
}

void setUpApplication(const QDir& flashPlayer) {
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setApplicationVersion(QStringLiteral(QUORVANE_VERSION));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/app_icon.png")));
    chooseBrowserCompositing();
    // The launcher is the main window: only closing it ends the loop, hiding
    // windows at the hand-off must not.
    QApplication::setQuitOnLastWindowClosed(false);
    useFlashPlayer(flashPlayer);
}

QDir installedFlashPlayer() {
    return QDir(QCoreApplication::applicationDirPath() +
                QStringLiteral("/../share/quorvane/ruffle"));
}
