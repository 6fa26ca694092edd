// The least window a program made as the client is made can show: the
// engine's libraries loaded with the program (their start-up routine makes
// the shared OpenGL context with the application object) and a window made
// for the engine's drawing from the outset, as the launcher's is, with
// nothing in it. The start-up benchmark maps it beside the client and the
// bare window: how far below the bare window any launcher can map at all.
#include <QApplication>
#include <QQuickWidget>
#include <QWebEngineProfile>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The engine's libraries are loaded for what loading them costs.
    volatile bool engineLinked = QWebEngineProfile::staticMetaObject.className() != nullptr;
    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.setFixedSize(1127, 621);
    // A scene-graph widget, as the engine's view is, makes the window one
    // drawn through OpenGL from its creation.
    auto* sceneGraph = new QQuickWidget(&window);
    sceneGraph->hide();
    window.show();
    return engineLinked ? app.exec() : 1;
}
