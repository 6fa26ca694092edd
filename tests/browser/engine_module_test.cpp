#include "browser/engine_module.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>
#include <string>

namespace {

// This suite's program links no engine, so it loads the module from where a
// program in its folder looks for one. Whatever lies there that is not the
// module, loading fails and says what and why, whether the module was loaded
// ahead on a thread or at first use; and nothing counts as loaded after.
TEST(EngineModuleTest, WhatIsNotTheModuleIsReportedAndNothingCountsAsLoaded) {
    const QString path =
        QCoreApplication::applicationDirPath() + QStringLiteral("/" QUORVANE_ENGINE_MODULE);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    const struct {
        const char* name;
        QString putThere;  // a file copied to the module's place, or nothing
        bool ahead;
        const char* reason;
    } cases[] = {
        {"missing, loaded ahead", {}, true, "does not exist"},
        {"missing, loaded at first use", {}, false, "does not exist"},
        {"not a library", QStringLiteral(QUORVANE_SOURCE_DIR "/README.md"), true,
         "invalid ELF header"},
        // Last: a library once loaded stays, and the loader hands it out again
        // for its path whatever file lies there afterwards.
        {"another library", QStringLiteral("/lib/x86_64-linux-gnu/libz.so.1"), false,
         "quorvane_engine_module"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        if (!c.putThere.isEmpty()) {
            ASSERT_TRUE(QFile::copy(c.putThere, path));
        }
        if (c.ahead) EngineModule::loadAhead();
        try {
            EngineModule::get();
            ADD_FAILURE() << "a module was loaded";
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.rfind("The web engine could not be loaded: ", 0), 0u) << message;
            EXPECT_NE(message.find("libquorvane_engine.so"), std::string::npos) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
        EXPECT_EQ(EngineModule::loaded(), nullptr);
    }
    QFile::remove(path);
}

}  // namespace
