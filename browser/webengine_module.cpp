#include "browser/webengine_module.h"

#include "browser/flash_player.h"
#include "browser/profile_url_cache.h"
#include "browser/webengine_engine.h"

namespace {

class WebEngineModule : public EngineModule {
  public:
    std::unique_ptr<BrowserEngine> makeEngine(QWidget* parent) override {
        return std::make_unique<WebEngineBrowserEngine>(parent);
    }
    std::unique_ptr<ProfileCache> makeProfileCache() override {
        return std::make_unique<ProfileUrlCache>(sharedBrowserProfile());
    }
    void stopFlashSockets() override { ::stopFlashSockets(); }

  protected:
    void setUp(const std::optional<QDir>& flashPlayer) override {
        // The engine reads its schemes when it starts, which the first page
        // does; nothing has started it yet.
        flash::registerScheme();
        if (flashPlayer) useFlashPlayer(*flashPlayer);
    }
};

}  // namespace

EngineModule& webEngineModule() {
    static WebEngineModule module;
    return module;
}
