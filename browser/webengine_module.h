#pragma once

#include "browser/engine_module.h"

// The engine module's Qt WebEngine side: what the program loads, and what
// suites link in (see EngineModule::provideLinked).
EngineModule& webEngineModule();
