#pragma once

#include <QDir>
#include <QObject>
#include <memory>
#include <optional>

#include "browser/browser_engine.h"
#include "platform/url_cache.h"

class QWidget;

// The engine profile's web cache as the launcher's cache clearing walks it.
// Clearing the HTTP cache entry runs on after DeleteEntry returns.
class ProfileCache : public QObject, public quorvane::platform::UrlCache {
    Q_OBJECT
  public:
    using QObject::QObject;
    // True from the start of a clear until just before clearFinished.
    virtual bool isClearing() const = 0;

  signals:
    // Once per clear, never from within DeleteEntry. A receiver may delete
    // the cache, preferably with deleteLater.
    void clearFinished();
};

// Everything that needs the web engine's libraries. They are the largest part
// of the program, and a program linked with them waits for them before its
// first window can show; so the program loads them as a module of its own,
// on a thread while its launcher is made (loadAhead) or else when its first
// engine is made. Suites link the engine in instead (see provideLinked).
class EngineModule {
  public:
    virtual ~EngineModule() = default;

    virtual std::unique_ptr<BrowserEngine> makeEngine(QWidget* parent) = 0;
    // The cache of the profile every engine shares.
    virtual std::unique_ptr<ProfileCache> makeProfileCache() = 0;
    // Ends the Flash sockets' thread, for a process that ends at once.
    virtual void stopFlashSockets() = 0;

    // The engine's libraries, loaded and set up at the first call, with the
    // Flash player named by setFlashPlayer. Throws std::runtime_error, naming
    // the file and why, when the module cannot be loaded.
    static EngineModule& get();
    // Starts loading the engine's libraries on a thread of their own, for a
    // program with other work to do before its first engine; get() waits for
    // them, and throws what the loading threw.
    static void loadAhead();
    // The module if get() has loaded it, or nullptr: nothing is loaded.
    static EngineModule* loaded();
    // Where the bundled Flash player's files are; without it pages get none.
    // Before the first get().
    static void setFlashPlayer(const QDir& directory);
    // A program that links the engine in names it here before the first get().
    static void provideLinked(EngineModule& (*module)());

  protected:
    // The Flash player's files, once the module is loaded; before any engine.
    virtual void setUp(const std::optional<QDir>& flashPlayer) = 0;
};

// Once the application object exists and before the first window: where the
// window system offers no OpenGL at all, pages are composed in software
// instead of the engine's views failing to render (and crashing). Where
// OpenGL exists, the engine's own choice of WebGL or canvas stands.
void chooseBrowserCompositing();

// Before the application object exists: the engine draws its pages with
// OpenGL contexts shared with one the application makes at its start. A
// program that links the engine gets this from the engine's libraries; one
// that loads them later asks for it here.
void shareContextsForEngine();
