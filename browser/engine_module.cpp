#include "browser/engine_module.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <future>
#include <stdexcept>

namespace {

EngineModule& (*linkedModule)() = nullptr;
EngineModule* loadedModule = nullptr;

std::optional<QDir>& flashPlayer() {
    static std::optional<QDir> directory;
    return directory;
}

// Where the package puts the module, from the program's folder; the build
// tree lays it out the same way.
QString modulePath() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                           QStringLiteral(QUORVANE_ENGINE_MODULE));
}

std::future<EngineModule*>& loading() {
    static std::future<EngineModule*> future;
    return future;
}

// The one symbol the program looks up in the module.
constexpr char kEntry[] = "quorvane_engine_module";

[[noreturn]] void failToLoad(const QString& reason) {
    throw std::runtime_error(
        QCoreApplication::translate("EngineModule", "The web engine could not be loaded: %1")
            .arg(reason)
            .toStdString());
}

EngineModule& loadModule(const QString& path) {
    // The loader's reason for a missing file names every other file it
    // tried in its place: the player is better told the one that is missing.
    if (!QFileInfo::exists(path))
        failToLoad(QCoreApplication::translate("EngineModule", "%1 does not exist").arg(path));
    // Never unloaded, whatever becomes of this object: the engine's threads
    // and the types it registers live until the process ends.
    QLibrary library(path);
    // Everything it needs is bound now, so a module that does not fit this
    // program fails here, with a reason, rather than at some later call.
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library.load()) failToLoad(library.errorString());
    using Entry = EngineModule* (*)();
    auto entry = reinterpret_cast<Entry>(library.resolve(kEntry));
    if (!entry)
        failToLoad(QCoreApplication::translate("EngineModule", "%1 has no %2")
                       .arg(path, QLatin1String(kEntry)));
    return *entry();
}

}  // namespace

void EngineModule::loadAhead() {
    if (linkedModule || loadedModule || loading().valid()) return;
    loading() = std::async(std::launch::async, [path = modulePath()] { return &loadModule(path); });
}

EngineModule& EngineModule::get() {
    if (!loadedModule) {
        EngineModule& module = linkedModule        ? linkedModule()
                               : loading().valid() ? *loading().get()
                                                   : loadModule(modulePath());
        module.setUp(flashPlayer());
        loadedModule = &module;
    }
    return *loadedModule;
}

EngineModule* EngineModule::loaded() {
    return loadedModule;
}

void EngineModule::setFlashPlayer(const QDir& directory) {
    flashPlayer() = directory;
}

void EngineModule::provideLinked(EngineModule& (*module)()) {
    linkedModule = module;
}

void chooseBrowserCompositing() {
    // The engine asks for contexts shared with the application's global one,
    // which the application makes at start-up: valid whenever OpenGL works.
    const QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    if (!shared || !shared->isValid()) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

void shareContextsForEngine() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The engine's view is a scene-graph widget, and the engine hands it
    // frames it drew with OpenGL or with one of the others it knows.
    switch (QQuickWindow::graphicsApi()) {
        case QSGRendererInterface::OpenGLRhi:
        case QSGRendererInterface::VulkanRhi:
        case QSGRendererInterface::MetalRhi:
        case QSGRendererInterface::Direct3D11Rhi:
            break;
        default:
            QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGLRhi);
    }
}
