#include "widgets/window_system.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace quorvane::widgets {
namespace {

bool onWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace

bool windowSystemHasShapes() {
    return !onWayland();
}

bool windowSystemLetsClientsMoveWindows() {
    return !onWayland();
}

void minimiseWindow(QWidget* window) {
    if (window->windowState() & Qt::WindowMinimized)
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->setWindowState(window->windowState() | Qt::WindowMinimized);
}

void activateShownWindow(QWidget* window) {
    window->activateWindow();
    // Hiding the window made no window active; the toolkit's record of the
    // window system's focus still names it and will not change on its return.
    if (QGuiApplication::focusWindow() == window->windowHandle() && !window->isActiveWindow())
        QApplication::setActiveWindow(window);
}

}  // namespace quorvane::widgets
