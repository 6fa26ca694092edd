// Linked into programs that carry the engine themselves, the suites: their
// windows get it without a module to load.
#include "browser/webengine_module.h"

namespace {

[[maybe_unused]] const bool provided = (EngineModule::provideLinked(&webEngineModule), true);

}  // namespace
