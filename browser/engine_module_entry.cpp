// The engine module's one entry, which the program looks up once it has
// loaded the module.
#include <QtGlobal>

#include "browser/webengine_module.h"

extern "C" Q_DECL_EXPORT EngineModule* quorvane_engine_module() {
    return &webEngineModule();
}
