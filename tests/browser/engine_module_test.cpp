#include "browser/engine_module.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// This suite's program links no engine, and no module lies where a program
// in its folder looks for one: loading fails, and must say what and why,
// whether the module was loaded ahead on a thread or at first use.
TEST(EngineModuleTest, AMissingModuleIsReportedAndNothingCountsAsLoaded) {
    const struct {
        const char* name;
        bool ahead;
    } cases[] = {{"loaded ahead", true}, {"loaded at first use", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.ahead) EngineModule::loadAhead();
        try {
            EngineModule::get();
            ADD_FAILURE() << "a module was loaded";
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.rfind("The web engine could not be loaded: ", 0), 0u) << message;
            EXPECT_NE(message.find("libquorvane_engine.so"), std::string::npos) << message;
        }
        EXPECT_EQ(EngineModule::loaded(), nullptr);
    }
}

}  // namespace
