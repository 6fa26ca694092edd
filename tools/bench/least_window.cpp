// The least window a program made as the client is made can show: an
// application object that makes the OpenGL context the engine's contexts
// will share, and a window made for the engine's drawing from the outset, as
// the launcher's is, with nothing in it. The engine's libraries are not
// loaded at all. The start-up benchmark maps it beside the client and the
// bare window: how far below the bare window any launcher can map at all.
#include <QApplication>
#include <QQuickWidget>
#include <QQuickWindow>

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGLRhi);
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.setFixedSize(1127, 621);
    // A scene-graph widget, as the engine's view is, makes the window one
    // drawn through OpenGL from its creation.
    auto* sceneGraph = new QQuickWidget(&window);
    sceneGraph->hide();
    window.show();
    return app.exec();
}
